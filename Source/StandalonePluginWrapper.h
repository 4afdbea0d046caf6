#pragma once

#include "StandalonePluginEditor.h"
#include "StandaloneTestProbe.h"
#include "utils/SettingsFileWriter.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** The stand-alone application: one instance, one main window, the settings file, and the
    save prompt on quitting. */
class StandalonePluginWrapper : public juce::JUCEApplication
{
public:
    StandalonePluginWrapper();
    ~StandalonePluginWrapper() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual StandalonePluginEditor* createWindow();

    StandalonePluginEditor* getMainWindow() const noexcept { return mainWindow.get(); }
    juce::ApplicationProperties& getApplicationProperties() noexcept { return appProperties; }

    /** The save prompt's answers, numbered as the box returns them. */
    enum SaveChoice
    {
        cancelChoice = 0,
        saveChoice = 1,
        dontSaveChoice = 2
    };

protected:
    /** The main window with the application's arguments around the given processor factory. */
    StandalonePluginEditor* createWindowWith (StandalonePluginHolder::ProcessorFactory processorFactory);
    /** Shows "Do you want to save the current settings?" and waits for the answer. */
    virtual SaveChoice askToSaveSettings();
    /** Says that saving the settings failed (why, and the file) and asks whether to quit anyway. */
    virtual bool askToQuitAfterFailedSave (const juce::String& reason);
    /** Writes the settings file now (when changed, or always); the system's reason on failure. */
    Corvane::Result saveSettings (bool always = false);

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<SettingsFileWriter> settingsWriter;
    std::unique_ptr<StandalonePluginEditor> mainWindow;
    std::unique_ptr<StandaloneTestProbe> probe; // only for scripted runs (ARDMOOR_TEST_PROBE)
};
