// Pictures of every pop-up as the player sees it, written to <build>/snapshots/popup-*.png
// (scripts/popup-screenshots.sh copies them into docs/popups). Each one is also checked for the things
// that make it readable: its background, and text or widgets drawn over it.
#include "PopupTestSupport.h"

#include "graphics/popups/InputLevelListenerComponent.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"

using namespace PopupTesting;

namespace
{
class PopupSnapshots : public PopupFixture
{
protected:
    juce::Image shoot (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        saveSnapshot (image, name);
        return image;
    }
};
} // namespace

TEST_F (PopupSnapshots, EveryPanel)
{
    const auto bg = DravelLookAndFeel::getThemeBackgroundColour();

    // The tuner hearing a slightly sharp A#, over the dimmed editor.
    HostEditor editor (app(), 1200, 600);
    TunerComponent tuner (app());
    tuner.setVisible (false);
    editor.footer.addChildComponent (tuner);
    tuner.setCentrePosition (600, 300);
    app().getTuner().setParameterValue (Corvane::GuitarTuner::statusParameter, 1.0f);
    playTone (116.54 * std::pow (2.0, 6.0 / 1200.0), 400);
    tuner.setVisible (true);
    for (int i = 0; i < 300; ++i)
        tuner.onIdle();
    EXPECT_EQ (tuner.getNoteDisplay().getText(), "A#");
    const auto tunerShot = shoot (tuner, "popup-tuner");
    EXPECT_GT (inkPixels (tunerShot, juce::Colours::black), 1000);
    const auto dimmedShot = shoot (editor, "popup-tuner-over-editor");
    EXPECT_NEAR (dimmedShot.getPixelAt (5, 5).getRed(), 128, 2);

    TunerMiniComponent mini (app());
    mini.setSize (144, 208);
    for (int i = 0; i < 300; ++i)
        mini.onIdle();
    const auto miniShot = shoot (mini, "popup-tuner-mini");
    EXPECT_GT (inkPixels (miniShot, juce::Colours::transparentBlack), 100);
    EXPECT_GT (inkPixels (miniShot.getClippedImage (mini.getMeter().getBounds()), juce::Colours::transparentBlack), 50)
        << mini.getMeter().getBounds().toString() << " " << mini.getMeter().getDisplayedValue();

    // Input level after calibrating on a peak of 0.25.
    InputLevelListenerComponent input (app());
    app().getInputPeakHolder().set (0.25f); // the tone above left a louder peak held
    input.setVisible (true);
    app().getInputMeterLeft().setMemory (0.9f);
    input.onIdle();
    EXPECT_EQ (input.getLevelLabel().getText(), "6.0 dB");
    const auto inputShot = shoot (input, "popup-input-level");
    EXPECT_EQ (inputShot.getPixelAt (700, 350), bg);
    EXPECT_GT (inkPixels (inputShot, bg), 3000);

    // The MIDI panel with a few bindings, on each tab.
    importBindings (("{ \"CC\" : [ { \"7\" : \"" + parameterName (25) + "\", \"Min\" : 0.1, \"Max\" : 0.8 },"
                     " { \"21\" : \"Tuner - Show/Hide\", \"Min\" : 0, \"Max\" : 1 } ],"
                     " \"PC\" : [ { \"3\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1,"
                     " \"Data\" : { \"Bank\" : \"Live\", \"Preset\" : \"Lead\" } } ] }")
                        .toRawUTF8(),
                    false);
    importBindings (("{ \"CC\" : [ { \"11\" : \"" + parameterName (71) + "\", \"Min\" : 0, \"Max\" : 1 } ] }").toRawUTF8(),
                    true);
    MidiSettingsComponent midi (app());
    midi.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_GT (inkPixels (shoot (midi, "popup-midi-global"), bg), 3000);
    midi.showGlobalTab (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (midi.getPresetTable().getNumRows(), 1);
    EXPECT_GT (inkPixels (shoot (midi, "popup-midi-preset"), bg), 3000);
}
