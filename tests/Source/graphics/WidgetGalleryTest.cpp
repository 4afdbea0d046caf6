// The widget family drawn with the generated picture archives of the build tree, as one gallery: every
// widget's part of the gallery snapshot is compared with the picture it must show, cut straight from its
// strip. The gallery is also written to <build>/snapshots/widget-gallery.png (scripts/widget-gallery.sh
// copies it into docs/).
#include "graphics/resources/PluginResourceLoader.h"

#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/FilmStripMultiStateButton.h>
#include <corvane_gui_basics/FilmStripToggleButton.h>
#include <corvane_gui_basics/VectorSimpleTunerMeterV2.h>
#include <corvane_gui_basics/VectorVerticalMeter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Gallery::paint and frameOverBackground both fill with this colour, so the translucent edge
// pixels of a strip blend to the same values in the snapshot and in the expected picture.
const juce::Colour galleryBackground (21, 21, 21);

/** The picture a frame of a strip shows when drawn over the gallery's background at its own size. */
juce::Image frameOverBackground (const juce::Image& strip, int frame, int frameCount)
{
    // The strip stacks its frames vertically, so frame f starts at row f * h; frameCount has to
    // match the count given to the widget.
    const int h = strip.getHeight() / frameCount;
    juce::Image image (juce::Image::ARGB, strip.getWidth(), h, true);
    juce::Graphics g (image);
    g.fillAll (galleryBackground);
    g.drawImageAt (strip.getClippedImage ({ 0, frame * h, strip.getWidth(), h }), 0, 0);
    return image;
}

/** Mean absolute difference of the colour channels, 0..255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // Pictures of different size count as the largest possible difference, so a widget with the
    // wrong bounds fails its "less than 1" check.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return 255.0;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Alpha is left out of the sum, which is enough here because both pictures are painted
            // over an opaque fill.
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
        }
    // A result of 1.0 means the channels are off by one level on average; two empty pictures give
    // 0 / 0, a NaN that fails both the less-than and the greater-than checks.
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

// Lays the widgets out in rows from their own sizes and keeps them and their strips public, so the
// test can look up where each one was drawn and what it was drawn from.
class Gallery : public juce::Component
{
public:
    explicit Gallery (PluginResourceLoader& loader)
        : knobStrip (loader.getImage ("Commons", "KnobDefault.png")),
          toggleStrip (loader.getImage ("Commons", "ButtonPower.png")),
          switchStrip (loader.getImage ("Amp 6", "ButtonAmp6123.png"))
    {
        int x = 10;
        for (double v : knobValues)
        {
            auto& knob = *knobs.add (new FilmStripKnob (knobStrip, 111, false, "knob"));
            knob.setValue (v, juce::dontSendNotification);
            // Only the position is set: the width read below is the one the knob already has, and
            // the test needs it to equal the frame's width.
            knob.setTopLeftPosition (x, 10);
            addAndMakeVisible (knob);
            x += knob.getWidth() + 10;
        }
        x = 10;
        // Off comes first, so a toggle's index in the array is also the strip frame the test
        // expects for it.
        for (bool on : { false, true })
        {
            auto& toggle = *toggles.add (new FilmStripToggleButton (toggleStrip, false, "power"));
            toggle.setToggleState (on, juce::dontSendNotification);
            toggle.setTopLeftPosition (x, knobs[0]->getBottom() + 20);
            addAndMakeVisible (toggle);
            x += toggle.getWidth() + 10;
        }
        threeWay.setValue (0.5, juce::dontSendNotification);
        threeWay.setTopLeftPosition (x, toggles[0]->getY());
        addAndMakeVisible (threeWay);

        // The meter row starts below the taller of the toggles and the switch.
        const int meterTop = juce::jmax (toggles[0]->getBottom(), threeWay.getBottom()) + 20;
        meter.setBounds (10, meterTop, 24, 200);
        meter.setValue (0.3f);
        addAndMakeVisible (meter);
        tuner.setBounds (meter.getRight() + 20, meterTop + 90, 400, 20);
        tuner.setValue (0.5f);
        addAndMakeVisible (tuner);

        // Comes last because it reads the final bounds of the children; a widget outside this size
        // would be cut off in the snapshot.
        setSize (juce::jmax (knobs.getLast()->getRight(), tuner.getRight(), threeWay.getRight()) + 10,
                 meter.getBottom() + 10);
    }

    void paint (juce::Graphics& g) override { g.fillAll (galleryBackground); }

    // The test reads these by knob index; they cover both ends of the range, the middle and two
    // values between.
    static constexpr double knobValues[] = { 0.0, 0.3, 0.5, 0.75, 1.0 };

    // Declared before threeWay, whose initialiser reads switchStrip; members are initialised in
    // declaration order.
    juce::Image knobStrip, toggleStrip, switchStrip;
    juce::OwnedArray<FilmStripKnob> knobs;
    juce::OwnedArray<FilmStripToggleButton> toggles;
    FilmStripMultiStateButton threeWay { switchStrip, 3, false, "mode" };
    VectorVerticalMeter meter { juce::Colour (92, 146, 184), juce::Colours::black, 20, "input" };
    VectorSimpleTunerMeterV2 tuner { juce::Colours::white, 100, "tuner" };
};

class WidgetGallery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // JUCE's GUI must be running before any component is made, and TearDown ends it only after
        // the loader and its pictures are gone.
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        loader = std::make_unique<PluginResourceLoader> (juce::File (CORVANE_BINARY_DIR "/Resources"), "rsc");
    }

    void TearDown() override
    {
        loader.reset();
        initialiser.reset();
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<PluginResourceLoader> loader;
};
} // namespace

TEST_F (WidgetGallery, SnapshotShowsEachWidgetsPicture)
{
    Gallery gallery (*loader);
    ASSERT_TRUE (gallery.knobStrip.isValid()) << "the picture archives are built into <build>/Resources";
    ASSERT_TRUE (gallery.toggleStrip.isValid());
    ASSERT_TRUE (gallery.switchStrip.isValid());

    // At scale 1 one snapshot pixel is one component pixel, so the children's bounds can be used
    // directly to cut out their pictures.
    const auto snapshot = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f);
    const auto dir = juce::File (CORVANE_BINARY_DIR "/snapshots");
    dir.createDirectory();
    const auto file = dir.getChildFile ("widget-gallery.png");
    // FileOutputStream appends to an existing file, so an earlier snapshot has to go first.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));
    }

    for (int i = 0; i < gallery.knobs.size(); ++i)
    {
        const double v = Gallery::knobValues[i];
        SCOPED_TRACE (v);
        // For example 0.3 gives floor (33.3) = 33 and 0.75 gives 83; 1.0 would give 111, one past
        // the last frame, hence the limit of 110.
        const int frame = juce::jmin (110, (int) std::floor (111.0 * v));
        const auto shown = snapshot.getClippedImage (gallery.knobs[i]->getBounds());
        EXPECT_LT (meanDifference (shown, frameOverBackground (gallery.knobStrip, frame, 111)), 1.0);
        // Steps towards the far side so the frame stays within 0 to 110: 33 becomes 63, 55 becomes
        // 25 and 110 becomes 80.
        const int farFrame = frame < 55 ? frame + 30 : frame - 30;
        EXPECT_GT (meanDifference (shown, frameOverBackground (gallery.knobStrip, farFrame, 111)), 1.0)
            << "frames 30 apart look different, so the probe tells them apart";
    }

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i == 0 ? "toggle off" : "toggle on");
        const auto shown = snapshot.getClippedImage (gallery.toggles[i]->getBounds());
        EXPECT_LT (meanDifference (shown, frameOverBackground (gallery.toggleStrip, i, 2)), 1.0);
        // The other state's frame must not match, otherwise the check above would pass whichever
        // state was drawn.
        EXPECT_GT (meanDifference (shown, frameOverBackground (gallery.toggleStrip, 1 - i, 2)), 1.0);
    }

    EXPECT_LT (meanDifference (snapshot.getClippedImage (gallery.threeWay.getBounds()),
                               frameOverBackground (gallery.switchStrip, 1, 3)),
               1.0)
        << "the middle position of the three-way switch";

    // The meter at 0.3 of 200 pixels: fill below y = 140, background above.
    const auto meterArea = gallery.meter.getBounds();
    // The fill is 0.3 * 200 = 60 pixels high and so starts at 200 - 60 = 140; the two probes sit
    // 10 pixels to either side of that edge.
    EXPECT_EQ (snapshot.getPixelAt (meterArea.getCentreX(), meterArea.getY() + 150), juce::Colour (92, 146, 184));
    EXPECT_EQ (snapshot.getPixelAt (meterArea.getCentreX(), meterArea.getY() + 130), juce::Colours::black);

    // The tuner in tune: a lime-green dot in the middle.
    const auto centre = snapshot.getPixelAt (gallery.tuner.getBounds().getCentreX(), gallery.tuner.getBounds().getCentreY());
    // Bounds rather than an exact colour leave room for blending; a white pixel would pass the
    // green check but fail the red and blue ones.
    EXPECT_GT (centre.getGreen(), 150);
    EXPECT_LT (centre.getRed(), 100);
    EXPECT_LT (centre.getBlue(), 100);
}
