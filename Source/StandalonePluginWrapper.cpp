/*
 * Runs the stand-alone application from launch to quit. The constructor sets where settings are
 * stored; initialise() then creates the settings writer, the main window and, for scripted runs, a
 * probe that watches that window. A quit request first clears open dialogs, then asks about
 * saving, and may put the processor's state into the settings and write the file before quit().
 * shutdown() takes the objects down in dependency order and saves once more.
 */
#include "StandalonePluginWrapper.h"

#include "graphics/resources/BinaryResources.h"

#include <corvane_core/text/JuceStringConversion.h>

#include <juce_audio_processors/juce_audio_processors.h>

StandalonePluginWrapper::StandalonePluginWrapper()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "";
    options.millisecondsBeforeSaving = -1; // written by settingsWriter, never by JUCE itself
    appProperties.setStorageParameters (options);
}

StandalonePluginWrapper::~StandalonePluginWrapper()
{
    mainWindow = nullptr;
}

const juce::String StandalonePluginWrapper::getApplicationName()
{
    // Also names the settings file through options.applicationName, so changing it makes the
    // application look for a different file.
    return "QRV Velmora - Ardmoor";
}

const juce::String StandalonePluginWrapper::getApplicationVersion()
{
    return "2.0.2";
}

bool StandalonePluginWrapper::moreThanOneInstanceAllowed()
{
    return false;
}

void StandalonePluginWrapper::anotherInstanceStarted (const juce::String&)
{
}

StandalonePluginEditor* StandalonePluginWrapper::createWindow()
{
    return createWindowWith (createPluginFilter);
}

StandalonePluginEditor* StandalonePluginWrapper::createWindowWith (StandalonePluginHolder::ProcessorFactory processorFactory)
{
    // Each pair is inputs, then outputs. Order matters: the holder bases the settings dialog's
    // channel limits on the first entry, here 2 in and 2 out.
    juce::Array<StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({ 2, 2 });
    channels.add ({ 1, 2 });
    channels.add ({ 1, 1 });
    return new StandalonePluginEditor (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), false, juce::String(), nullptr, channels, false, std::move (processorFactory));
}

void StandalonePluginWrapper::initialise (const juce::String&)
{
    // The window's common pictures are decoded while the processor is being built.
    BinaryResources::prefetchStartPictures();
    // With no settings file object the writer stays null, and saveSettings() then reports success
    // without writing.
    if (auto* settings = appProperties.getUserSettings())
        settingsWriter = std::make_unique<SettingsFileWriter> (*settings);
    mainWindow.reset (createWindow());
    // A scripted run's probe watches from the window's first paint on.
    probe = StandaloneTestProbe::fromEnvironment ([this] (const juce::MidiMessage& message) {
        // getPlayer() finishes the device start first, so a message arriving early still meets an
        // attached processor.
        if (mainWindow != nullptr)
            mainWindow->getPluginHolder().getPlayer().handleIncomingMidiMessage (nullptr, message);
    });
    if (probe != nullptr)
    {
        probe->watchFirstPaint (*mainWindow);
        probe->watchFirstBlock ([&holder = mainWindow->getPluginHolder()] { return holder.getFirstBlockTime(); });
    }
    // The window has finished the start (the processor attached and prepared) before it shows: once shown
    // it answers at once.
    mainWindow->setVisible (true);
}

void StandalonePluginWrapper::shutdown()
{
    // The probe goes first because its first-block watcher holds a reference to the window's
    // holder. The writer goes last: without it saveSettings() would write nothing.
    probe = nullptr;
    mainWindow = nullptr;
    saveSettings();
    settingsWriter = nullptr;
}

Corvane::Result StandalonePluginWrapper::saveSettings (bool always)
{
    if (settingsWriter == nullptr)
        return Corvane::Result (true, "OK", 0);
    return settingsWriter->save (always);
}

void StandalonePluginWrapper::systemRequestedQuit()
{
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // Dialogs close first; the question comes once they are gone.
        juce::Timer::callAfterDelay (100, [] {
            // Looks the application up again instead of capturing this, so a call that fires after
            // it has gone finds null. A dialog still open by then starts another round.
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    const auto choice = askToSaveSettings();
    if (choice == saveChoice)
    {
        // Puts the processor's state into the settings store before the file is written; in the
        // opposite order the file would miss it.
        if (mainWindow != nullptr)
            mainWindow->getPluginHolder().savePluginState();
        // "Save" writes the file even when nothing changed since it was read: it may be gone or damaged.
        const Corvane::Result saved = saveSettings (true);
        // A failed save quits only if the user agrees; otherwise the application keeps running, as
        // it does after Cancel.
        if (saved.isOK() || askToQuitAfterFailedSave (saved.getMessage().toJuceString()))
            quit();
    }
    else if (choice == dontSaveChoice)
    {
        quit();
    }
}

StandalonePluginWrapper::SaveChoice StandalonePluginWrapper::askToSaveSettings()
{
    const int choice = juce::AlertWindow::showYesNoCancelBox (
        juce::MessageBoxIconType::NoIcon, TRANS ("Do you want to save the current settings?"),
        TRANS ("Your changes will be lost if you don't save them."), TRANS ("Save"), TRANS ("Don't Save"),
        TRANS ("Cancel"), nullptr, nullptr);
    // Anything but 1 or 2 counts as Cancel, so a box dismissed with 0 leaves the application open.
    return choice == 1 ? saveChoice : choice == 2 ? dontSaveChoice : cancelChoice;
}

bool StandalonePluginWrapper::askToQuitAfterFailedSave (const juce::String& reason)
{
    const auto* settings = appProperties.getUserSettings();
    const juce::String path = settings != nullptr ? settings->getFile().getFullPathName() : juce::String();
    return juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::WarningIcon, TRANS ("The settings could not be saved"),
        TRANS ("Saving the current settings failed") + " (" + reason + "):\n\n" + path
            + "\n\n" + TRANS ("Quit without saving them?"),
        TRANS ("Quit"), TRANS ("Cancel"), nullptr, nullptr);
}
