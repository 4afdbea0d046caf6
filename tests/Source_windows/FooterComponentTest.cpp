/*
 * Checks the editor's footer strip against a real processor: text mappers and meter law, layout,
 * module buttons, cabinet lock, tuner, knobs, pop-up dimming and label widths. State flows both
 * ways: clicks and knob moves must reach parameters, metadata and session values, while changes
 * made on the processor reach the footer in an idle pass. The window is never put on screen, so
 * the tests pump messages and force idle passes themselves before reading a result that depends on
 * them.
 */
#include "ProcessorWindowFixture.h"
#include "QRVVelmoraQJAudioApplication.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "TestHome.h"
#include "graphics/FooterComponent.h"

#include <corvane_core/text/JuceStringConversion.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using Editor = QRVVelmoraQJAudioApplicationEditor;

namespace
{
// Adds an editor to the base fixture's processor. The base SetUp must run first because the editor
// is built on that processor, and the editor must be gone before the base TearDown releases it.
class FooterTest : public ProcessorWindowFixture
{
protected:
    void SetUp() override
    {
        ProcessorWindowFixture::SetUp();
        editor = std::make_unique<Editor> (*processor);
    }
    void TearDown() override
    {
        editor.reset();
        ProcessorWindowFixture::TearDown();
    }
    void click (juce::Button& b)
    {
        // triggerClick only posts a message, so the button's handler has not run when it returns.
        // The short dispatch loop delivers it, and the idle pass then brings the display up to
        // date with what the click changed.
        b.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        idle();
    }
    /** One idle pass of the editor and of the footer (the window is not on screen, so it is forced). */
    void idle()
    {
        editor->idle (true);
        editor->getFooter().idle (true);
    }

    std::unique_ptr<Editor> editor;
};
} // namespace

// Expected texts follow straight lines over 0..1. Gate is 92v - 92, so 0.25 gives -69.0 dB, except
// that 0 reads OFF; input is 24v - 12; output is 48v - 24, so 0.75 gives 12.0 dB.
TEST (FooterMappers, TextsAndMeterLaw)
{
    // The mappers are kept as named locals because the table below holds pointers to them.
    const auto gate = FooterComponent::gateMapper();
    const auto input = FooterComponent::inputMapper();
    const auto output = FooterComponent::outputMapper();
    const std::vector<std::tuple<const Corvane::ParameterTextToValueMapper*, float, const char*>> cases {
        { &gate, 0.0f, "OFF" },      { &gate, 0.5f, "-46.0 dB" },  { &gate, 0.25f, "-69.0 dB" },
        { &input, 0.0f, "-12.0 dB" }, { &input, 1.0f, "12.0 dB" }, { &output, 0.0f, "-24.0 dB" },
        { &output, 1.0f, "24.0 dB" }, { &output, 0.75f, "12.0 dB" },
    };
    for (const auto& [mapper, value, text] : cases)
        EXPECT_STREQ (mapper->getFullTextValueFor (value).getCharPointer(), text) << value;

    // 9v / (8v + 1) of min (peak, 1); nothing below zero or for NaN.
    const std::vector<std::pair<float, float>> levels { { 0.0f, 0.0f }, { 0.1f, 0.5f },  { 0.5f, 0.9f },
                                                        { 1.0f, 1.0f }, { 2.0f, 1.0f }, { -0.3f, 0.0f },
                                                        { std::nanf (""), 0.0f } };
    // For a peak of 0.1 the law gives 0.9 / 1.8 = 0.5, and 2.0 is first limited to 1, giving 9 / 9
    // = 1. A NaN result would fail as well, since no comparison with NaN holds.
    for (const auto& [peak, shown] : levels)
        EXPECT_NEAR (FooterComponent::meterLevel (peak), shown, 1e-6f) << peak;
}

TEST_F (FooterTest, CaptionsAndPlaces)
{
    auto& f = editor->getFooter();
    const char* texts[] { "INPUT", "GATE", "TUNER", "STOMP BOXES", "AMPLIFIER", "CABINET", "MIDI", "OUTPUT" };
    // The expected positions belong to this size: captions are centred 20 pixels above the bottom
    // edge, 900 - 20 = 880.
    editor->setSize (1600, 900);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (f.getCaption (i).getText(), texts[i]);
        EXPECT_EQ (f.getCaption (i).getBounds().getCentreY(), 880);
    }
    EXPECT_EQ (f.getMeter (0).getBounds(), juce::Rectangle<int> (36, 774, 8, 112));
    EXPECT_EQ (f.getAmpButton().getTitle(), "Amplifier View");
    EXPECT_EQ (f.getCabinetLock().getTitle(), "Cabinet Lock Button");
}

// A click on the button of a hidden module only shows its page; a click while that page is showing
// toggles the module's status, parameter 19 for the amplifier.
TEST_F (FooterTest, ModuleButtonsSwitchTheViewThenTheModule)
{
    auto& f = editor->getFooter();
    editor->setActiveView (Editor::View::Stomps);
    const float before = host (19);
    click (f.getAmpButton());
    EXPECT_EQ (editor->getActiveView(), Editor::View::Amp);
    EXPECT_EQ (host (19), before);
    EXPECT_TRUE (f.getAmpButton().getToggleState());

    // Switched on explicitly so the next click has a known state to toggle from. The button's
    // opacity then follows the status: 0.4 when off, 1 when on.
    processor->getParameters()[19]->setValueNotifyingHost (1.0f);
    click (f.getAmpButton());
    EXPECT_EQ (host (19), 0.0f);
    EXPECT_FLOAT_EQ (f.getAmpButton().getAlpha(), 0.4f);
    click (f.getAmpButton());
    EXPECT_EQ (host (19), 1.0f);
    EXPECT_FLOAT_EQ (f.getAmpButton().getAlpha(), 1.0f);

    click (f.getCabButton());
    EXPECT_EQ (editor->getActiveView(), Editor::View::Cab);
    click (f.getStompsButton());
    EXPECT_EQ (editor->getActiveView(), Editor::View::Stomps);
    EXPECT_STREQ (processor->getSessionMetadataValue (M::Session::ActiveView).stringValue().getCharPointer(), "Stomps");
}

TEST_F (FooterTest, LockedCabinetFollowsTheAmplifierModel)
{
    auto& f = editor->getFooter();
    // Six cabinets share the 0..1 range, so 0.25 * 6 = 1.5 picks the second and 1.0 stays on the
    // sixth. The list ends at 0.0, leaving "Cab 1" for the unlocking check further down.
    const std::vector<std::pair<float, const char*>> cases { { 0.25f, "Cab 2" }, { 1.0f, "Cab 6" }, { 0.0f, "Cab 1" } };
    processor->setMetadataValue (M::AmpCabinetLocked, Variant (true));
    for (const auto& [model, cabinet] : cases)
    {
        // Leaving the amplifier page first makes the coming click a page change; otherwise it
        // would toggle the amplifier's status.
        editor->setActiveView (Editor::View::Stomps);
        processor->getParameters()[20]->setValueNotifyingHost (model);
        click (f.getAmpButton());
        EXPECT_STREQ (processor->getMetadataValue (M::Cab1InternalCabinetModel).stringValue().getCharPointer(), cabinet);
        EXPECT_STREQ (processor->getMetadataValue (M::Cab2InternalCabinetModel).stringValue().getCharPointer(), cabinet);
    }

    // Unlocking writes false and leaves the cabinets; locking again updates them at once.
    EXPECT_TRUE (f.getCabinetLock().getToggleState());
    // 0.5 stands for "Cab 4", but no idle pass runs between this change and the unlocking click,
    // and "Cab 1" must survive. Locking again is what brings "Cab 4" in.
    processor->getParameters()[20]->setValueNotifyingHost (0.5f);
    click (f.getCabinetLock());
    EXPECT_TRUE (processor->getMetadataValue (M::AmpCabinetLocked) == Variant (false));
    EXPECT_STREQ (processor->getMetadataValue (M::Cab1InternalCabinetModel).stringValue().getCharPointer(), "Cab 1");
    click (f.getCabinetLock());
    EXPECT_STREQ (processor->getMetadataValue (M::Cab1InternalCabinetModel).stringValue().getCharPointer(), "Cab 4");
}

TEST_F (FooterTest, TunerRunsOnlyWhileADisplayShowsAndMutesOnlyWhenAsked)
{
    auto& f = editor->getFooter();
    auto& tuner = processor->getTuner();
    // Turned on by hand with no tuner display showing, so the idle pass has to turn it off again.
    tuner.setParameterValue (0, 1.0f);
    idle();
    EXPECT_LT (tuner.getParameterValue (0), 0.5f);

    processor->setSessionMetadataValue (M::Session::TunerMiniVisibility, Variant (true));
    idle();
    idle();
    EXPECT_TRUE (f.getMiniTuner().isVisible());
    EXPECT_GE (tuner.getParameterValue (0), 0.5f);

    processor->setSessionMetadataValue (M::Session::TunerMute, Variant (true));
    // The first call opens the large tuner, which hides the mini one although its session flag is
    // still set. The second closes it, and the mute must end then even though TunerMute stays
    // true.
    editor->changeTunerVisibility();
    idle();
    EXPECT_FALSE (f.getMiniTuner().isVisible());
    EXPECT_GE (tuner.getParameterValue (1), 0.5f);
    editor->changeTunerVisibility();
    idle();
    EXPECT_LT (tuner.getParameterValue (1), 0.5f);
}

TEST_F (FooterTest, InputKnobWritesTheSessionAndOthersFollowTheirParameters)
{
    auto& f = editor->getFooter();
    // Synchronous notification runs the knob's listeners inside setValue, so the session value can
    // be read at once. The gate and output checks go the other way, from parameter to knob, and
    // need the idle pass.
    f.getInputKnob().setValue (0.25, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (processor->getSessionMetadataValue (M::Session::InputLevel).numericValue<double>(), 0.25);
    processor->getParameters()[3]->setValueNotifyingHost (0.6f);
    processor->getParameters()[71]->setValueNotifyingHost (0.3f);
    idle();
    EXPECT_FLOAT_EQ (static_cast<float> (f.getGateKnob().getValue()), 0.6f);
    EXPECT_FLOAT_EQ (static_cast<float> (f.getOutputKnob().getValue()), 0.3f);
}

// A pop-up dims everything of the window behind it: the amplifier and cabinet pages with all their parts
// (the corner caps too), the header and the footer's own controls; nothing stays as bright as before.
TEST_F (FooterTest, APopUpDimsEverythingBehindIt)
{
    auto& f = editor->getFooter();
    editor->setSize (1200, 675);
    for (const int view : { Editor::View::Amp, Editor::View::Cab })
    {
        // The amplifier round does not click: it relies on the editor opening on that page, and
        // the assertion below confirms that the cabinet page is not up.
        if (view == Editor::View::Cab)
            click (f.getCabButton()); // the first click on a module button shows its page
        ASSERT_EQ (editor->getCabView().isVisible(), view == Editor::View::Cab);
        idle();
        settle (50);
        const auto before = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        f.getTunerPopup().setVisible (true);
        idle();
        settle (50);
        const auto after = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Both exclusion areas are converted from footer to editor coordinates, which are those of
        // the snapshots at scale 1.
        const auto popup = editor->getLocalArea (&f, f.getTunerPopup().getBounds());
        // The tuner button lights up as the tuner opens: it is the one part allowed to change.
        const auto button = editor->getLocalArea (&f, f.getTunerButton().getBoundsInParent()).expanded (2);

        int bright = 0;
        juce::Point<int> first;
        // Every second pixel in both directions is enough to find an undimmed part: 600 x 338
        // samples at this size.
        for (int y = 0; y < after.getHeight(); y += 2)
            for (int x = 0; x < after.getWidth(); x += 2)
            {
                if (popup.contains (x, y) || button.contains (x, y))
                    continue;
                const auto was = before.getPixelAt (x, y);
                const auto now = after.getPixelAt (x, y);
                // The dimmer is half-transparent black: every channel at most about half of what it was.
                const int limit = was.getRed() / 2 + was.getGreen() / 2 + was.getBlue() / 2 + 12;
                // White gives a limit of 3 * 127 + 12 = 393 against an undimmed sum of 765. The
                // allowance of 12 absorbs rounding, so a pixel left unchanged counts only if its
                // channels add up to more than about 24.
                if (now.getRed() + now.getGreen() + now.getBlue() > limit)
                    if (bright++ == 0)
                        first = { x, y };
            }
        EXPECT_EQ (bright, 0) << "view " << view << ": pixels as bright as before, the first at " << first.toString();
        // Closed again so that the next page's first snapshot is taken undimmed.
        f.getTunerPopup().setVisible (false);
        idle();
    }
}

// The value labels of the input, gate and output knobs hold their longest texts whole, shown and typed.
TEST_F (FooterTest, ValueLabelsHoldTheirLongestTextsWhole)
{
    auto& f = editor->getFooter();
    editor->setSize (1200, 675);
    // The gate is tried at 0.01 because 0 would show the short OFF; 92 * 0.01 - 92 = -91.08 gives
    // the wide "-91.1 dB".
    const std::tuple<juce::Slider*, juce::Label*, double, const char*> cases[] = {
        { &f.getInputKnob(), &f.getInputLabel(), 0.0, "-12.0 dB" },
        { &f.getInputKnob(), &f.getInputLabel(), 0.25, "-6.0 dB" },
        { &f.getOutputKnob(), &f.getOutputLabel(), 0.0, "-24.0 dB" },
        { &f.getGateKnob(), &f.getGateLabel(), 0.01, "-91.1 dB" },
    };
    for (const auto& [knob, label, value, text] : cases)
    {
        knob->setValue (value, juce::sendNotificationSync);
        ASSERT_EQ (label->getText(), text);
        const int room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
        EXPECT_LE (label->getFont().getStringWidthFloat (label->getText()), static_cast<float> (room)) << text;

        label->setVisible (true);
        // The text field exists only while the label is being edited, and it has its own border
        // and indent, so a text that fits the label may still not fit here.
        label->showEditor();
        auto* field = label->getCurrentTextEditor();
        ASSERT_NE (field, nullptr) << text;
        // The text area: the field less its border, its left indent and the caret's room on the right.
        const int typingRoom = field->getWidth() - field->getBorder().getLeftAndRight() - field->getLeftIndent() - 2;
        EXPECT_LE (field->getFont().getStringWidthFloat (field->getText()), static_cast<float> (typingRoom))
            << text << " typed as " << field->getText();
        // Passing true discards the field's contents, so closing it does not feed a typed value
        // back to the knob.
        label->hideEditor (true);
        label->setVisible (false);
    }
}
