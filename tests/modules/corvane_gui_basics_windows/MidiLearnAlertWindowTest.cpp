/*
 * Dismisses the MIDI learn prompt in three ways, expecting the same modal result from each, then
 * toggles its input-open state and reads the description back.
 */
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/MidiLearnAlertWindow.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment (new WidgetTestEnvironment);
} // namespace

TEST (MidiLearnAlertWindow, PromptTextsAndEveryWayOutAnswersOne)
{
    enum class Way { escape, cancelButton, clickOutside };
    for (auto way : { Way::escape, Way::cancelButton, Way::clickOutside })
    {
        SCOPED_TRACE ((int) way);
        MidiLearnAlertWindow prompt;
        EXPECT_EQ (prompt.getName(), "MIDI Learn");
        EXPECT_EQ (prompt.getDescription(), "MIDI Learn. Press or move the MIDI control to bind to this feature");
        EXPECT_EQ (prompt.getNumButtons(), 1);
        EXPECT_TRUE (prompt.isAlwaysOnTop());

        // -1 stands for no answer yet. The pump below waits for it to change, so it must differ
        // from the expected 1.
        int result = -1;
        // The last argument keeps the prompt from being deleted on dismissal, as it lives on the
        // stack.
        prompt.enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
        switch (way)
        {
            case Way::escape: static_cast<juce::Component&> (prompt).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Way::cancelButton: findButton (prompt, "Cancel")->triggerClick(); break;
            case Way::clickOutside: prompt.inputAttemptWhenModal(); break;
        }
        // The result arrives through the message queue, so messages must be pumped before it is
        // checked.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return result != -1; }));
        EXPECT_EQ (result, 1);
    }
}

TEST (MidiLearnAlertWindow, SaysWhenNoMidiInputIsOpen)
{
    MidiLearnAlertWindow prompt;
    // Going back to false after true shows that the notice returns and is not dropped for good
    // once an input has been open.
    for (bool open : { false, true, false })
    {
        SCOPED_TRACE (open ? "an input open" : "no input open");
        prompt.setInputOpen (open);
        const auto description = prompt.getDescription();
        EXPECT_TRUE (description.startsWith ("MIDI Learn. Press or move the MIDI control to bind to this feature"));
        EXPECT_EQ (description.contains ("No MIDI input is open"), ! open) << description;
    }
}
