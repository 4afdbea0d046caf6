// Input-level calibration: the level that brings the loudest peak to the pickup's target, its texts and
// the way the panel follows new peaks and pickup changes.
#include "PopupTestSupport.h"

#include "graphics/popups/InputLevelListenerComponent.h"

using namespace PopupTesting;
using Panel = InputLevelListenerComponent;
using Session = ApplicationMetadata::Session;

namespace
{
class InputLevelPanel : public PopupFixture
{
protected:
    float sessionLevel() { return app().getSessionMetadataValue (Session::InputLevel).numericValue<float>(); }
};
} // namespace

TEST_F (InputLevelPanel, CalibrationFormulaAndClamps)
{
    struct Case
    {
        int pickup;
        float peak;
        float level;
    };
    // g = 20 log10 (k / p) - 6 dB, clamped to +-12 dB, mapped onto 0..1.
    const Case cases[] = {
        { Panel::mediumOutput, 0.25f, 0.7517f }, // g = 6.04
        { Panel::highOutput, 1.0f, 0.5009f },    // g = 0.02
        { Panel::lowOutput, 0.01f, 1.0f },       // g = 27.98
        { Panel::lowOutput, 4.0f, 0.0f },        // g = -24.06
        { 7, 0.5f, 0.5009f },                    // an unknown pickup counts as medium
    };
    for (const auto& c : cases)
        EXPECT_NEAR (Panel::calibratedLevel (c.peak, Panel::getPickupFactor (c.pickup)), c.level, 1.0e-4f)
            << c.pickup << " " << c.peak;
}

TEST_F (InputLevelPanel, TextsPickupsAndChildren)
{
    Panel panel (app());
    EXPECT_EQ (panel.getName(), "InputLevelListenerView");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 798, 360));
    auto& box = panel.getPickupSelector();
    ASSERT_EQ (box.getNumItems(), 3);
    const char* items[] = { "Low Output", "Medium Output", "High Output" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (box.getItemText (i), items[i]);
        EXPECT_EQ (box.getItemId (i), i + 1);
    }
    EXPECT_EQ (box.getSelectedId(), Panel::mediumOutput);
    EXPECT_EQ (panel.getInstructions().getText(),
               "1. Select your pickup type\n\n2. Set your guitar volume potentiometer to max\n\n"
               "3. Adjust your soundcard input level to peak around -6dB\n\n"
               "4. Play a few chords (5-10 seconds), the software will automatically adjust the Input Level for best "
               "performances");
    EXPECT_FALSE (panel.getLevelKnob().isEnabled());
    EXPECT_EQ (panel.getCloseButton().getTitle(), "Close window");
    // Session default 0.5 reads 0 dB.
    panel.onIdle();
    EXPECT_EQ (panel.getLevelLabel().getText(), "0.0 dB");
}

TEST_F (InputLevelPanel, LoudestPeakSetsTheLevelTheLabelAndTheInputGain)
{
    juce::Component footer;
    footer.setSize (1000, 500);
    Panel panel (app());
    panel.setVisible (false);
    app().getInputPeakHolder().set (0.9f);
    footer.addChildComponent (panel); // being added clears the held peak
    EXPECT_EQ (app().getInputPeakHolder().get(), 0.0f);
    panel.setVisible (true);

    // No signal: nothing written.
    panel.onIdle();
    EXPECT_FLOAT_EQ (sessionLevel(), 0.5f);

    app().getInputPeakHolder().set (0.25f);
    panel.onIdle();
    EXPECT_NEAR (sessionLevel(), 0.7517f, 1.0e-4f);
    EXPECT_NEAR (app().getInputGain(), 4.009f, 1.0e-3f);
    EXPECT_EQ (panel.getLevelLabel().getText(), "0.0 dB"); // the label follows at the next pass
    panel.onIdle();
    EXPECT_EQ (panel.getLevelLabel().getText(), "6.0 dB");
    EXPECT_NEAR (panel.getLevelKnob().getValue(), 0.7517, 1.0e-4);

    // Softer playing changes nothing; a louder chord lowers the level.
    const float calibrated = sessionLevel();
    app().getInputPeakHolder().set (0.1f);
    panel.onIdle();
    EXPECT_EQ (sessionLevel(), calibrated);
    app().getInputPeakHolder().set (0.5f);
    panel.onIdle();
    EXPECT_LT (sessionLevel(), calibrated);

    // Another pickup clears the peak; the level waits for new sound, then follows the new factor.
    const float before = sessionLevel();
    panel.getPickupSelector().setSelectedId (Panel::highOutput, juce::sendNotificationSync);
    EXPECT_EQ (panel.getPickupType(), Panel::highOutput);
    EXPECT_EQ (app().getInputPeakHolder().get(), 0.0f);
    panel.onIdle();
    EXPECT_EQ (sessionLevel(), before);
    app().getInputPeakHolder().set (1.0f);
    panel.onIdle();
    EXPECT_NEAR (sessionLevel(), 0.5009f, 1.0e-4f);

    // A hidden panel does not calibrate.
    panel.setVisible (false);
    app().getInputPeakHolder().set (2.0f);
    panel.onIdle();
    EXPECT_NEAR (sessionLevel(), 0.5009f, 1.0e-4f);
}

TEST_F (InputLevelPanel, MeterShowsTheFirstInputScaledAndCompressed)
{
    Panel panel (app());
    app().getInputMeterLeft().setMemory (1.5f); // v = 0.5 -> 9 v / (8 v + 1) = 0.9
    panel.onIdle();
    EXPECT_NEAR (panel.getMeter().getLastValue(), 0.9f, 1.0e-6f);
    app().getInputMeterLeft().setMemory (30.0f); // limited to 1
    panel.onIdle();
    EXPECT_NEAR (panel.getMeter().getLastValue(), 1.0f, 1.0e-6f);
}
