/*
 * Checks painting, hit testing and mouse handling of two strip-painted controls, a continuous knob
 * and a button that steps through states. Mouse events are built by hand and passed straight to
 * the handlers, after which the value, the painted frame, the menu count and the attached label
 * are read back. The case tables build a new control for each row, so rows do not depend on one
 * another. The last test instead takes one button through a disabled and then an enabled phase, in
 * that order. Starting values are set without notification, so that the events under test are what
 * changes them.
 */
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/FilmStripMultiStateButton.h>
#include <corvane_gui_basics/KnobListeningValueLabel.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace Corvane::Testing;

namespace
{
/** The frame a painted strip pixel came from (makeStrip colours frame f with red f). */
int frameShownAt (juce::Component& c, int x, int y)
{
    return paintOf (c).getPixelAt (x, y).getRed();
}

/** Counts configuration menus instead of showing them. */
template <class Control>
class Probe : public Control
{
public:
    using Control::Control;
    void showConfigurationPopup() override { ++menusShown; }
    int menusShown = 0;
};

constexpr int frameWidth = 20, frameHeight = 10;
} // namespace

TEST (FilmStripKnob, PaintsTheFrameOfItsValueAtAnySize)
{
    struct Case
    {
        double value;
        bool reversed;
        int frame; // int(111 × value), at most 110; reversed 110 − that
    };
    // 0.3 gives 33.3, cut to 33, and reversed 110 - 33 = 77. 0.999 gives 110.9, cut to 110, while
    // 1.0 gives 111, one past the last frame, and needs the cap.
    const Case cases[] = { { 0.0, false, 0 },  { 1.0, false, 110 }, { 0.5, false, 55 },  { 0.3, false, 33 },
                           { 0.999, false, 110 }, { 0.0, true, 110 }, { 1.0, true, 0 }, { 0.3, true, 77 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + (c.reversed ? " reversed" : ""));
        // 111 frames need red levels 0 to 110, which fit a colour channel, so each frame can be
        // told apart.
        FilmStripKnob knob (makeStrip (frameWidth, frameHeight, 111), 111, c.reversed, "knob");
        EXPECT_EQ (knob.getWidth(), frameWidth);
        EXPECT_EQ (knob.getHeight(), frameHeight);
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (frameShownAt (knob, 10, 5), c.frame);

        knob.setSize (3 * frameWidth, 3 * frameHeight); // the frame is rescaled to the control
        EXPECT_EQ (frameShownAt (knob, 30, 15), c.frame);
        // Near the far corner of the 60 x 30 control, beyond the original 20 x 10 area: a frame
        // drawn without scaling would not reach this point.
        EXPECT_EQ (frameShownAt (knob, 55, 26), c.frame);
    }
}

TEST (FilmStripKnob, HitOnlyOnVisiblePixelsUnlessBoundsOnly)
{
    struct Case
    {
        bool boundsOnly;
        int width, height, x, y;
        bool hit;
    };
    // Each frame's 3 × 3 top-left pixels are transparent.
    const Case cases[] = {
        { false, 20, 10, 0, 0, false }, { false, 20, 10, 2, 2, false }, { false, 20, 10, 3, 0, true },
        { false, 20, 10, 10, 5, true }, { false, 40, 20, 5, 5, false }, { false, 40, 20, 6, 6, true },
        { true, 20, 10, 0, 0, true },   { false, 20, 10, 20, 5, false },
    };
    // Points are scaled back to the frame before the pixel is looked up. In the 40 x 20 control
    // (5, 5) falls on frame pixel (2, 2), which is transparent, and (6, 6) on (3, 3), which is
    // not. In the last row x = 20 is one past the right edge, so it misses on bounds.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y) + " in " + juce::String (c.width));
        FilmStripKnob knob (makeStrip (frameWidth, frameHeight, 111, true), 111, false, "knob", c.boundsOnly);
        knob.setValue (0.7, juce::dontSendNotification);
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.hitTest (c.x, c.y), c.hit);
    }

    FilmStripKnob missing (juce::Image(), 111, false, "knob");
    // The size is set by hand so that (5, 5) lies within the bounds and the miss can only come
    // from the lack of a picture.
    missing.setSize (20, 10);
    EXPECT_FALSE (missing.hitTest (5, 5)) << "no picture, no hit";
    paintOf (missing); // and painting it is harmless
}

TEST (FilmStripKnob, MouseRoutingByModifiers)
{
    // Press at y = 100, drag 50 pixels up, release; 250 pixels of drag cover the whole range.
    struct Case
    {
        const char* name;
        int flags;
        bool withLabel;
        int menus;
        double value;
        bool editing;
    };
    // The left drag gives 0.2 + 50/250 = 0.4. With alt the press sets 0.5 and the drag that
    // follows adds nothing, or the result would be 0.7. Ctrl+right without a label must neither
    // open the menu nor move the knob.
    const Case cases[] = {
        { "left drag moves by 50/250", left, false, 0, 0.4, false },
        { "right alone: menu on release, press swallowed", right, false, 1, 0.2, false },
        { "ctrl+right: value editor, knob not moved", right | ctrl, true, 0, 0.2, true },
        { "ctrl+right without a label: nothing", right | ctrl, false, 0, 0.2, false },
        { "shift+right reaches the knob", right | shift, false, 0, 0.4, false },
        { "alt+right reaches the knob (alt-click returns 0.5)", right | alt, false, 0, 0.5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingMidiLearnListener listener;
        // The menu count comes from Probe, so the row that asks for a menu opens no real popup.
        Probe<FilmStripKnob> knob (makeStrip (frameWidth, frameHeight, 111), 111, false, "knob", true);
        knob.setMidiLearn (&listener, { 25, 0.0f, 1.0f, {}, false });
        KnobListeningValueLabel label;
        if (c.withLabel)
            knob.attachValueLabel (&label, Corvane::ParameterTextToValueMapper (0.0f, 10.0f, Corvane::ScaleType::linear, 1,
                                                                                 Corvane::String ("")));
        // Hidden after attaching, so that a visible label below means its editor was opened.
        label.setVisible (false);
        knob.setValue (0.2, juce::dontSendNotification);

        // These points lie outside the 10-pixel-high knob, which does not matter because the
        // handlers are called directly; the 50 pixels between them are what counts.
        const juce::Point<float> start (10.0f, 100.0f), end (10.0f, 50.0f);
        knob.mouseDown (mouseAt (knob, start, mods (c.flags)));
        // The last argument is the press position, which the drag and release events must go on
        // reporting for the distance to come out right.
        knob.mouseDrag (mouseAt (knob, end, mods (c.flags), 1, start));
        knob.mouseUp (mouseAt (knob, end, mods (c.flags), 1, start));
        // In a real window the pointer then leaves the knob (for the value editor, when one opened).
        knob.mouseExit (mouseAt (knob, end, mods (0), 1, start));

        EXPECT_EQ (knob.menusShown, c.menus);
        EXPECT_NEAR (knob.getValue(), c.value, 1e-9);
        EXPECT_EQ (label.isBeingEdited(), c.editing);
        EXPECT_EQ (label.isVisible(), c.editing);
        // Closes the editor that the ctrl+right row leaves open, before the label is destroyed.
        label.hideEditor (true);
    }
}

TEST (FilmStripKnob, DoubleClickAndAltClickReturnToTheMiddleButNotWithTheRightButton)
{
    struct Case
    {
        const char* name;
        int flags;
        bool doubleClick;
        double value;
    };
    const Case cases[] = {
        { "double click", left, true, 0.5 },
        { "alt-click", left | alt, false, 0.5 },
        { "right double click", right, true, 0.9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FilmStripKnob knob (makeStrip (frameWidth, frameHeight, 111), 111, false, "knob");
        // 0.9 is away from the middle, so a reset to 0.5 and an ignored click give different
        // results.
        knob.setValue (0.9, juce::dontSendNotification);
        const auto e = mouseAt (knob, { 5.0f, 5.0f }, mods (c.flags), c.doubleClick ? 2 : 1);
        if (c.doubleClick)
            knob.mouseDoubleClick (e);
        else
            knob.mouseDown (e);
        EXPECT_DOUBLE_EQ (knob.getValue(), c.value);
    }
}

TEST (FilmStripKnob, WheelShowsTheLabelAndLeavingHidesItUnlessItStaysVisible)
{
    for (bool stay : { false, true })
    {
        SCOPED_TRACE (stay ? "stays visible" : "hides");
        FilmStripKnob knob (makeStrip (frameWidth, frameHeight, 111), 111, false, "knob");
        KnobListeningValueLabel label;
        knob.attachValueLabel (&label, Corvane::ParameterTextToValueMapper (0.0f, 10.0f, Corvane::ScaleType::linear, 1,
                                                                             Corvane::String ("")));
        // Starts hidden, so only the wheel movement can make it visible.
        label.setVisible (false);
        label.setStayVisible (stay);

        juce::MouseWheelDetails wheel { 0.0f, 0.25f, false, false, false };
        knob.mouseWheelMove (mouseAt (knob, { 5.0f, 5.0f }, mods (0)), wheel);
        EXPECT_TRUE (label.isVisible());
        // x = 50 is outside the 20-pixel-wide knob, as when the pointer has really left it.
        knob.mouseExit (mouseAt (knob, { 50.0f, 5.0f }, mods (0)));
        EXPECT_EQ (label.isVisible(), stay);
    }
}

TEST (FilmStripMultiStateButton, ClicksCycleThroughStateCentres)
{
    struct Case
    {
        double from, to;
    };
    // Three states divide the range into thirds with centres 1/6, 1/2 and 5/6. A click finds the
    // state holding the value and goes to the centre of the next: 0.0 is in the first, so it goes
    // to 1/2, not to 1/3 further on. 1.0 still counts as the last state and wraps to 1/6.
    const Case cases[] = { { 0.0, 0.5 }, { 1.0 / 6.0, 0.5 }, { 0.5, 5.0 / 6.0 }, { 5.0 / 6.0, 1.0 / 6.0 }, { 1.0, 1.0 / 6.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        FilmStripMultiStateButton button (makeStrip (frameWidth, frameHeight, 3), 3, false, "switch");
        button.setValue (c.from, juce::dontSendNotification);
        const auto e = mouseAt (button, { 5.0f, 5.0f }, mods (left));
        button.mouseDown (e);
        // A 205-pixel upward drag would move a knob a long way; here the value must hold until the
        // release, which makes the step.
        button.mouseDrag (mouseAt (button, { 5.0f, -200.0f }, mods (left), 1, { 5.0f, 5.0f }));
        EXPECT_DOUBLE_EQ (button.getValue(), c.from) << "no drag";
        button.mouseUp (e);
        EXPECT_NEAR (button.getValue(), c.to, 1e-12);
        // On the knob a double click returns to 0.5. The rows ending at 1/6 and 5/6 show that this
        // does not happen here.
        button.mouseDoubleClick (mouseAt (button, { 5.0f, 5.0f }, mods (left), 2));
        EXPECT_NEAR (button.getValue(), c.to, 1e-12) << "no double click";
        // State centres fall in the middle of a frame's share: 3 x 5/6 = 2.5 gives frame 2 and 3 x
        // 1/6 = 0.5 gives frame 0.
        EXPECT_EQ (frameShownAt (button, 10, 5), (int) (3 * c.to));
    }
}

TEST (FilmStripMultiStateButton, DisabledIgnoresEverythingAndMenuClickDoesNotAdvance)
{
    RecordingMidiLearnListener listener;
    Probe<FilmStripMultiStateButton> button (makeStrip (frameWidth, frameHeight, 3), 3, false, "switch");
    button.setMidiLearn (&listener, {});
    button.setValue (0.5, juce::dontSendNotification);

    const auto rightClick = mouseAt (button, { 5.0f, 5.0f }, mods (right));
    const auto leftClick = mouseAt (button, { 5.0f, 5.0f }, mods (left));

    button.setEnabled (false);
    // Each event serves as both press and release, making a full click. While disabled, neither
    // button may step the value or open the menu.
    for (const auto& e : { leftClick, rightClick })
    {
        button.mouseDown (e);
        button.mouseUp (e);
    }
    EXPECT_EQ (button.menusShown, 0);
    EXPECT_DOUBLE_EQ (button.getValue(), 0.5);

    button.setEnabled (true);
    button.mouseDown (rightClick);
    button.mouseUp (rightClick);
    // One menu in total shows that the clicks made while disabled were dropped, not kept for
    // later. The value stays at 0.5, where a left click would have moved it to 5/6.
    EXPECT_EQ (button.menusShown, 1);
    EXPECT_DOUBLE_EQ (button.getValue(), 0.5);
}
