// Pictures of the cabinet view as the player sees it, written to <build>/snapshots/cabinet-*.png
// (scripts/cabinet-screenshots.sh copies them into docs/cabinet). Each is also checked for what makes it
// readable: the slot that is not playing is dimmed, and the warning shows for a missing file.
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "../TestHome.h"
#include "graphics/CabViewComponent.h"
#include "graphics/resources/BinaryResources.h"
#include "popups/PopupTestSupport.h"

#include <corvane_core/text/JuceStringConversion.h>

#include <juce_audio_formats/juce_audio_formats.h>

using namespace PopupTesting;
using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using Editor = QRVVelmoraQJAudioApplicationEditor;

namespace
{
class CabinetSnapshots : public PopupFixture
{
protected:
    void set (int index, float value) { app().getParameters()[index]->setValueNotifyingHost (value); }

    /** The window at full reference size showing the cabinet view after one idle pass of everything in it. */
    juce::Image shoot (Editor& editor, const juce::String& name)
    {
        auto& cabinet = editor.getCabView().getEditor();
        editor.getFooter().idle (true);
        cabinet.idle (true);
        for (int s = 0; s < 2; ++s)
            cabinet.getSlot (s).pad.idle (true);
        auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        saveSnapshot (image, name);
        return image;
    }

    /** Mean brightness of an area of the picture. */
    static float brightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        return static_cast<float> (sum / area.getWidth() / area.getHeight());
    }
};

juce::File writeImpulse (const juce::String& name)
{
    const auto file = juce::File (testHome()).getChildFile ("Documents/IRs").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer (1, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.8f * std::exp (-i / 20.0f) * std::cos (i * 0.7f));
    writer->writeFromAudioSampleBuffer (buffer, 0, 256);
    return file;
}
} // namespace

TEST_F (CabinetSnapshots, BothSourcesAndTheMissingFileWarning)
{
    const auto room = writeImpulse ("Room Close.wav");
    writeImpulse ("Hall Far.wav");
    writeImpulse ("Plate.wav");

    Editor editor (app());
    editor.setSize (1600, 900);
    editor.setActiveView (Editor::View::Cab);

    // Slot 1 plays a built-in cabinet, slot 2 a user file; distance linked, a third of slot 2 in the mix.
    ASSERT_TRUE (app().setMetadataValue (M::AmpCabinetLocked, Variant (false)).isOK());
    ASSERT_TRUE (app().setMetadataValue (M::Cab1InternalCabinetModel, Variant ("Cab 19")).isOK());
    ASSERT_TRUE (app().setMetadataValue (M::Cab2IRPath, Variant (String (room.getFullPathName()))).isOK());
    ASSERT_TRUE (app().setMetadataValue (M::CabsLinkDistance, Variant (true)).isOK());
    set (81, 1.0f);
    set (91, 0.33f);
    const std::pair<int, float> values[] { { 72, 0.65f }, { 73, 0.4f }, { 74, 0.3f }, { 75, 0.5f }, { 76, 0.2f },
                                           { 77, 0.8f },  { 78, 0.6f }, { 80, 0.6f }, { 84, 0.3f }, { 86, 0.1f },
                                           { 88, 0.4f },  { 89, 1.0f }, { 90, 0.45f } };
    for (const auto& [index, value] : values)
        set (index, value);
    auto& cabinet = editor.getCabView().getEditor();
    cabinet.populateIRSelector (1);

    const auto shot = shoot (editor, "cabinet-view");
    EXPECT_EQ (cabinet.getSlot (1).irMenu.getText(), "Room Close");
    EXPECT_EQ (cabinet.getSlot (0).cabinetName.getText(), "Cab 19 - High Gain 1");
    // The right half (user file playing) shows its cabinet picture dimmed against the left one.
    EXPECT_GT (brightness (shot, { 300, 250, 200, 400 }), brightness (shot, { 1100, 250, 200, 400 }) + 0.02f);

    // The stored file has gone: slot 2 warns; both slots back on their built-in cabinets.
    room.deleteFile();
    set (81, 0.0f);
    cabinet.populateIRSelector (1);
    ASSERT_TRUE (cabinet.getSlot (1).missingFileWarning.isVisible());
    const auto missing = shoot (editor, "cabinet-missing-file");
    EXPECT_GT (inkPixels (missing.getClippedImage ({ 1522, 724, 32, 32 }), juce::Colours::black), 50);
}

TEST_F (CabinetSnapshots, CabinetPicturesStayClearOfTheImpulseResponseBoxes)
{
    // The pictures are drawn over the whole page: a box's area in their own pixels holds nothing of a
    // cabinet (its frame, its corner caps) at any interface size; only its soft shadow may reach it.
    const juce::Image pictures[] { BinaryResources::getImage ("Commons", "CabMesa2001LeftBlur2.png"),
                                   BinaryResources::getImage ("Commons", "CabMesa2001RightBlur2.png") };
    Editor editor (app());
    editor.setActiveView (Editor::View::Cab);
    auto& cabinet = editor.getCabView().getEditor();
    for (int width : { 1200, 1400, 1600 })
    {
        editor.setSize (width, width * 9 / 16);
        for (int s = 0; s < 2; ++s)
        {
            SCOPED_TRACE (juce::String (width) + " wide, slot " + juce::String (s + 1));
            const auto& box = cabinet.getSlot (s).irMenu;
            for (const auto& picture : pictures)
            {
                ASSERT_TRUE (picture.isValid());
                const auto scale = juce::AffineTransform::scale ((float) picture.getWidth() / (float) cabinet.getWidth(),
                                                                 (float) picture.getHeight() / (float) cabinet.getHeight());
                const auto area = cabinet.getLocalArea (&box, box.getLocalBounds()).toFloat().transformedBy (scale).getSmallestIntegerContainer()
                                      .getIntersection (picture.getBounds());
                ASSERT_FALSE (area.isEmpty());
                float opaque = 0.0f;
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        opaque = juce::jmax (opaque, picture.getPixelAt (x, y).getFloatAlpha());
                EXPECT_LT (opaque, 0.9f) << "a cabinet picture shows under the box at " << area.toString();
            }
        }
    }
}
