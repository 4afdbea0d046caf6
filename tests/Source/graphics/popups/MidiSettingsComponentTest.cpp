// The MIDI bindings panel: tabs, reminder, file dialogs, import and export, and a binding learned from the
// panel with a MIDI message played into the processor.
#include "PopupTestSupport.h"

#include "graphics/popups/MidiSettingsComponent.h"

#include <corvane_core/files/JuceFileConversion.h>

using namespace PopupTesting;
using namespace MidiSettingsTableCommons;

namespace
{
// Remembers the folders a test asks for, so they are removed even when an assertion ends the test
// early.
class MidiPanel : public PopupFixture
{
protected:
    juce::File tempFolder()
    {
        // createTempFile only picks an unused name in the temp directory; createDirectory is what
        // turns that name into a folder.
        auto f = juce::File::createTempFile ("ardmoor-bindings");
        f.createDirectory();
        folders.push_back (f);
        return f;
    }
    void TearDown() override
    {
        // Runs before the base TearDown, which destroys the processor and then shuts JUCE down.
        for (auto& f : folders)
            f.deleteRecursively();
        PopupFixture::TearDown();
    }
    std::vector<juce::File> folders;
};
} // namespace

TEST_F (MidiPanel, LayoutAndTabs)
{
    MidiSettingsComponent panel (app());
    EXPECT_EQ (panel.getName(), "MidiSettingsView");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 900, 780));
    struct Placed
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };
    // Both tabs share one window area. The reminder spans x 50 to 850 at y 722 and so overlaps the
    // import and export buttons in that row; this works because expectTab below requires them to
    // be visible on opposite tabs.
    const Placed placed[] = {
        { &panel.getCloseButton(), { 866, 6, 28, 28 } },     { &panel.getGlobalTab(), { 19, 56, 430, 36 } },
        { &panel.getPresetTab(), { 451, 56, 430, 36 } },      { &panel.getExportButton(), { 770, 722, 100, 36 } },
        { &panel.getImportButton(), { 650, 722, 100, 36 } },  { &panel.getSpecialTable(), { 20, 120, 860, 280 } },
        { &panel.getGlobalTable(), { 20, 416, 860, 280 } },   { &panel.getPresetTable(), { 20, 122, 860, 576 } },
        { &panel.getReminder(), { 50, 722, 800, 36 } },
    };
    for (const auto& p : placed)
        EXPECT_EQ (p.c->getBounds(), p.bounds) << p.c->getName();
    EXPECT_EQ (panel.getReminder().getText(), "* Remember to save the current Preset to persist the MIDI Bindings");
    EXPECT_EQ (panel.getCloseButton().getTitle(), "Close window");

    // Checks a whole tab state against one flag: toggles, click handling and visibility must all
    // agree, so a half-finished switch fails whichever way it went.
    auto expectTab = [&] (bool global) {
        EXPECT_EQ (panel.isGlobalTabActive(), global);
        EXPECT_EQ (panel.getGlobalTab().getToggleState(), global);
        EXPECT_EQ (panel.getPresetTab().getToggleState(), ! global);
        bool clicks = false, children = false;
        (global ? panel.getGlobalTab() : panel.getPresetTab()).getInterceptsMouseClicks (clicks, children);
        EXPECT_FALSE (clicks); // the active tab takes no clicks
        // The list type is spelled out because the elements are pointers to different classes,
        // from which a common Component pointer would not be deduced.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &panel.getSpecialTable(), &panel.getGlobalTable(),
                                                                            &panel.getImportButton(), &panel.getExportButton() })
            EXPECT_EQ (c->isVisible(), global) << c->getName();
        EXPECT_EQ (panel.getPresetTable().isVisible(), ! global);
        EXPECT_EQ (panel.getReminder().isVisible(), ! global);
    };
    expectTab (true);
    // The toggle is set silently and the handler called directly, so the switch happens
    // synchronously and once, without waiting for the message loop.
    panel.getPresetTab().setToggleState (true, juce::dontSendNotification);
    panel.buttonClicked (&panel.getPresetTab());
    expectTab (false);
    panel.setVisible (false);
    panel.setVisible (true);
    expectTab (false); // hiding keeps the tab
    // Here the toggle is not set beforehand, so the handler itself has to bring the toggle states
    // into line.
    panel.buttonClicked (&panel.getGlobalTab());
    expectTab (true);

    panel.setVisible (true);
    panel.getCloseButton().triggerClick();
    // triggerClick posts its click as a message, so the loop must run before the panel can react.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (MidiPanel, FileDialogsOfferOnlyBindingFilesBesideTheGlobalOne)
{
    MidiSettingsComponent panel (app());
    // The expected folder comes from the same property that locates the global bindings file,
    // which keeps the test independent of the machine's user directories.
    const juce::File folder = Corvane::Singleton<PluginProperties const>::getInstance()
                                  .getGlobalMidiBindingsFile()
                                  .toJuceFile()
                                  .getParentDirectory();
    const auto save = panel.getExportChooserSettings();
    EXPECT_EQ (save.title, "Save Global MIDI Bindings to file...");
    EXPECT_EQ (save.pattern, "*.dvmb");
    EXPECT_EQ (save.startLocation, folder);
    // The flags are a bit mask; testing single bits leaves the dialog free to set others as well.
    EXPECT_NE (save.flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (save.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    const auto open = panel.getImportChooserSettings();
    EXPECT_EQ (open.title, "Select a Global MIDI Bindings file to import...");
    EXPECT_EQ (open.pattern, "*.dvmb");
    EXPECT_EQ (open.startLocation, folder);
    EXPECT_NE (open.flags & juce::FileBrowserComponent::openMode, 0);
}

TEST_F (MidiPanel, FailedImportsAndExportsShowTheirMessageAndKeepTheRows)
{
    MidiSettingsComponent panel (app());
    std::vector<juce::String> shown;
    // Collects the messages instead of keeping the last one, so the size checks below can tell one
    // report from none or several.
    panel.onFailure = [&] (const juce::String& m) { shown.push_back (m); };
    // Seeds one row that every failure below must leave alone. The target name is read from the
    // processor because a binding to an unknown name is refused, as the foreign.dvmb case shows.
    importBindings (("{ \"CC\" : [ { \"7\" : \"" + parameterName (25) + "\", \"Min\" : 0, \"Max\" : 1 } ] }").toRawUTF8(), false);
    panel.refreshContent();
    ASSERT_EQ (panel.getGlobalTable().getNumRows(), 1);

    const juce::File folder = tempFolder();
    struct Bad
    {
        const char* name;
        const char* content; // null: no file
        juce::String message;
    };
    const juce::String invalid = "The selected file doesn't contain valid MIDI bindings data";
    // Three ways to fail: text that is not JSON, well-formed JSON whose target this product does
    // not have, and a path with no file. The first two share a message; the third names the full
    // path.
    const Bad bad[] = {
        { "text.dvmb", "not json at all", invalid },
        { "foreign.dvmb", R"({ "CC" : [ { "3" : "Chorus Depth", "Min" : 0, "Max" : 1 } ] })", invalid },
        { "missing.dvmb", nullptr, "File does not exist: " + folder.getChildFile ("missing.dvmb").getFullPathName() },
    };
    for (const auto& b : bad)
    {
        const auto file = folder.getChildFile (b.name);
        // With null content nothing is written, and since the folder is new the file is then
        // certain to be absent.
        if (b.content != nullptr)
            file.replaceWithText (b.content);
        shown.clear();
        EXPECT_FALSE (panel.importGlobalBindings (file).isOK()) << b.name;
        ASSERT_EQ (shown.size(), 1u) << b.name;
        EXPECT_EQ (shown[0], b.message);
        // The row from the seed is still there, so a refused document must not clear the bindings
        // before it is found to be invalid.
        EXPECT_EQ (panel.getGlobalTable().getNumRows(), 1) << b.name;
    }

    shown.clear();
    // On Linux, /proc accepts no new folders even from root, so this write fails whatever rights
    // the test runs with.
    const juce::File blocked ("/proc/ardmoor-no-such-folder/out.dvmb");
    EXPECT_FALSE (panel.exportGlobalBindings (blocked).isOK());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], "Error writing file: " + blocked.getFullPathName()
                             + "\nCheck your user permission for the selected folder and the available drive space.");
}

TEST_F (MidiPanel, LearnFromThePanelWithAMidiMessageThenExportAndImportAgain)
{
    MidiSettingsComponent panel (app());
    std::vector<juce::String> shown;
    panel.onFailure = [&] (const juce::String& m) { shown.push_back (m); };
    panel.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the tables settle their cells
    auto& features = panel.getSpecialTable();
    // Looks the row up by name, so the order of the features does not matter. The fallback text
    // differs from "None", which keeps a missing row from passing as an unbound one.
    auto messageOf = [&] (const char* feature) {
        for (int i = 0; i < features.getRows().size(); ++i)
            if (features.getRows()[i].name == feature)
                return features.getRows()[i].getMessageName();
        return juce::String ("(no row)");
    };

    // The tuner row's message button, then a controller message into the processor.
    int tunerRow = -1;
    // The index stays at -1 if no row matches, and the assertion below stops the test before it is
    // used as a row number.
    for (int i = 0; i < features.getRows().size(); ++i)
        if (features.getRows()[i].name == "Tuner - Show/Hide")
            tunerRow = i;
    ASSERT_GE (tunerRow, 0);
    // Column 2 holds the message button. The cast gives null if the cell has no component or one
    // of another type.
    auto* button = dynamic_cast<MidiBindingActionButton*> (features.getCellComponent (2, tunerRow));
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    // The click arrives through the message loop, so this waits up to 20 passes of 5 ms, about 100
    // ms, and stops as soon as learning starts.
    for (int i = 0; i < 20 && ! handler().isLearning(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_TRUE (handler().isLearning());
    // Controller 20 on channel 1 with value 64. sendMidi also runs the message loop for 20 ms, so
    // work posted from the audio block can finish before the next check.
    sendMidi (juce::MidiMessage::controllerEvent (1, 20, 64));
    EXPECT_FALSE (handler().isLearning());
    EXPECT_EQ (messageOf ("Tuner - Show/Hide"), "None"); // the footer reloads at the end of the learn
    // The binding exists by now, but the panel keeps its old rows until it is refreshed.
    panel.refreshContent();
    EXPECT_EQ (messageOf ("Tuner - Show/Hide"), "CC # 20");

    // Export, forget, import again.
    const juce::File file = tempFolder().getChildFile ("mine.dvmb");
    ASSERT_TRUE (panel.exportGlobalBindings (file).isOK());
    // An empty list replaces the learned binding, and persisting writes that empty state to the
    // global file. Without this step the entry looked for at the end could be left over from the
    // learn.
    importBindings (R"({ "CC" : [ ] })", false);
    ASSERT_TRUE (handler().persistGlobalBindings().isOK());
    panel.refreshContent();
    EXPECT_EQ (messageOf ("Tuner - Show/Hide"), "None");
    ASSERT_TRUE (panel.importGlobalBindings (file).isOK());
    // No refreshContent call comes before this check: a successful import has to reload the tables
    // itself.
    EXPECT_EQ (messageOf ("Tuner - Show/Hide"), "CC # 20");
    EXPECT_TRUE (shown.empty());
    // The import is kept in the global bindings file at once (the next start reads it from there).
    const juce::String stored = handler().getGlobalBindingsFile().toJuceFile().loadFileAsString();
    // The match includes the spaces around the colon, so it depends on how the JSON writer lays
    // out its pairs.
    EXPECT_TRUE (stored.contains ("\"20\" : \"Tuner - Show/Hide\"")) << stored;
}
