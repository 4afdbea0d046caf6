// Pictures of the pedal board as the player sees it, written to <build>/snapshots/pedals-*.png
// (scripts/pedals-screenshots.sh copies them into docs/pedals), with probes that the faces, knobs and
// lamps are really drawn from the picture archives.
#include "popups/PopupTestSupport.h"

#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "graphics/PedalsViewComponent.h"

using PopupTesting::PopupFixture;

namespace
{
class PedalsSnapshots : public PopupFixture
{
protected:
    void setParameter (int index, float value) { app().getParameters()[index]->setValueNotifyingHost (value); }

    /** The board's idle pass, forced: off screen nothing is showing. */
    static void refresh (PedalsViewComponent& board)
    {
        board.getScreamer().idle (true);
        board.getDelay().idle (true);
        board.getReverb().idle (true);
    }

    static juce::Image shoot (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        PopupTesting::saveSnapshot (image, name);
        return image;
    }

    /** The summed brightness of the pixels under a control, as drawn in its pedal. */
    static double brightness (PedalComponent& pedal, juce::Component& control)
    {
        const auto image = pedal.createComponentSnapshot (control.getBoundsInParent(), true, 1.0f);
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        return sum;
    }
};
} // namespace

TEST_F (PedalsSnapshots, BoardInTheWindow)
{
    QRVVelmoraQJAudioApplicationEditor editor (app());
    editor.setSize (1600, 900);
    editor.setActiveView (QRVVelmoraQJAudioApplicationEditor::View::Stomps);
    auto& board = editor.getPedalsView();

    // Stomp boxes running: overdrive and delay on, the delay following the tempo at a dotted eighth; reverb off after the cabinet.
    const std::pair<int, float> settings[] { { 4, 1.0f }, { 17, 1.0f }, { 21, 0.7f }, { 22, 0.45f }, { 23, 0.6f }, { 5, 1.0f },
                                             { 8, 1.0f },  { 7, 8.5f / 21 }, { 9, 0.35f }, { 10, 0.3f }, { 11, 0.0f },
                                             { 12, 0.0f }, { 13, 0.25f }, { 14, 0.2f }, { 15, 0.5f }, { 16, 1.0f } };
    for (const auto& [index, value] : settings)
        setParameter (index, value);
    refresh (board);
    editor.onIdle();
    editor.getFooter().idle (true);
    EXPECT_EQ (board.getDelay().getNoteValueReadout().getText(), "1/8 D");
    const auto shot = shoot (editor, "pedals-board");

    // Each pedal's face is painted in its own colour at the middle of its lower body.
    const auto bg = shot.getPixelAt (800, 200);
    for (int x : { PedalsViewComponent::screamerX, PedalsViewComponent::delayX, PedalsViewComponent::reverbX })
        EXPECT_GT (std::abs (shot.getPixelAt (x + 150, 450).getPerceivedBrightness() - bg.getPerceivedBrightness())
                       + std::abs (shot.getPixelAt (x + 150, 450).getHue() - bg.getHue()),
                   0.05f)
            << x;

    // A lit lamp is brighter than an unlit one; the knobs are drawn over the face.
    auto& screamer = board.getScreamer();
    const double lit = brightness (screamer, screamer.getLamp());
    setParameter (17, 0.0f);
    refresh (board);
    EXPECT_GT (lit, brightness (screamer, screamer.getLamp()) * 1.1);
    EXPECT_GT (PopupTesting::inkPixels (screamer.createComponentSnapshot (screamer.getDriveKnob().getBoundsInParent()),
                                        juce::Colours::black),
               0);

    // The delay in milliseconds, close up.
    setParameter (8, 0.0f);
    setParameter (6, 374.0f / 1999.0f);
    refresh (board);
    EXPECT_EQ (board.getDelay().getMillisecondReadout().getText(), "375 ms");
    shoot (board.getDelay(), "pedals-delay-milliseconds");
    setParameter (8, 1.0f);
    refresh (board);
    shoot (board.getDelay(), "pedals-delay-synced");
}
