/*
 * Builds the MIDI bindings panel and connects its two tabs, three tables and file dialogs to the
 * processor's MIDI learn handler. The constructor sets up the children, showGlobalTab picks which
 * of them are visible and onResize places them in reference coordinates. A click on Export or
 * Import goes through launchChooser, whose callback hands the picked file to exportGlobalBindings
 * or importGlobalBindings. Both pass a failure to onFailure, and a successful import ends in
 * refreshContent.
 */
#include "graphics/popups/MidiSettingsComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"

#include <corvane_core/files/JuceFileConversion.h>
#include <corvane_core/text/JuceStringConversion.h>

namespace
{
using LnF = DravelLookAndFeel;

const PluginProperties& productProperties()
{
    return Corvane::Singleton<PluginProperties const>::getInstance();
}
} // namespace

MidiSettingsComponent::MidiSettingsComponent (QRVVelmoraQJAudioApplication& p)
    : BasePopupComponent (p, "MidiSettingsView"),
      globalTable (p, true, 860, 280),
      presetTable (p, false, 860, 576),
      specialTable (p, true, 860, 280)
{
    // This is a replaceable hook: import and export test it before calling, so an empty function
    // just leaves a failure unannounced.
    onFailure = [] (const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", message, "OK");
    };

    closeButton = addTitleAndCloseButton (title);

    globalTab.setConnectedEdges (juce::Button::ConnectedOnRight);
    presetTab.setConnectedEdges (juce::Button::ConnectedOnLeft);
    for (auto* tab : { &globalTab, &presetTab })
    {
        tab->setSize (430, 36);
        // A click flips the tab's own toggle state first; showGlobalTab then sets both tabs, so
        // one is on and the other off.
        tab->setClickingTogglesState (true);
        addMakeVisibleAndListen (*tab);
    }
    for (auto* button : { &exportButton, &importButton })
    {
        button->setSize (100, 36);
        addMakeVisibleAndListen (*button);
    }

    addAndMakeVisible (globalTable);
    addChildComponent (presetTable);
    addAndMakeVisible (specialTable);

    reminder.setSize (800, 36);
    addChildComponent (reminder);

    showGlobalTab (true);
    setReferenceSize (referenceWidth, referenceHeight);
}

MidiSettingsComponent::~MidiSettingsComponent() = default;

void MidiSettingsComponent::refreshContent()
{
    globalTable.refreshContent();
    specialTable.refreshContent();
    presetTable.refreshContent();
}

// The base version is not called, so whatever it does when a panel is shown or hidden does not
// happen for this one.
void MidiSettingsComponent::onVisibilityChanged()
{
    if (! isVisible())
    {
        tooltips.reset();
        return;
    }
    // A repeated notification while visible keeps the existing tooltip window but still reloads
    // the tables.
    if (tooltips == nullptr)
        tooltips = std::make_unique<HoverTooltipWindow> (*this, 700);
    refreshContent();
}

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MidiSettingsComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const int w = referenceWidth;
    const int h = referenceHeight;
    helper->setCenter (title, w / 2, 20);
    helper->resizeLabelFont (title, 24.0f);
    helper->setCenter (*closeButton, w - 20, 20);
    // The tabs are 430 wide, so centres 234 and 900 - 234 = 666 put them at 19..449 and 451..881,
    // almost touching where their edges are marked as connected.
    helper->setCenter (globalTab, 234, 74);
    helper->setCenter (presetTab, w - 234, 74);
    helper->setCenter (exportButton, w - 80, 740);
    helper->setCenter (importButton, w - 200, 740);
    // With h = 780 the global table is centred at 520 + 36 = 556 and spans 416..696, below the
    // special table, which is centred at 260 and spans 120..400. The preset table, centred at 410,
    // covers 122..698 and so takes the place of both.
    helper->setCenter (globalTable, w / 2, h * 2 / 3 + 36);
    helper->setCenter (presetTable, w / 2, h / 2 + 20);
    helper->setCenter (specialTable, w / 2, h / 3);
    // The reminder shares the bottom row with Import and Export; they do not collide because
    // showGlobalTab shows either the buttons or the reminder.
    helper->setCenter (reminder, w / 2, 740);
}

// Sets everything that depends on the active tab in one place. The toggle states change without
// notification, so this does not call back into buttonClicked.
void MidiSettingsComponent::showGlobalTab (bool global)
{
    globalTabActive = global;
    globalTab.setToggleState (global, juce::dontSendNotification);
    presetTab.setToggleState (! global, juce::dontSendNotification);
    // The active tab takes no clicks, so clicking it again changes nothing.
    globalTab.setInterceptsMouseClicks (! global, false);
    presetTab.setInterceptsMouseClicks (global, false);
    specialTable.setVisible (global);
    globalTable.setVisible (global);
    importButton.setVisible (global);
    exportButton.setVisible (global);
    presetTable.setVisible (! global);
    reminder.setVisible (! global);
}

void MidiSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &globalTab)
        showGlobalTab (true);
    else if (button == &presetTab)
        showGlobalTab (false);
    else if (button == &exportButton)
        launchExport();
    else if (button == &importButton)
        launchImport();
}

juce::File MidiSettingsComponent::getBindingsFolder() const
{
    return productProperties().getGlobalMidiBindingsFile().toJuceFile().getParentDirectory();
}

MidiSettingsComponent::ChooserSettings MidiSettingsComponent::getExportChooserSettings() const
{
    ChooserSettings s;
    s.title = "Save Global MIDI Bindings to file...";
    s.startLocation = getBindingsFolder();
    s.pattern = "*." + productProperties().getGlobalMidiBindingsFileExtension().toJuceString();
    s.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting;
    return s;
}

MidiSettingsComponent::ChooserSettings MidiSettingsComponent::getImportChooserSettings() const
{
    // Starting from the export settings keeps folder and pattern the same, so the import dialog
    // opens where exports are offered to be saved.
    ChooserSettings s = getExportChooserSettings();
    s.title = "Select a Global MIDI Bindings file to import...";
    s.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    return s;
}

// The action is a member function pointer that runs later, when the dialog closes, and not before
// this method returns.
void MidiSettingsComponent::launchChooser (const ChooserSettings& s, void (MidiSettingsComponent::*action) (const juce::File&))
{
    // The chooser is a member because it must outlive this call while the dialog is open; starting
    // another dialog replaces it.
    chooser = std::make_unique<juce::FileChooser> (s.title, s.startLocation, s.pattern, true, false, nullptr);
    // The panel can be deleted while the dialog is open; the safe pointer then becomes null and
    // the callback does nothing.
    juce::Component::SafePointer<MidiSettingsComponent> self (this);
    chooser->launchAsync (s.flags, [self, action] (const juce::FileChooser& fc) {
        if (self == nullptr || fc.getResults().isEmpty()) // cancelled
            return;
        ((*self).*action) (fc.getResult());
    });
}

void MidiSettingsComponent::launchExport()
{
    launchChooser (getExportChooserSettings(), &MidiSettingsComponent::exportFromChooser);
}

void MidiSettingsComponent::launchImport()
{
    launchChooser (getImportChooserSettings(), &MidiSettingsComponent::importFromChooser);
}

Corvane::Result MidiSettingsComponent::exportGlobalBindings (const juce::File& file)
{
    auto* handler = getProcessor().getMidiLearnHandler();
    // A missing handler counts as success: nothing is written and no message appears.
    if (handler == nullptr)
        return Corvane::Result::OK;
    const Corvane::Result result = handler->exportGlobalBindingsToFile (Corvane::File (file));
    if (! result.isOK() && onFailure)
        onFailure (result.getMessage().toJuceString());
    return result;
}

Corvane::Result MidiSettingsComponent::importGlobalBindings (const juce::File& file)
{
    auto* handler = getProcessor().getMidiLearnHandler();
    if (handler == nullptr)
        return Corvane::Result::OK;
    // Saved first, live after: when the save fails the old bindings stay, in the tables, in use and on disk.
    const Corvane::Result result = handler->importAndSaveGlobalBindings (Corvane::File (file));
    if (result.isOK())
        refreshContent();
    else if (onFailure)
        onFailure (result.getMessage().toJuceString());
    return result;
}
