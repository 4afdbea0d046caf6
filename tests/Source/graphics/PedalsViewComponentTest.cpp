// The pedal board: where every control sits and how it is scaled, the two-way binding of knobs and
// switches, the delay pedal's read-outs (milliseconds and note values), its tap button and tempo sync.
#include "popups/PopupTestSupport.h"

#include "graphics/PedalsViewComponent.h"

#include <functional>
#include <string>
#include <vector>

using PopupTesting::PopupFixture;

namespace
{
/** The tap clock of these tests: it only moves forwards, and each test starts far from the last tap. */
long long fakeNow = 1000000;

// Drives the board without a window. A test changes a parameter with setParameter and needs idle()
// before the controls show it; in the other direction it works a control and reads the result with
// parameter(). Both helpers use the normalised 0 to 1 range, so expected milliseconds or steps are
// converted in the tests.
class PedalsViewTest : public PopupFixture
{
protected:
    void SetUp() override
    {
        PopupFixture::SetUp();
        // 100 seconds is far past the 3 second tap pause, so taps from an earlier test cannot form
        // an interval with the first tap of this one.
        fakeNow += 100000;
        DelayComponent::setTapClock ([] { return fakeNow; });
        board = std::make_unique<PedalsViewComponent> (app(), "Pedals View");
    }

    void TearDown() override
    {
        // The board was built on app(), so it goes before the base fixture is torn down; the clock
        // is reset once no board is left to read it.
        board.reset();
        DelayComponent::setTapClock ({});
        PopupFixture::TearDown();
    }

    float parameter (int index) { return app().getParameters()[index]->getValue(); }
    void setParameter (int index, float value) { app().getParameters()[index]->setValueNotifyingHost (value); }
    /** One idle pass of every pedal (the board skips its pass while it is not on screen). */
    void idle()
    {
        // The casts give the braced list a single element type; three different pedal pointer
        // types would not deduce one.
        for (PedalComponent* pedal : { static_cast<PedalComponent*> (&board->getScreamer()),
                                       static_cast<PedalComponent*> (&board->getDelay()),
                                       static_cast<PedalComponent*> (&board->getReverb()) })
            pedal->idle (true);
    }
    // triggerClick posts its click to the message queue, so nothing has happened when it returns.
    // Running the loop for 10 ms delivers it; without this, a check after a click would still see
    // the old value.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    /** Commits text typed into a read-out, as return in its editor does. */
    static void type (juce::Label& readout, const juce::String& text)
    {
        // The editor exists only between showEditor and hideEditor. Passing false to hideEditor
        // keeps the typed text and commits it, where true would discard it. The ASSERT leaves this
        // helper alone on failure, not the calling test.
        readout.showEditor();
        ASSERT_NE (readout.getCurrentTextEditor(), nullptr);
        readout.getCurrentTextEditor()->setText (text, false);
        readout.hideEditor (false);
    }

    DelayComponent& delay() { return board->getDelay(); }

    std::unique_ptr<PedalsViewComponent> board;
};

// One row of the reference layout: the centre of a control in pixels of a pedal 650 wide, before
// the board is scaled.
struct Placement
{
    const char* what;
    juce::Component* control;
    int x, y;
    float scale; // 0: no transform
};

/** The visual centre of a control in its pedal at ratio r, and its transform, against the reference. */
void expectPlaced (const Placement& p, double r)
{
    SCOPED_TRACE (p.what);
    // getBoundsInParent includes the control's transform, so this is the centre as seen. With a
    // pedal 325 wide, r is 0.5 and a knob listed at 245, 325 must be centred near 122.5, 162.5.
    // One pixel of tolerance absorbs rounding to whole pixels.
    const auto centre = p.control->getBoundsInParent().toDouble().getCentre();
    EXPECT_NEAR (centre.x, p.x * r, 1.0);
    EXPECT_NEAR (centre.y, p.y * r, 1.0);
    // The expected transform does not depend on r: it stays the same at every board size, so
    // resizing has to show in the control's own bounds.
    const auto expected = p.scale > 0.0f ? juce::AffineTransform::scale (p.scale) : juce::AffineTransform();
    EXPECT_EQ (p.control->getTransform(), expected);
}
} // namespace

TEST_F (PedalsViewTest, PedalsAndControlsSitAtTheirReferencePointsAtEveryScale)
{
    auto& s = board->getScreamer();
    auto& d = delay();
    auto& r = board->getReverb();
    const std::vector<Placement> placements {
        { "overdrive drive", &s.getDriveKnob(), 245, 325, 0.75f },   { "overdrive level", &s.getLevelKnob(), 325, 175, 0.75f },
        { "overdrive tone", &s.getToneKnob(), 405, 325, 0.75f },     { "overdrive lamp", &s.getLamp(), 325, 425, 0.75f },
        { "overdrive footswitch", &s.getFootswitch(), 325, 500, 0.75f },
        { "overdrive drive label", &s.getDriveLabel(), 244, 261, 0 }, { "overdrive tone label", &s.getToneLabel(), 406, 261, 0 },
        { "overdrive level label", &s.getLevelLabel(), 400, 145, 0 },
        { "reverb mix", &r.getMixKnob(), 245, 325, 0.75f },          { "reverb time", &r.getTimeKnob(), 325, 175, 0.75f },
        { "reverb pre-delay", &r.getPreDelayKnob(), 405, 325, 0.75f }, { "reverb pre/post", &r.getPrePostSwitch(), 325, 325, 0.8f },
        { "reverb lamp", &r.getLamp(), 325, 425, 0.75f },            { "reverb footswitch", &r.getFootswitch(), 325, 500, 0.75f },
        { "reverb pre-delay label", &r.getPreDelayLabel(), 406, 261, 0 },
        { "delay time", &d.getTimeKnob(), 245, 325, 0.75f },         { "delay tempo", &d.getTempoKnob(), 245, 325, 0.75f },
        { "delay mix", &d.getMixKnob(), 325, 175, 0.75f },           { "delay feedback", &d.getFeedbackKnob(), 405, 325, 0.75f },
        { "delay sync", &d.getSyncSwitch(), 413, 140, 0.75f },       { "delay pre/post", &d.getPrePostSwitch(), 325, 325, 0.8f },
        { "delay footswitch", &d.getFootswitch(), 325, 500, 0.75f }, { "delay lamp", &d.getLamp(), 325, 425, 0.75f },
        { "tap", &d.getTapButton(), 244, 40, 0 },                    { "ms read-out", &d.getMillisecondReadout(), 406, 40, 0 },
        { "note read-out", &d.getNoteValueReadout(), 406, 40, 0 },   { "caption", &d.getCaption(), 400, 141, 0 },
        { "delay mix label", &d.getMixLabel(), 250, 145, 0 },        { "delay feedback label", &d.getFeedbackLabel(), 406, 261, 0 },
    };
    // Pedal centres along the x axis of a board 1600 wide; all three share the centre height 450.
    const std::pair<PedalComponent*, int> pedals[] { { &s, 267 }, { &d, 800 }, { &r, 1334 } };

    for (const int width : { 1600, 1200, 800 })
    {
        SCOPED_TRACE (width);
        board->setSize (width, width * 9 / 16);
        const double ratio = width / 1600.0;
        for (const auto& [pedal, x] : pedals)
        {
            EXPECT_NEAR (pedal->getBounds().toDouble().getCentreX(), x * ratio, 1.0) << pedal->getName();
            EXPECT_NEAR (pedal->getBounds().toDouble().getCentreY(), 450 * ratio, 1.0) << pedal->getName();
            EXPECT_NEAR (pedal->getWidth(), 650 * ratio, 0.5) << pedal->getName();
        }
        // The ratio comes from the pedal's real width, not the board's: at 1200 the ideal width of
        // 487.5 is rounded to a whole pixel, and the controls are laid out from what the pedal
        // really got.
        for (const auto& p : placements)
            expectPlaced (p, s.getWidth() / 650.0);
        // Neighbours overlap by 117 reference pixels, the reverb on top.
        EXPECT_NEAR (s.getRight() - d.getX(), 117 * ratio, 1.0);
        // Child components with a higher index are drawn in front.
        EXPECT_GT (board->getIndexOfChildComponent (&r), board->getIndexOfChildComponent (&d));
    }

    // Sizes: knobs at 0.75 of their 84-pixel picture frame, the delay's boxes at 98 x 34 reference pixels.
    board->setSize (1600, 900);
    // The knob is measured with its transform, 84 x 0.75 = 63, whereas the boxes below have none
    // and are measured by their plain bounds. The loop ended at width 800, so full size had to be
    // restored first.
    EXPECT_NEAR (s.getDriveKnob().getBoundsInParent().getWidth(), 63, 1);
    EXPECT_EQ (d.getTapButton().getBounds().getWidth(), 98);
    EXPECT_EQ (d.getMillisecondReadout().getBounds().getHeight(), 34);
    EXPECT_EQ (d.getCaption().getBounds().getWidth(), 65);
}

TEST_F (PedalsViewTest, ControlsWriteTheirParametersAndIdleReadsThemBack)
{
    auto& s = board->getScreamer();
    auto& d = delay();
    auto& r = board->getReverb();
    const std::vector<std::pair<FilmStripKnob*, int>> knobs {
        { &s.getDriveKnob(), 21 }, { &s.getToneKnob(), 22 }, { &s.getLevelKnob(), 23 },   { &d.getTimeKnob(), 6 },
        { &d.getTempoKnob(), 7 },  { &d.getFeedbackKnob(), 9 }, { &d.getMixKnob(), 10 }, { &r.getMixKnob(), 13 },
        { &r.getPreDelayKnob(), 14 }, { &r.getTimeKnob(), 15 },
    };
    for (const auto& [knob, index] : knobs)
    {
        SCOPED_TRACE (index);
        // The synchronous notification runs the knob's listeners before setValue returns, so the
        // parameter can be read at once, with no message loop.
        knob->setValue (0.25, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (parameter (index), 0.25f);
        setParameter (index, 0.8f);
        idle();
        // The expected value is the float 0.8f widened to double, so the knob has to hold the
        // parameter's value without snapping it to a coarser step.
        EXPECT_DOUBLE_EQ (knob->getValue(), 0.8f);
        EXPECT_EQ (knob->getMidiLearnData().parameterIndex, index);
        EXPECT_EQ (knob->getFrameCount(), 111);
    }

    // Footswitch, lamp (a second switch for the same status, without MIDI learn), pre/post and sync.
    struct Switch
    {
        FilmStripToggleButton* button;
        int index;
        bool learns;
    };
    const Switch switches[] {
        { &s.getFootswitch(), 17, true },   { &s.getLamp(), 17, false },         { &d.getFootswitch(), 5, true },
        { &d.getLamp(), 5, false },         { &d.getSyncSwitch(), 8, true },     { &d.getPrePostSwitch(), 11, true },
        { &r.getFootswitch(), 12, true },   { &r.getLamp(), 12, false },         { &r.getPrePostSwitch(), 16, true },
    };
    for (const auto& [button, index, learns] : switches)
    {
        SCOPED_TRACE (index);
        // Footswitch and lamp share a parameter, so each row starts from a known off state, and
        // idle() brings the button into line before its first click.
        setParameter (index, 0.0f);
        idle();
        button->triggerClick();
        settle();
        EXPECT_EQ (parameter (index), 1.0f);
        button->triggerClick();
        settle();
        EXPECT_EQ (parameter (index), 0.0f);
        // Exactly one half counts as on.
        setParameter (index, 0.5f);
        idle();
        EXPECT_TRUE (button->getToggleState());
        // A parameter index of -1 means the control offers nothing to MIDI learn.
        EXPECT_EQ (button->getMidiLearnData().parameterIndex, learns ? index : -1);
    }
    EXPECT_EQ (s.getFootswitch().getTitle(), "Overdrive Status");
    EXPECT_EQ (d.getFootswitch().getTitle(), "Delay Status");
    EXPECT_EQ (r.getFootswitch().getTitle(), "Reverb Status");
}

TEST_F (PedalsViewTest, ValueLabelsFollowTheirParametersInTheirUnits)
{
    // A normalised parameter value and the text its label must show, for example 0.5 on the
    // pre-delay as "100 ms". The text has to be kept up to date even though the label is hidden.
    struct Case
    {
        KnobListeningValueLabel* label;
        int parameter;
        float value;
        const char* text;
    };
    auto& s = board->getScreamer();
    auto& r = board->getReverb();
    const Case cases[] {
        { &s.getDriveLabel(), 21, 0.5f, "5.0" },       { &s.getToneLabel(), 22, 0.33f, "3.3" },
        { &s.getLevelLabel(), 23, 1.0f, "10.0" },      { &r.getMixLabel(), 13, 0.25f, "25.0 %" },
        { &r.getPreDelayLabel(), 14, 0.5f, "100 ms" }, { &r.getTimeLabel(), 15, 0.3f, "3.0" },
        { &delay().getMixLabel(), 10, 0.5f, "50.0 %" }, { &delay().getFeedbackLabel(), 9, 0.1f, "10.0 %" },
    };
    for (const auto& c : cases)
    {
        setParameter (c.parameter, c.value);
        idle();
        EXPECT_EQ (c.label->getText(), juce::String (c.text)) << c.parameter;
        EXPECT_FALSE (c.label->isVisible()) << c.parameter; // shown only while its knob is handled
    }
}

TEST_F (PedalsViewTest, NoteValueReadoutShowsAndTakesTheSignatures)
{
    auto& readout = delay().getNoteValueReadout();
    setParameter (8, 1.0f);
    // The range is cut into 21 equal steps, and the step is the whole part of value x 21. 0.5
    // gives 10.5, step 10, "1/4"; 1/21 lies on a boundary and belongs to the upper step, 1. The
    // value 1.0 would give 21, one past the end, and must show the last entry.
    const std::vector<std::pair<float, const char*>> shown {
        { 0.0f, "1/32 T" }, { 0.5f, "1/4" }, { 1.0f, "2 D" }, { 11.5f / 21.0f, "1/4 D" }, { 0.999f, "2 D" }, { 1.0f / 21.0f, "1/32" },
    };
    for (const auto& [value, text] : shown)
    {
        setParameter (7, value);
        idle();
        EXPECT_EQ (readout.getText(), text) << value;
        EXPECT_EQ (readout.getDescription(), text) << value;
    }

    // Every signature typed in lower case selects the middle of its step and is then shown as listed.
    const auto& signatures = QRVVelmoraQJAudioApplication::getDelaySignatures();
    ASSERT_EQ (signatures.size(), 21);
    for (int k = 0; k < 21; ++k)
    {
        type (readout, signatures[k].toLowerCase());
        // The middle of a step is as far as possible from both boundaries, so float rounding
        // cannot show a neighbour. Step 10, for example, is stored as 10.5 / 21 = 0.5.
        EXPECT_NEAR (parameter (7), (k + 0.5) / 21.0, 1e-6) << k;
        idle();
        EXPECT_EQ (readout.getText(), signatures[k]);
    }

    // Text that names no signature restores the shown one and leaves the tempo alone.
    setParameter (7, 0.5f);
    idle();
    // Apart from case the match is exact: even a leading space is refused. No idle() follows the
    // typing, so the read-out has to restore its text during the commit itself.
    for (const char* wrong : { "1/5", "", "1/4 DD", " 1/4" })
    {
        type (readout, wrong);
        EXPECT_EQ (readout.getText(), "1/4") << wrong;
        EXPECT_EQ (parameter (7), 0.5f) << wrong;
    }
}

TEST_F (PedalsViewTest, MillisecondReadoutShowsWholeMillisecondsAndTakesNumbersOnly)
{
    auto& readout = delay().getMillisecondReadout();
    setParameter (8, 0.0f);
    // Milliseconds are 1 + value x 1999, so the range is 1 to 2000. The shown time is cut to whole
    // milliseconds, not rounded: 350.7 reads as 350.
    setParameter (6, 349.7f / 1999.0f); // 350.7 ms
    idle();
    EXPECT_EQ (readout.getText(), "350 ms");
    EXPECT_EQ (readout.getDescription(), "350 ms");

    // Numbers outside the range are limited to its ends, leading blanks and exponents are
    // accepted, and a fraction is kept: 250.5 is stored as 249.5 / 1999.
    const std::vector<std::pair<const char*, float>> valid {
        { "5000", 1.0f }, { "2000", 1.0f }, { "0", 0.0f }, { "-3", 0.0f }, { "1", 0.0f },
        { "350", 349.0f / 1999.0f }, { "  1e3", 999.0f / 1999.0f }, { "250.5", 249.5f / 1999.0f },
    };
    for (const auto& [text, expected] : valid)
    {
        // None of the expected results is 0.5, so an entry that was wrongly refused would be
        // noticed.
        setParameter (6, 0.5f);
        type (readout, text);
        EXPECT_NEAR (parameter (6), expected, 1e-6) << text;
    }

    // A typed whole time is shown as typed, including those the normalised parameter cannot hold exactly.
    for (const char* typed : { "2", "126", "501", "1001", "1999", "2000" })
    {
        // A typed 2 is stored as the float nearest 1 / 1999. Converting back may land just under
        // 2, and plain truncation would then show 1 ms.
        type (readout, typed);
        idle();
        EXPECT_EQ (readout.getText(), juce::String (typed) + " ms");
    }

    setParameter (6, 349.7f / 1999.0f);
    idle();
    // Anything after the number is refused, even one blank, and so are values that are not finite.
    // The parameter must keep its fraction: committing the restored "350 ms" as 350 would move it
    // by 0.7 ms, well outside the tolerance.
    for (const char* invalid : { "351 ms", "", "abc", "350 ", "12abc", "nan", "1e999" })
    {
        type (readout, invalid);
        EXPECT_EQ (readout.getText(), "350 ms") << invalid;
        EXPECT_NEAR (parameter (6), 349.7f / 1999.0f, 1e-7) << invalid;
    }
}

TEST_F (PedalsViewTest, ReadoutsAreNotRewrittenWhileEdited)
{
    setParameter (8, 0.0f);
    setParameter (6, 0.0f);
    idle();
    auto& ms = delay().getMillisecondReadout();
    ms.showEditor();
    ASSERT_TRUE (ms.isBeingEdited());
    ms.getCurrentTextEditor()->setText ("12", false);
    setParameter (6, 1.0f);
    idle();
    EXPECT_EQ (ms.getCurrentTextEditor()->getText(), "12");
    // While the editor is open the label's own text is still the last committed one, so the two
    // are checked separately.
    EXPECT_EQ (ms.getText(), "1 ms");
    ms.hideEditor (false);
    // Committing the edit wins over the value set meanwhile: 12 ms is stored as 11 / 1999.
    EXPECT_NEAR (parameter (6), 11.0f / 1999.0f, 1e-7);
    idle();
    EXPECT_EQ (ms.getText(), "12 ms");

    setParameter (8, 1.0f);
    setParameter (7, 0.0f);
    idle();
    auto& note = delay().getNoteValueReadout();
    note.showEditor();
    setParameter (7, 1.0f);
    idle();
    EXPECT_EQ (note.getText(), "1/32 T");
    // This edit is discarded, so the next idle pass catches up with the value that arrived during
    // it.
    note.hideEditor (true);
    idle();
    EXPECT_EQ (note.getText(), "2 D");
}

TEST_F (PedalsViewTest, ThreeTapsSetTheDelayTimeAndAPauseStartsAgain)
{
    auto& tap = delay().getTapButton();
    setParameter (8, 0.0f);
    // The tap button is enabled by the idle pass that sees sync switched off.
    idle();
    const auto tapAt = [&] (long long advance) {
        // The clock moves before the click is delivered, because the tap handler reads the time
        // when it runs inside settle().
        fakeNow += advance;
        tap.triggerClick();
        settle();
    };

    setParameter (6, 0.9f);
    tapAt (0);
    tapAt (500);
    EXPECT_EQ (parameter (6), 0.9f); // two taps give no interval yet
    tapAt (500);
    EXPECT_NEAR (parameter (6), (500.0f - 1.0f) / 1999.0f, 1e-6);

    // A pause beyond 3 s: the old taps drop out one by one, the third new tap sets the time again.
    setParameter (6, 0.9f);
    // One millisecond over the pause limit. At the next tap the latest three still include one
    // from before the pause, so the time stays as it was until a third new tap.
    tapAt (3001);
    tapAt (400);
    EXPECT_EQ (parameter (6), 0.9f);
    tapAt (400);
    EXPECT_NEAR (parameter (6), (400.0f - 1.0f) / 1999.0f, 1e-6);

    // Intervals beyond the longest delay time give the top of the range.
    tapAt (2500);
    // 2500 ms is under the 3 second pause, so these still count as intervals, but it exceeds the
    // 2000 ms maximum and is limited to 1.0.
    tapAt (2500);
    EXPECT_EQ (parameter (6), 1.0f);

    const auto& learn = tap.getMidiLearnData();
    EXPECT_EQ (learn.parameterIndex, 6);
    // MIDI learn treats the button as a tap control for the delay time, with its limits given in
    // milliseconds rather than normalised.
    EXPECT_TRUE (learn.tap);
    EXPECT_EQ (learn.minValue, 1.0f);
    EXPECT_EQ (learn.maxValue, 2000.0f);
}

TEST_F (PedalsViewTest, TempoSyncSwapsTheTimeControlsAndDisablesTap)
{
    auto& d = delay();
    struct State
    {
        float sync;
        bool synced;
    };
    // Going off, on and off again checks the swap in both directions; 0.7 and 0.3 show that values
    // between the ends are taken as on or off. The paired controls share one place, so exactly one
    // of each pair may be visible.
    for (const auto& [sync, synced] : { State { 0.0f, false }, State { 0.7f, true }, State { 0.3f, false } })
    {
        SCOPED_TRACE (sync);
        setParameter (8, sync);
        idle();
        EXPECT_EQ (d.getTimeKnob().isVisible(), ! synced);
        EXPECT_EQ (d.getMillisecondReadout().isVisible(), ! synced);
        EXPECT_EQ (d.getTempoKnob().isVisible(), synced);
        EXPECT_EQ (d.getNoteValueReadout().isVisible(), synced);
        EXPECT_EQ (d.getTapButton().isEnabled(), ! synced);
        EXPECT_EQ (d.getSyncSwitch().getToggleState(), synced);
    }

    // Synced, taps are ignored.
    setParameter (8, 1.0f);
    idle();
    setParameter (6, 0.9f);
    // Four taps at 500 ms would be enough to set the time if sync were off, so an unchanged 0.9
    // shows that they had no effect.
    for (int i = 0; i < 4; ++i)
    {
        fakeNow += 500;
        d.getTapButton().triggerClick();
        settle();
    }
    EXPECT_EQ (parameter (6), 0.9f);
}
