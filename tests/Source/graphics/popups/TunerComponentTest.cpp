// The tuner panels: note names, the spoken reading, the reference field, the mute switch and knob, and a
// played tone read back from the panel.
#include "PopupTestSupport.h"
#include "modules/corvane_gui_basics/WidgetTestSupport.h"

#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"
#include "graphics/popups/TunerNoteLabel.h"
#include "graphics/popups/TunerReadout.h"

#include <cmath>

using namespace PopupTesting;
using Session = ApplicationMetadata::Session;

namespace
{
// Reads the stored session value, so tests can tell what was saved from what a field happens to
// display.
class TunerPanel : public PopupFixture
{
protected:
    double sessionFrequency() { return app().getSessionMetadataValue (Session::TunerFrequency).numericValue<double>(); }
};
} // namespace

// A plain TEST without the fixture: these are static functions that need no processor or panel.
TEST (TunerReadout, NoteNamesSpokenReadingAndFrequencyText)
{
    // Index 0 is A and each step is a semitone, so C is 3 and G# is 11.
    const char* names[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (TunerReadout::getNoteName (i), names[i]);
    // Indices outside 0 to 11 give "Error" and are not wrapped into the octave: 12 does not become
    // A again.
    for (int bad : { 12, 87, -1 })
        EXPECT_EQ (TunerReadout::getNoteName (bad), "Error") << bad;

    struct Spoken
    {
        double position;
        const char* text;
    };
    // The position runs from 0 to 1 across 100 cents with the exact pitch at 0.5. So 0.47 is (0.47
    // - 0.5) * 100 = -3, read as 3 cents flat, while up to 2 cents either way counts as in tune.
    const Spoken spoken[] = {
        { 0.5, "In tune" },       { 0.52, "In tune" },       { 0.48, "In tune" },
        { 0.53, "3 cents sharp" }, { 0.525, "3 cents sharp" }, // 2.5 rounds away from zero
        { 0.47, "3 cents flat" },  { 0.0, "50 cents flat" },   { 1.0, "50 cents sharp" },
    };
    for (const auto& s : spoken)
        EXPECT_EQ (TunerReadout::getAccessibleDescription (s.position), s.text) << s.position;

    // Trailing zeros and a bare decimal point are dropped, three decimals survive, and 599.99999
    // rounds up to 600.
    const std::pair<double, const char*> frequencies[] = { { 440.0, "440" }, { 442.5, "442.5" }, { 200.0, "200" },
                                                           { 433.125, "433.125" }, { 599.99999, "600" } };
    for (const auto& f : frequencies)
        EXPECT_EQ (TunerReadout::formatFrequency (f.first), f.second) << f.first;
}

TEST_F (TunerPanel, ReferenceFieldStoresClampedNumbersAndIgnoresOtherText)
{
    TunerComponent panel (app());
    auto& field = panel.getReferenceField();
    EXPECT_EQ (field.getText(), "440");

    struct Case
    {
        const char* typed;
        double stored;    // session value afterwards
        const char* shownAtOnce;
    };
    // The order matters, because rejected text must leave the value of the row before it. Numbers
    // are clamped to 200 to 600, so 1000 stores 600 and 150 stores 200. The last three rows,
    // including "440 " with its trailing space, are refused and keep 442.5.
    const Case cases[] = {
        { "1000", 600.0, "600" }, { "150", 200.0, "200" },   { "442.5", 442.5, "442" },
        { "abc", 442.5, "442" },  { "440 ", 442.5, "442" },  { "", 442.5, "442" },
    };
    for (const auto& c : cases)
    {
        field.setText (c.typed);
        panel.applyReferenceText();
        EXPECT_DOUBLE_EQ (sessionFrequency(), c.stored) << c.typed;
        EXPECT_EQ (field.getText(), c.shownAtOnce) << c.typed;
    }
    // Right after entry the field shows 442 although 442.5 is stored; an idle pass rewrites it
    // from the session with its decimals.
    panel.onIdle();
    EXPECT_EQ (field.getText(), "442.5");
    EXPECT_FLOAT_EQ (app().getTuner().getCalibrationFrequency(), 442.5f);
}

TEST_F (TunerPanel, MuteSwitchAndKnobFollowTheSessionValues)
{
    TunerComponent panel (app());
    EXPECT_EQ (panel.getName(), "TunerView");
    EXPECT_EQ (panel.getMuteSwitch().getTitle(), "Mute Audio Output");
    EXPECT_EQ (panel.getSensitivityKnob().getTitle(), "Tuner Sensitivity");

    // The session value wins over the tuner's own mute parameter.
    app().getTuner().setParameterValue (Corvane::GuitarTuner::muteParameter, 0.0f);
    // Set to the opposite of the tuner's own parameter, so the switch can only end up on if the
    // panel reads the session.
    app().setSessionMetadataValue (Session::TunerMute, Corvane::Variant (true));
    app().setSessionMetadataValue (Session::TunerSensitivity, Corvane::Variant (0.8));
    panel.onIdle();
    EXPECT_TRUE (panel.getMuteSwitch().getToggleState());
    EXPECT_DOUBLE_EQ (panel.getSensitivityKnob().getValue(), 0.8);

    // A click on the switch and a knob move write the session values.
    panel.getMuteSwitch().setToggleState (false, juce::dontSendNotification);
    // Called directly after a silent toggle, so the handler must take the new state from the
    // button.
    panel.buttonClicked (&panel.getMuteSwitch());
    EXPECT_TRUE (app().getSessionMetadataValue (Session::TunerMute) == Corvane::Variant (false));
    // Synchronous notification runs the listeners before setValue returns, so the session can be
    // read on the next line without the message loop.
    panel.getSensitivityKnob().setValue (0.25, juce::sendNotificationSync);
    EXPECT_TRUE (app().getSessionMetadataValue (Session::TunerSensitivity) == Corvane::Variant (0.25));
    // The knob's 0 to 1 is displayed as 50 to 150 percent: 50 + 0.25 * 100 = 75.
    EXPECT_EQ (panel.getSensitivityValue().getText(), "75 %"); // 50..150 %
}

TEST_F (TunerPanel, PlayedToneIsReadAsNoteAndCents)
{
    TunerComponent panel (app());
    TunerMiniComponent mini (app());
    EXPECT_EQ (mini.getName(), "TunerMiniView");
    // Both start as true, so the checks pass only if the mini view really reports false.
    bool clicks = true, childClicks = true;
    mini.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    app().getTuner().setParameterValue (Corvane::GuitarTuner::statusParameter, 1.0f);

    struct Tone
    {
        double hertz;
        const char* note;
        const char* spoken;
    };
    // Cents are applied as powers of 2 to the n/1200. The first tone is 110 Hz raised 10 cents,
    // about 110.64 Hz. The second goes from D up a semitone to about 155.56 Hz, then down 12 cents
    // to about 154.49 Hz. The third is the open low E at a 440 Hz reference.
    const Tone tones[] = {
        { 110.0 * std::pow (2.0, 10.0 / 1200.0), "A", "10 cents sharp" },
        { 146.832 * std::pow (2.0, 1.0 / 12.0) * std::pow (2.0, -12.0 / 1200.0), "D#", "12 cents flat" },
        { 82.4069, "E", "In tune" },
    };
    for (const auto& t : tones)
    {
        // 400 blocks of 256 samples at 48 kHz are about 2.1 seconds of sound, which also lets the
        // reading move on from the previous tone.
        playTone (t.hertz, 400);
        for (int i = 0; i < 300; ++i) // the displayed position settles over idle passes
        {
            panel.onIdle();
            mini.onIdle();
        }
        EXPECT_EQ (panel.getNoteDisplay().getText(), t.note) << t.hertz;
        EXPECT_EQ (mini.getNoteDisplay().getText(), t.note) << t.hertz;
        EXPECT_EQ (panel.getNoteDisplay().getDescription(), t.spoken) << t.hertz;
    }
}

TEST_F (TunerPanel, NoNoteIsShownWithoutAPitch)
{
    TunerComponent panel (app());
    TunerMiniComponent mini (app());
    app().getTuner().setParameterValue (Corvane::GuitarTuner::statusParameter, 1.0f);
    // Both views are stepped together so that they have seen the same number of idle passes when
    // compared.
    auto settle = [&] {
        for (int i = 0; i < 30; ++i)
        {
            panel.onIdle();
            mini.onIdle();
        }
    };
    // Having no pitch must show in three places: empty text, a spoken description that says so,
    // and a meter without a reading.
    auto expectNoNote = [&] (const char* when) {
        EXPECT_EQ (panel.getNoteDisplay().getText(), "") << when;
        EXPECT_EQ (mini.getNoteDisplay().getText(), "") << when;
        EXPECT_EQ (panel.getNoteDisplay().getDescription(), TunerReadout::getNoNoteDescription()) << when;
        EXPECT_FALSE (panel.getMeter().isReadingShown()) << when;
        EXPECT_FALSE (mini.getMeter().isReadingShown()) << when;
    };

    // Idle passes alone, with nothing played yet, must not produce a note.
    settle();
    expectNoNote ("before any analysis");

    // Played, then silent (a muted input), then only a faint hum far below any played string.
    const std::pair<double, const char*> steps[] = { { 0.5, "played" }, { 0.0, "silence" }, { 0.0003, "faint" } };
    // The audible step comes first so that silence has a displayed note to clear; the faint step
    // then checks that a very quiet tone of the same pitch does not bring it back.
    for (const auto& [amplitude, when] : steps)
    {
        playTone (110.0, 400, amplitude);
        settle();
        if (amplitude < 0.001)
            expectNoNote (when);
        else
        {
            EXPECT_EQ (panel.getNoteDisplay().getText(), "A") << when;
            EXPECT_EQ (mini.getNoteDisplay().getText(), "A") << when;
            EXPECT_TRUE (panel.getMeter().isReadingShown()) << when;
            EXPECT_TRUE (mini.getMeter().isReadingShown()) << when;
        }
    }
}

TEST_F (TunerPanel, SharpSignIsDrawnBesideTheLetter)
{
    TunerNoteLabel label ("note");
    label.setFont (juce::Font (DravelLookAndFeel::Fonts::getLCDFont()).withHeight (40.0f));
    // White on black gives the strongest contrast for inkPixels, which counts a pixel when its
    // summed channel difference exceeds 120.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setSize (160, 104);
    auto ink = [&] (const char* text) {
        label.setText (text, juce::dontSendNotification);
        return inkPixels (label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f), juce::Colours::black);
    };
    const int letter = ink ("A");
    const int sharp = ink ("A#");
    EXPECT_GT (letter, 100);
    EXPECT_GT (sharp, letter + 100); // the '#' adds visible ink of its own
}

// The closed panel holds none of its pictures' pixels; opened again it paints exactly as before.
TEST_F (TunerPanel, ClosedPanelLetsGoOfItsPicturesAndPaintsTheSameWhenOpenedAgain)
{
    TunerComponent panel (app());
    // Multiplying before dividing keeps the integer arithmetic from turning 3/4 into 0. The
    // reduced size makes the panel paint its pictures scaled.
    panel.setSize (panel.getWidth() * 3 / 4, panel.getHeight() * 3 / 4);
    panel.setVisible (true);
    const auto before = Corvane::Testing::paintOf (panel);
    EXPECT_TRUE (panel.getSensitivityKnob().holdsStripPixels());

    panel.setVisible (false);
    // Checked before any messages are pumped, so the pixels must be released by the hiding itself.
    EXPECT_FALSE (panel.getSensitivityKnob().holdsStripPixels());
    // Lets queued work run while the panel is closed, before it is opened again.
    Corvane::Testing::pumpMessages();

    panel.setVisible (true);
    const auto after = Corvane::Testing::paintOf (panel);
    // Fatal on a mismatch, because the loop below uses one image's size to read pixels from both.
    ASSERT_EQ (after.getBounds(), before.getBounds());
    int differing = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            differing += after.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
