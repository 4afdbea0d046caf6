// The microphone position pad: where the pointer sits and how large it is drawn, the three drag modes at two
// window sizes, the double-click reset, when the X/Y MIDI-learn menu opens and what its items learn.
#include "popups/PopupTestSupport.h"

#include "graphics/CabinetMicPositionerComponent.h"
#include "CountingMicPad.h"

#include <cmath>
#include <vector>

using namespace PopupTesting;
using Pad = CabinetMicPositionerComponent;

namespace
{
// Kept as plain ints so that a case can join them with |; event() turns the sum back into
// juce::ModifierKeys.
constexpr int right = juce::ModifierKeys::rightButtonModifier;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

// Counts the pad's callbacks. Nothing sets the counts back within a test, so later expectations in
// the same test are running totals.
class Recorder : public Pad::MicPositionListener
{
public:
    void onMicPositionChanged (Pad*) override { ++changed; }
    void onMicDraggingStarted (Pad*) override { ++started; }
    void onMicDraggingEnded (Pad*) override { ++ended; }
    int changed = 0, started = 0, ended = 0;
};

// Holds a pad bound to host parameters 72 to 75. Tests write those parameters or send mouse events
// straight to the pad's handlers, then compare the parameters, the drawn pointer and the
// recorder's counts.
class MicPad : public PopupFixture
{
protected:
    void SetUp() override
    {
        PopupFixture::SetUp();
        pad = std::make_unique<CountingMicPad> (app(), "micPad");
        // Slots 0 to 3 take parameters 72 to 75: X, Y, distance and angle, the order setMic()
        // writes them in.
        for (int slot = 0; slot < 4; ++slot)
            pad->registerParameterBinding (72 + slot, slot);
        pad->addMicPositionListener (&recorder);
        pad->idle (true);
    }
    void TearDown() override
    {
        // The pad holds a pointer to recorder, which is declared after it and so would be
        // destroyed before it. Ending the pad here keeps its listener alive for as long as the pad
        // is.
        pad.reset();
        PopupFixture::TearDown();
    }

    float host (int i) { return app().getParameters()[i]->getValue(); }
    void setHost (int i, float v) { app().getParameters()[i]->setValueNotifyingHost (v); }
    // Values are the host's normalised 0 to 1. The idle pass at the end is needed because the
    // pointer moves only then; without it pointerCentre() would still give the old place.
    void setMic (float x, float y, float distance, float angle)
    {
        setHost (72, x);
        setHost (73, y);
        setHost (74, distance);
        setHost (75, angle);
        pad->idle (true);
    }

    /** The pointer as drawn (after its scale), in pad pixels. */
    juce::Rectangle<int> drawn() { return pad->getPointer().getBoundsInParent(); }
    juce::Point<float> pointerCentre() { return drawn().getCentre().toFloat(); }

    // Builds a mouse event in pad pixels, with the pad as both receiver and origin. `down` is
    // where the button was pressed; the event counts as dragged as soon as `at` differs from it,
    // so a release on the spot is a click.
    juce::MouseEvent event (juce::Point<float> at, int mods, juce::Point<float> down, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (mods),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, pad.get(), pad.get(), now, down, now, clicks,
                                 at != down);
    }

    /** Press at from, drag through the given points, release at the last one (the release keeps the button
        flags, as JUCE reports a release). */
    void gesture (juce::Point<float> from, std::vector<juce::Point<float>> through, int mods)
    {
        // Every event of the gesture carries the same press point, so the pad can measure a drag
        // from where it began. With no points in `through`, this is a plain click at `from`.
        pad->mouseDown (event (from, mods, from));
        auto last = from;
        for (auto p : through)
        {
            pad->mouseDrag (event (p, mods, from));
            last = p;
        }
        pad->mouseUp (event (last, mods, from));
    }

    std::unique_ptr<CountingMicPad> pad;
    Recorder recorder;
};
} // namespace

TEST (MicPadGeometry, PositionsOutsideTheCircleGoOntoItAtTheSameAngle)
{
    const double c45 = std::cos (juce::MathConstants<double>::pi / 4.0);
    struct Case
    {
        float x, y;
        double shownX, shownY;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.5, 0.5},
        {1.0f, 0.5f, 1.0, 0.5},
        {0.8f, 0.3f, 0.8, 0.3},                     // inside: unchanged
        {1.0f, 1.0f, (c45 + 1) / 2, (c45 + 1) / 2}, // 45 degrees
        {0.0f, 0.0f, (1 - c45) / 2, (1 - c45) / 2}, // 225 degrees
        {1.0f, 0.0f, (c45 + 1) / 2, (1 - c45) / 2}, // 315 degrees
        {0.5f, 1.5f, 0.5, 1.0},                     // straight down
        {std::nanf (""), 0.5f, 0.5, 0.5},           // no number: the centre, never a NaN
    };
    for (const auto& c : cases)
    {
        const auto shown = Pad::limitToCircle ({c.x, c.y});
        EXPECT_NEAR (shown.x, c.shownX, 1e-6) << c.x << ", " << c.y;
        EXPECT_NEAR (shown.y, c.shownY, 1e-6) << c.x << ", " << c.y;
    }
    // A reference centre is 40 + 320 × position, taken after the limit to the circle: 40 + 320 ×
    // 0.854 = 313. Without the limit it would be 360.
    EXPECT_EQ (Pad::referenceCentreFor ({1.0f, 1.0f}), juce::Point<int> (313, 313));
}

TEST_F (MicPad, PointerCentreAndSizeFollowTheParametersAtBothWindowSizes)
{
    // The expected centres are 40 + 320 × the limited position, so X 0.25 gives 120 and Y 0.75
    // gives 280. Distance 0.5 gives a size of 128 × 0.625 = 80.
    struct Case
    {
        float x, y, distance;
        int centreX, centreY; // reference pixels
        int drawnSize;        // reference pixels: 128 × (distance / 4 + 1/2)
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, 200, 200, 64}, {1.0f, 0.5f, 0.0f, 360, 200, 64},   {1.0f, 1.0f, 1.0f, 313, 313, 96},
        {0.0f, 0.5f, 0.5f, 40, 200, 80},  {0.25f, 0.75f, 1.0f, 120, 280, 96},
    };
    for (const int width : {400, 200})
    {
        pad->setSize (width, width);
        // The reference pad is 400 pixels wide, so expected places and sizes are halved at width
        // 200.
        const double r = width / 400.0;
        for (const auto& c : cases)
        {
            setMic (c.x, c.y, c.distance, 0.0f);
            const auto d = drawn();
            // The drawn bounds are whole pixels while the expectation can fall between them, such
            // as 313 × 0.5 = 156.5, hence the tolerance.
            EXPECT_NEAR (d.getCentreX(), c.centreX * r, 1.5) << width << " " << c.x << "," << c.y;
            EXPECT_NEAR (d.getCentreY(), c.centreY * r, 1.5) << width << " " << c.x << "," << c.y;
            EXPECT_NEAR (d.getWidth(), c.drawnSize * r, 1.5) << width << " " << c.distance;
        }
    }
}

TEST_F (MicPad, ChangesMadeElsewhereShowAtTheNextIdlePass)
{
    setMic (0.5f, 0.5f, 0.0f, 0.0f);
    const auto before = pointerCentre();

    // A distance change alone scales the pointer about its centre.
    setHost (74, 1.0f);
    EXPECT_EQ (pointerCentre(), before) << "nothing moves before the idle pass";
    pad->idle (true);
    // Distance 1 gives 128 × (1/4 + 1/2) = 96, up from 64 at distance 0.
    EXPECT_NEAR (drawn().getWidth(), 96, 1);
    EXPECT_NEAR (pointerCentre().x, before.x, 1.0f);
    EXPECT_NEAR (pointerCentre().y, before.y, 1.0f);

    // X from elsewhere moves the pointer; the angle turns the pointer's knob.
    setHost (72, 1.0f);
    setHost (75, 0.6f);
    pad->idle (true);
    EXPECT_NEAR (pointerCentre().x, 360, 1.0f);
    // Compared with the value read back from the host, not with 0.6, because 0.6f widened to
    // double is not exactly 0.6.
    EXPECT_DOUBLE_EQ (pad->getPointer().getKnob().getValue(), static_cast<double> (host (75)));
    EXPECT_EQ (recorder.changed, 0) << "listeners hear about the pad's own gestures only";
}

// 80 reference pixels cover the whole 0 to 1 range, and the result is clamped. Distance grows
// downwards: 0.2 + 40/80 = 0.7, while 200 down would reach 2.7 and stops at 1. Angle grows
// upwards: 8 down gives 0.5 - 8/80 = 0.4. With ctrl and both buttons held, the right button
// decides and the angle turns.
TEST_F (MicPad, VerticalDragsChangeDistanceAndAngleOverEightyReferencePixels)
{
    struct Case
    {
        const char* what;
        int mods;
        int parameter;
        float start;
        float dyReference; // downwards positive
        float expected;
    };
    const Case cases[] = {
        {"ctrl-drag 40 down", left | ctrl, 74, 0.2f, 40.0f, 0.7f},
        {"ctrl-drag 200 down", left | ctrl, 74, 0.2f, 200.0f, 1.0f},
        {"ctrl-drag 20 up", left | ctrl, 74, 0.2f, -20.0f, 0.0f},
        {"right-drag 40 up", right, 75, 0.5f, -40.0f, 1.0f},
        {"right-drag 40 down", right, 75, 0.5f, 40.0f, 0.0f},
        {"right-drag 8 down", right, 75, 0.5f, 8.0f, 0.4f},
        {"ctrl with both buttons turns", left | right | ctrl, 75, 0.5f, -20.0f, 0.75f},
    };
    for (const int width : {400, 200})
    {
        pad->setSize (width, width);
        const float r = width / 400.0f;
        for (const auto& c : cases)
        {
            setMic (0.3f, 0.5f, 0.2f, 0.5f);
            // Written after setMic() so that the case's start replaces the common one for its own
            // parameter only. The idle pass that follows brings the pointer up to date before its
            // centre is used as the press point.
            setHost (c.parameter, c.start);
            pad->idle (true);
            // The drag comes in two events, half way and all the way. Each must be measured from
            // the press: adding up the offsets of 20 and 40 would take 0.2 to 0.95 where 0.7 is
            // expected.
            const auto from = pointerCentre();
            // Sideways movement plays no part in these drags.
            gesture (from, {from.translated (3.0f, c.dyReference * r / 2), from.translated (-5.0f, c.dyReference * r)},
                     c.mods);
            EXPECT_NEAR (host (c.parameter), c.expected, 1e-4) << c.what << " at width " << width;
            EXPECT_NEAR (host (72), 0.3f, 1e-6) << c.what;
            EXPECT_NEAR (host (73), 0.5f, 1e-6) << c.what;
        }
    }
}

// The mouse position goes through the reverse of the drawing formula, (pixel - 40) / 320, and then
// onto the circle: 280 gives 0.75 and 120 gives 0.25. For 500, 200 the raw X of 1.44 is limited to
// 1.
TEST_F (MicPad, PlainDragFollowsTheMouseInsideTheCircle)
{
    struct Case
    {
        juce::Point<float> toReference;
        double x, y;
    };
    const double corner = (1.0 - std::cos (juce::MathConstants<double>::pi / 4.0)) / 2.0; // about 0.146
    const Case cases[] = {
        {{280.0f, 120.0f}, 0.75, 0.25},
        {{0.0f, 0.0f}, corner, corner}, // the top-left corner: the circle at 225 degrees
        {{500.0f, 200.0f}, 1.0, 0.5},   // beyond the pad: limited first
        {{200.0f, 200.0f}, 0.5, 0.5},
    };
    for (const int width : {400, 200})
    {
        pad->setSize (width, width);
        const float r = width / 400.0f;
        for (const auto& c : cases)
        {
            // Every case starts from X 0.3, which none of them expects, so a drag that did nothing
            // would fail.
            setMic (0.3f, 0.5f, 0.0f, 0.0f);
            const auto from = pointerCentre();
            gesture (from, {c.toReference * r}, left);
            EXPECT_NEAR (host (72), c.x, 2e-3) << c.toReference.toString() << " at " << width;
            EXPECT_NEAR (host (73), c.y, 2e-3) << c.toReference.toString() << " at " << width;
            pad->idle (true);
            // Goes through the limit again, so the corner case expects the pointer at 40 + 320 ×
            // 0.146 = 87 and not at the mouse.
            const auto shown = Pad::referenceCentreFor ({(float)c.x, (float)c.y});
            EXPECT_NEAR (pointerCentre().x, shown.x * r, 1.5f) << "the pointer jumps to the mouse";
            EXPECT_NEAR (pointerCentre().y, shown.y * r, 1.5f);
        }
    }
}

TEST_F (MicPad, DragsWriteOneChangeGesturePerEventAndTellListeners)
{
    struct GestureCount : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++values; }
        void parameterGestureChanged (int, bool starting) override { starting ? ++begins : ++ends; }
        int values = 0, begins = 0, ends = 0;
    } counter;
    // Added before setMic(), which writes this parameter too, but without a change gesture, so
    // begins and ends still count the drag alone.
    app().getParameters()[74]->addListener (&counter);

    setMic (0.5f, 0.5f, 0.0f, 0.0f);
    const auto from = pointerCentre();
    gesture (from, {from.translated (0, 8), from.translated (0, 16), from.translated (0, 24)}, left | ctrl);
    // Three drag events give three complete begin/end pairs, while started and ended are told once
    // for the whole press.
    EXPECT_EQ (counter.begins, 3);
    EXPECT_EQ (counter.ends, 3);
    EXPECT_EQ (recorder.started, 1);
    EXPECT_EQ (recorder.changed, 3);
    EXPECT_EQ (recorder.ended, 1);
    EXPECT_EQ (pad->getDragMode(), Pad::DragMode::none) << "the release clears the mode";
    // The counter lives on this stack frame and must be taken off before it goes. The checks above
    // are EXPECT, not ASSERT, so that a failure cannot return early and leave the parameter with a
    // dangling listener.
    app().getParameters()[74]->removeListener (&counter);

    // A press that misses the pointer starts nothing and writes nothing; its release still ends the drag.
    const auto missed = juce::Point<float> (390.0f, 390.0f);
    // The drag passes through 200, 200, where the pointer lies, and must still not pick it up:
    // only the press decides.
    gesture (missed, {{200.0f, 200.0f}}, left);
    EXPECT_EQ (recorder.started, 1);
    EXPECT_EQ (recorder.changed, 3);
    EXPECT_EQ (recorder.ended, 2);
    EXPECT_FLOAT_EQ (host (72), 0.5f);
}

TEST_F (MicPad, DoubleClickOnThePointerResetsIt)
{
    setMic (0.8f, 0.3f, 1.0f, 0.7f);
    // The pointer is centred at 296, 136 and is 96 wide at distance 1, so this point is well clear
    // of it.
    const auto elsewhere = juce::Point<float> (20.0f, 380.0f);
    pad->mouseDoubleClick (event (elsewhere, left, elsewhere, 2));
    EXPECT_FLOAT_EQ (host (72), 0.8f) << "a double click beside the pointer does nothing";
    EXPECT_EQ (recorder.changed, 0);

    const auto at = pointerCentre();
    pad->mouseDoubleClick (event (at, left, at, 2));
    EXPECT_FLOAT_EQ (host (72), 0.5f);
    EXPECT_FLOAT_EQ (host (73), 0.5f);
    EXPECT_FLOAT_EQ (host (74), 0.0f);
    EXPECT_FLOAT_EQ (host (75), 0.0f);
    // One call for the whole reset, although four parameters change.
    EXPECT_EQ (recorder.changed, 1);

    pad->idle (true);
    EXPECT_NEAR (pointerCentre().x, 200, 1.0f);
    EXPECT_NEAR (pointerCentre().y, 200, 1.0f);
    EXPECT_NEAR (drawn().getWidth(), 64, 1) << "drawn at half size";
    EXPECT_EQ (pad->getPointer().getKnob().getValue(), 0.0);
}

// The menu opens when a right or ctrl press on the pointer is released, unless the drag turned the
// angle. A ctrl-drag changes the distance and still opens it.
TEST_F (MicPad, LearnMenuOpensOnReleaseOnlyWithoutATurn)
{
    struct Case
    {
        const char* what;
        int mods;
        float dy; // drag before the release (0: none)
        bool onPointer;
        bool opens;
    };
    const Case cases[] = {
        {"right click", right, 0.0f, true, true},
        {"ctrl click", left | ctrl, 0.0f, true, true},
        {"right-drag turns", right, 20.0f, true, false},
        {"ctrl-drag changes the distance only", left | ctrl, 20.0f, true, true},
        {"left click", left, 0.0f, true, false},
        {"right click beside the pointer", right, 0.0f, false, false},
    };
    for (const auto& c : cases)
    {
        // Angle 0.5 leaves room to turn: 20 down takes it to 0.25 instead of running into an end,
        // where nothing would change.
        setMic (0.5f, 0.5f, 0.0f, 0.5f);
        // All cases share one pad, so the count starts again for each.
        pad->menusShown = 0;
        // At distance 0 the pointer is 64 wide and covers 168 to 232, so 380, 20 is beside it.
        const auto from = c.onPointer ? pointerCentre() : juce::Point<float> (380.0f, 20.0f);
        std::vector<juce::Point<float>> through;
        if (c.dy != 0.0f)
            through = {from.translated (0, c.dy / 2), from.translated (0, c.dy)};
        // The release after a drag lands where the drag ended, still on the (half-size) pointer.
        gesture (from, through, c.mods);
        EXPECT_EQ (pad->menusShown, c.opens ? 1 : 0) << c.what;
    }
}

TEST_F (MicPad, LearnMenuItemsLearnXOrYAsPresetOrGlobalBindings)
{
    const auto menu = pad->createMidiLearnMenu();
    std::vector<std::pair<int, juce::String>> items;
    int separators = 0;
    // Separators are counted apart, so the list compared below holds only the entries that can be
    // chosen, with the IDs handleMidiLearnMenuResult() takes.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().isSeparator)
            ++separators;
        else
            items.emplace_back (it.getItem().itemID, it.getItem().text);
    }
    const std::vector<std::pair<int, juce::String>> expected{
        {1, "X Position MIDI Learn - Preset"},
        {2, "X Position MIDI Learn - Global"},
        {3, "Y Position MIDI Learn - Preset"},
        {4, "Y Position MIDI Learn - Global"},
    };
    EXPECT_EQ (items, expected);
    EXPECT_EQ (separators, 1);

    using Type = Corvane::MidiBinding::Type;
    // Each case learns from a controller number of its own, so a binding left by an earlier case
    // cannot pass for the one looked up here.
    struct Case
    {
        int item;
        Type::Value type;
        int target;
        int controller;
    };
    const Case cases[] = {
        {1, Type::Preset, 72, 20},
        {2, Type::Global, 72, 21},
        {3, Type::Preset, 73, 22},
        {4, Type::Global, 73, 23},
    };
    for (const auto& c : cases)
    {
        pad->handleMidiLearnMenuResult (c.item);
        EXPECT_TRUE (handler().isLearning()) << c.item;
        // The next controller message completes the learning; the lookup below then finds the
        // binding by type, target and controller number.
        sendMidi (juce::MidiMessage::controllerEvent (1, c.controller, 64));
        const auto binding =
            handler().getBinding (c.type, Corvane::MidiMessageType::CC, c.target, (juce::uint8)c.controller);
        // ASSERT, because the lines below read through the optional.
        ASSERT_TRUE (binding.has_value()) << c.item;
        EXPECT_EQ (binding->minValue, 0.0f);
        EXPECT_EQ (binding->maxValue, 1.0f);
        EXPECT_FALSE (binding->tap);
    }

    // Dismissing the menu learns nothing.
    pad->handleMidiLearnMenuResult (0);
    // 0 is what JUCE gives for a menu closed without a choice. This also shows that the last
    // case's learning ended with its message.
    EXPECT_FALSE (handler().isLearning());
}
