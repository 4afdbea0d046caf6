/*
 * Checks how a value label follows a knob, and how text typed into the label reaches the knob
 * again. Most tests start from one fixture, a knob at the middle of its range with a hidden label
 * attached through a mapper. They call the label's editor, drag and modal handlers directly, so
 * nearly every effect is checked at once without turning the message loop. Two things are followed
 * throughout: the value, which must survive rounding and refused entries, and the label's
 * visibility once an interaction ends.
 */
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/KnobListeningValueLabel.h>
#include <corvane_gui_basics/SliderMidiAware.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

namespace
{
/** A knob over a range with a label attached through the mapper 0 to 10 ms with one decimal. */
struct LabelledKnob
{
    // Leaves the knob at the middle of its range, so the label starts at 5.0 ms whatever the
    // range: 0.5 of 0 to 1, or 3.0 of 2 to 4.
    LabelledKnob (double minimum = 0.0, double maximum = 1.0)
    {
        // An interval of 0 means no snapping, so values such as 0.504 reach the slider unrounded.
        slider.setRange (minimum, maximum, 0.0);
        slider.setValue (minimum + 0.5 * (maximum - minimum), juce::dontSendNotification);
        slider.attachValueLabel (&label, Corvane::ParameterTextToValueMapper (0.0f, 10.0f, Corvane::ScaleType::linear, 1,
                                                                              Corvane::String ("ms")));
        // Hidden last, so a label found visible later was shown by the step under test.
        label.setVisible (false);
    }

    // Showing the label comes first, as the editor opens inside it. The returned reference belongs
    // to the label and is good only while the edit lasts.
    juce::TextEditor& openEditor()
    {
        label.setVisible (true);
        label.showEditor();
        return *label.getCurrentTextEditor();
    }

    // Enters text as a user would and ends with return. The text is set without a change message,
    // and the return handler is called directly, so the knob has its new value when this returns.
    void type (const juce::String& text)
    {
        auto& editor = openEditor();
        editor.setText (text, false);
        label.textEditorReturnKeyPressed (editor);
    }

    // The slider is declared before the label, so the label is destroyed first, while the slider
    // it was attached to still exists.
    SliderMidiAware slider { juce::Slider::RotaryVerticalDrag, "knob" };
    KnobListeningValueLabel label;
};
} // namespace

// The value 0.25 is set before the label exists, so "0.50" can only come from the later
// synchronous notification. With no mapper attached, the plain value is shown.
TEST (KnobListeningValueLabel, FreshLabelShowsTwoDecimalsWithoutUnit)
{
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.25, juce::dontSendNotification);
    KnobListeningValueLabel label (&slider);
    slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "0.50");
    EXPECT_EQ (label.getWidth(), 48);
    EXPECT_EQ (label.getHeight(), 20);
}

TEST (KnobListeningValueLabel, AttachedLabelFollowsOnlyItsKnobThroughTheMapper)
{
    LabelledKnob knob;
    EXPECT_EQ (knob.label.getText(), "5.0 ms");

    juce::Slider other;
    // This label starts out listening to another slider, and attaching it to the knob must end
    // that. If it still listened, setting the other slider to 0.9 would change its text from "50
    // %".
    KnobListeningValueLabel moved (&other);
    knob.slider.attachValueLabel (&moved, Corvane::ParameterTextToValueMapper (0.0f, 100.0f, Corvane::ScaleType::linear,
                                                                               0, Corvane::String ("%")));
    EXPECT_EQ (moved.getText(), "50 %");
    other.setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (moved.getText(), "50 %") << "the label stopped listening to its former slider";
    knob.slider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (moved.getText(), "25 %");
}

// An accepted entry may use a comma, surrounding spaces or the unit in either case; text without a
// number is refused and leaves the knob at 3.0.
TEST (KnobListeningValueLabel, TypedEntrySetsTheKnob)
{
    // The mapper reads 0 to 10 ms over the knob's range 2..4, so "1.5" means 0.15 of the range: 2.3.
    struct Case
    {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = { { "1.5", true }, { "1,5", true }, { " 1.5 ms", true }, { "1.5MS", true },
                           { "abc", false }, { "", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        LabelledKnob knob (2.0, 4.0);
        knob.type (c.typed);
        EXPECT_NEAR (knob.slider.getValue(), c.accepted ? 2.3 : 3.0, 1e-6);
        EXPECT_FALSE (knob.label.isBeingEdited());
        EXPECT_FALSE (knob.label.isVisible());
        // An accepted entry is formatted again with its unit. A refused one keeps the knob at 3.0,
        // half of the range, which reads 5.0 without the unit.
        EXPECT_EQ (knob.label.getText(), c.accepted ? "1.5 ms" : "5.0") << "a failed entry leaves the bare value text";
    }
}

// Escape drops the entry, while losing focus or clicking elsewhere takes it if it was typed and
// can be read. "9" means 9 of 10 ms, so 0.9 of the range.
TEST (KnobListeningValueLabel, EditorShowsTheBareNumberEscapeLeavesTheKnobAndFocusLossTakesTheEntry)
{
    // The knob starts off the one-decimal grid (5.04 ms): the shown text is rounded.
    const struct Case
    {
        const char* what;
        const char* typed; // null: left as shown
        enum { escape, focusLost, clickElsewhere } way;
        double value;
    } cases[] = {
        { "escape", "9", Case::escape, 0.504 },
        { "focus lost after typing", "9", Case::focusLost, 0.9 },
        { "a click elsewhere after typing", "9", Case::clickElsewhere, 0.9 },
        { "focus lost with a refused entry", "abc", Case::focusLost, 0.504 },
        { "a click elsewhere without typing", nullptr, Case::clickElsewhere, 0.504 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LabelledKnob knob;
        knob.slider.setValue (0.504, juce::dontSendNotification);
        auto& editor = knob.openEditor();
        EXPECT_EQ (editor.getText(), "5.0");
        if (c.typed != nullptr)
            editor.setText (c.typed, false);
        switch (c.way)
        {
            case Case::escape: knob.label.textEditorEscapeKeyPressed (editor); break;
            case Case::focusLost: knob.label.textEditorFocusLost (editor); break;
            // JUCE makes this call when a click lands outside a modal component, which stands for
            // the click elsewhere.
            case Case::clickElsewhere: knob.label.inputAttemptWhenModal(); break;
        }
        // Taking the untouched "5.0" as an entry would move the knob from 0.504 to 0.5. The
        // tolerance is far smaller than that difference, so such a rounding would show.
        EXPECT_NEAR (knob.slider.getValue(), c.value, 1e-6);
        EXPECT_FALSE (knob.label.isBeingEdited());
        EXPECT_FALSE (knob.label.isVisible());
    }
}

// Runs each way of ending an interaction twice: without the flag the label must hide, with it the
// label must remain.
TEST (KnobListeningValueLabel, StayVisibleOverridesEveryHiding)
{
    enum class Step { dragEnd, returnKey, escape, focusLost, mouseExit };
    for (auto step : { Step::dragEnd, Step::returnKey, Step::escape, Step::focusLost, Step::mouseExit })
        for (bool stay : { false, true })
        {
            SCOPED_TRACE (juce::String ((int) step) + (stay ? " stay" : ""));
            LabelledKnob knob;
            knob.label.setStayVisible (stay);
            knob.label.setVisible (true);
            switch (step)
            {
                case Step::dragEnd:
                    // The drag callbacks go straight to the label, so the knob needs neither a
                    // size nor mouse events here.
                    knob.label.sliderDragStarted (&knob.slider);
                    knob.label.sliderDragEnded (&knob.slider);
                    break;
                case Step::returnKey: knob.type ("2"); break;
                case Step::escape: knob.label.textEditorEscapeKeyPressed (knob.openEditor()); break;
                case Step::focusLost: knob.label.textEditorFocusLost (knob.openEditor()); break;
                case Step::mouseExit: knob.slider.mouseExit (mouseAt (knob.slider, { 80.0f, 5.0f }, mods (0))); break;
            }
            EXPECT_EQ (knob.label.isVisible(), stay);
        }
}

TEST (KnobListeningValueLabel, DragShowsTheCurrentValueForItsDuration)
{
    LabelledKnob knob;
    knob.slider.setSize (40, 40);
    const juce::Point<float> start (20.0f, 100.0f), end (20.0f, 75.0f);
    // The start point lies below the 40 pixel knob. That does not matter, because the event goes
    // straight to the handler without a hit test.
    knob.slider.mouseDown (mouseAt (knob.slider, start, mods (left)));
    EXPECT_TRUE (knob.label.isVisible());
    knob.slider.mouseDrag (mouseAt (knob.slider, end, mods (left), 1, start));
    EXPECT_EQ (knob.label.getText(), "6.0 ms"); // 25 of 250 pixels: +0.1
    knob.slider.mouseUp (mouseAt (knob.slider, end, mods (left), 1, start));
    EXPECT_FALSE (knob.label.isVisible());
}

TEST (KnobListeningValueLabel, CallbacksReplaceTheMapper)
{
    LabelledKnob knob;
    knob.label.setValueToTextCallback ([] (float v) { return "at " + juce::String (v, 2); });
    // Any text but "low" gives 0.9, so a callback handed the wrong text would show up as a wrong
    // value.
    knob.label.setTextToValueCallback ([] (const juce::String& t) { return t == "low" ? 0.1f : 0.9f; });
    knob.slider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (knob.label.getText(), "at 0.25");

    knob.type ("low");
    // The new text may need the message loop to turn. The wait's result is not used; the text
    // check below fails if it never arrives.
    pumpMessagesUntil ([&] { return knob.label.getText() == "at 0.10"; });
    EXPECT_NEAR (knob.slider.getValue(), 0.1, 1e-6);
    EXPECT_EQ (knob.label.getText(), "at 0.10");
}
