/*
 * Checks the configuration menu of a control that can learn MIDI: which items it holds, what
 * choosing them sends, how their states are decided and which mouse and key combination opens it.
 * No menu is shown on screen. Helpers walk the menu object and run an item's action directly, so a
 * request reaches the recording listener before the next line runs.
 */
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/TextButtonMidiAware.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

namespace
{
// Registered during static initialisation, before the tests start. The variable exists only so
// that the call runs; the test framework owns the environment and sets it up once around all tests
// of the program.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new WidgetTestEnvironment);

struct MenuEntry
{
    juce::String text;
    bool separator;
    bool enabled;
    bool ticked;
};

// Copies the fields out of the menu, so the result stays as it was when the menu is refreshed
// later. Submenus are not entered.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.isSeparator, item.isEnabled, item.isTicked });
    }
    return entries;
}

/** Runs the action of the first menu item with this text. */
void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == text)
        {
            // A failed assertion leaves only this function, not the calling test, which then fails
            // on its own checks or carries on.
            ASSERT_TRUE (it.getItem().action != nullptr);
            it.getItem().action();
            return;
        }
    FAIL() << "no item " << text;
}

// Leaves out separators, so tests can compare the items without depending on how they are grouped.
std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (const auto& e : entriesOf (menu))
        if (!e.separator)
            texts.push_back (e.text);
    return texts;
}
} // namespace

TEST (MidiConfigurableControl, LearnItemsAreAddedOnceAndTheLatestListenerGetsTheRequestTuple)
{
    TextButtonMidiAware control ("control");
    RecordingMidiLearnListener first, second;

    control.setMidiLearn (&first, { 27, 0.0f, 1.0f, {}, false });
    // The second call must replace the listener without adding the two items again.
    control.setMidiLearn (&second, { 27, 0.0f, 1.0f, {}, false });

    EXPECT_EQ (itemTexts (control.getConfigurationMenu()),
               (std::vector<juce::String> { "MIDI Learn - Preset", "MIDI Learn - Global" }));
    // The leading separator of an empty menu is dropped by the menu itself, as is the trailing one's twin.
    EXPECT_FALSE (entriesOf (control.getConfigurationMenu()).front().separator);

    // Global is chosen before Preset, so the first request carries type 1 and the second type 0.
    choose (control.getConfigurationMenu(), "MIDI Learn - Global");
    choose (control.getConfigurationMenu(), "MIDI Learn - Preset");

    EXPECT_TRUE (first.requests.empty());
    ASSERT_EQ (second.requests.size(), 2u);
    const auto& global = second.requests[0];
    EXPECT_EQ (global.type, 1);
    EXPECT_EQ (global.data.parameterIndex, 27);
    EXPECT_EQ (global.data.minValue, 0.0f);
    EXPECT_EQ (global.data.maxValue, 1.0f);
    EXPECT_TRUE (global.data.data.isNull());
    EXPECT_FALSE (global.data.tap);
    EXPECT_EQ (second.requests[1].type, 0);
}

// The preprocessor works on the request about to be sent. Fields it leaves alone, such as the
// minimum of 0.25, arrive as the control holds them, and the control keeps its index of 5.
TEST (MidiConfigurableControl, PreprocessorAmendsTheRequestAndNoListenerMeansNoRequest)
{
    TextButtonMidiAware control ("control");
    RecordingMidiLearnListener listener;
    const MidiConfigurableControl::MidiLearnRequestPreprocessor preprocessor ([] (MidiLearnRequest& r) {
        r.data.parameterIndex = 0x10002;
        r.data.tap = true;
    });
    control.setMidiLearn (&listener, { 5, 0.25f, 0.75f, {}, false }, &preprocessor);

    choose (control.getConfigurationMenu(), "MIDI Learn - Preset");
    ASSERT_EQ (listener.requests.size(), 1u);
    EXPECT_EQ (listener.requests[0].data.parameterIndex, 0x10002);
    EXPECT_TRUE (listener.requests[0].data.tap);
    EXPECT_EQ (listener.requests[0].data.minValue, 0.25f);
    EXPECT_EQ (control.getMidiLearnData().parameterIndex, 5) << "the control's own data is not changed";

    // Without a listener the item stays in the menu and its action can still run, but the count of
    // requests stays at 1.
    control.setMidiLearnListener (nullptr);
    choose (control.getConfigurationMenu(), "MIDI Learn - Preset");
    EXPECT_EQ (listener.requests.size(), 1u);
}

TEST (MidiConfigurableControl, CheckersDecideEnabledAndTickedStates)
{
    using Checker = ConfigurableControl::ConfigurationMenuItemStatusChecker;
    // The first callback decides the enabled state and the second the ticked state. With the first
    // left null, both items must be enabled. The tick appears only if the item is passed with id
    // -1 and its exact text.
    const Checker tickGlobalOnly (nullptr, [] (int id, const juce::String& text) {
        return id == -1 && text == "MIDI Learn - Global";
    });

    struct Case
    {
        const char* name;
        const Checker* checker;
        bool presetEnabled, globalEnabled, presetTicked, globalTicked;
    };
    const Case cases[] = {
        { "global only", MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker(), false, true, false, false },
        { "empty enabled callback", &tickGlobalOnly, true, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TextButtonMidiAware control ("control");
        RecordingMidiLearnListener listener;
        control.setMidiLearn (&listener, {});
        control.setConfigurationMenuItemChecker (c.checker);
        // The states are read after an explicit refresh, which applies the checker to the items
        // present.
        control.refreshConfigurationMenu();
        const auto entries = entriesOf (control.getConfigurationMenu());
        // Stops the test if Preset is not first, since the checks below rely on position 0 being
        // Preset and 1 being Global.
        ASSERT_EQ (entries[0].text, "MIDI Learn - Preset");
        EXPECT_EQ (entries[0].enabled, c.presetEnabled);
        EXPECT_EQ (entries[0].ticked, c.presetTicked);
        EXPECT_EQ (entries[1].enabled, c.globalEnabled);
        EXPECT_EQ (entries[1].ticked, c.globalTicked);

        // Without a checker the last states stay.
        control.setConfigurationMenuItemChecker (nullptr);
        control.refreshConfigurationMenu();
        // The global only case is the telling one: Preset was disabled and must stay so, where a
        // reset to the default would enable it.
        EXPECT_EQ (entriesOf (control.getConfigurationMenu())[0].enabled, c.presetEnabled);
    }
}

// The modifiers must match exactly: the right button opens the menu, but not together with shift,
// alt or ctrl.
TEST (MidiConfigurableControl, MenuOpensOnlyWithItemsAndExactlyTheConfigurationKeys)
{
    TextButtonMidiAware control ("control");
    EXPECT_FALSE (control.shouldShowConfigurationPopup (mods (right))) << "an empty menu never opens";

    // The action can be empty, as only the presence of an item counts here.
    control.addConfigurationMenuItem ("Reset", [] {});
    struct Case
    {
        int flags;
        bool opens;
    };
    for (const auto& c : { Case { right, true }, Case { right | shift, false }, Case { right | alt, false },
                           Case { right | ctrl, false }, Case { left, false }, Case { 0, false } })
        EXPECT_EQ (control.shouldShowConfigurationPopup (mods (c.flags)), c.opens) << "flags " << c.flags;

    // The new combination replaces the old one, so the right button alone no longer opens the
    // menu.
    control.setConfigurationMenuModifierKeys (mods (left | shift));
    EXPECT_TRUE (control.shouldShowConfigurationPopup (mods (left | shift)));
    EXPECT_FALSE (control.shouldShowConfigurationPopup (mods (right)));
}
