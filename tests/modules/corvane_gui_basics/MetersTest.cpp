/*
 * Checks what two meters draw and which areas they ask to repaint. Repaint requests are caught by
 * a recorder installed as the component's cached image, and pixels are read from an image the
 * meter is painted into. JUCE passes on repaints only for visible components, so the tests that
 * record show the meter first. Installing a recorder causes a repaint of its own, so the list is
 * cleared before the change under test.
 */
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/VectorSimpleTunerMeterV2.h>
#include <corvane_gui_basics/VectorVerticalMeter.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Corvane::Testing;

namespace
{
/** Records the areas a component asks to repaint (JUCE passes them to a cached image first). */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    // Returning false tells JUCE that the request is dealt with, so it goes no further than this
    // list. The negative size marks a request for the whole component, which a request for a part
    // cannot produce.
    bool invalidateAll() override
    {
        areas.push_back ({ 0, 0, -1, -1 });
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
};

const juce::Colour fill = juce::Colours::orange, background = juce::Colours::darkblue;
} // namespace

// Values are limited to 0 to 1 and rounded to the nearest of 10 steps, and a repaint follows only
// if the rounded level changes.
TEST (VectorVerticalMeter, QuantisesToStepsAndRepaintsOnlyOnChange)
{
    struct Case
    {
        float value;
        double shown;
        bool repaints;
    };
    // The order matters, because each case starts from the level the one before it left. So 0.11
    // asks for nothing after 0.05, both being 0.1, and not-a-number asks for nothing as the level
    // is already 0.
    const Case cases[] = { { 0.04f, 0.0, false }, { 0.05f, 0.1, true }, { 0.11f, 0.1, false }, { 1.7f, 1.0, true },
                           { -0.3f, 0.0, true }, { std::numeric_limits<float>::quiet_NaN(), 0.0, false } };

    VectorVerticalMeter meter (fill, background, 10, "meter");
    EXPECT_TRUE (meter.isOpaque());
    meter.setBounds (0, 0, 10, 100);
    meter.setVisible (true);
    // The component owns its cached image and deletes it, so the test keeps a plain pointer for
    // reading only.
    auto* recorder = new RepaintRecorder();
    meter.setCachedComponentImage (recorder);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        recorder->areas.clear();
        meter.setValue (c.value);
        EXPECT_DOUBLE_EQ (meter.getDisplayedLevel(), c.shown);
        EXPECT_EQ (!recorder->areas.empty(), c.repaints);
    }
    // Opacity follows the background colour: a transparent one means the parent must be drawn
    // behind the meter.
    EXPECT_FALSE (VectorVerticalMeter (fill, juce::Colours::transparentBlack, 10, "meter").isOpaque());
}

TEST (VectorVerticalMeter, ChangeRepaintsTheBandBetweenTheLevelsOnePixelTaller)
{
    VectorVerticalMeter meter (fill, background, 10, "meter");
    meter.setBounds (0, 0, 12, 200);
    meter.setVisible (true);
    meter.setValue (0.3f);
    auto* recorder = new RepaintRecorder();
    meter.setCachedComponentImage (recorder);
    recorder->areas.clear();

    meter.setValue (0.5f);
    // Levels 0.5 and 0.3 of 200 pixels meet the bar's top at y = 100 and y = 140.
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->areas[0], juce::Rectangle<int> (0, 100, 12, 41));

    // Falling back uncovers the same rows that rising filled, so the same area is expected: 40
    // rows between the levels plus one.
    recorder->areas.clear();
    meter.setValue (0.3f);
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->areas[0], juce::Rectangle<int> (0, 100, 12, 41));
}

TEST (VectorVerticalMeter, BarGrowsFromTheBottom)
{
    struct Case
    {
        float value;
        int firstFilledRow; // of 100
    };
    // At 0.3 the bar fills 30 of the 100 rows, so row 70 is the first filled. Rows 69 and 70 are
    // probed to catch an edge that is off by one. A first row of 100 means an empty bar.
    for (const auto& c : { Case { 0.0f, 100 }, Case { 0.3f, 70 }, Case { 1.0f, 0 }, Case { 2.0f, 0 }, Case { -1.0f, 100 } })
    {
        SCOPED_TRACE (c.value);
        VectorVerticalMeter meter (fill, background, 10, "meter");
        meter.setSize (10, 100);
        meter.setValue (c.value);
        const auto image = paintOf (meter);
        for (int y : { 0, 50, 69, 70, 99 })
            EXPECT_EQ (image.getPixelAt (5, y), y >= c.firstFilledRow ? fill : background) << "row " << y;
    }
}

TEST (VectorSimpleTunerMeterV2, DotTurnsLimeGreenOnlyInTune)
{
    const juce::Colour dot = juce::Colours::red;
    struct Case
    {
        float value;
        bool inTune;
    };
    // The dot is in tune near 0.5: 0.46 still counts, 0.44 and 0.56 do not.
    for (const auto& c : { Case { 0.5f, true }, Case { 0.46f, true }, Case { 0.44f, false }, Case { 0.56f, false },
                           Case { 0.0f, false }, Case { 1.0f, false } })
    {
        SCOPED_TRACE (c.value);
        VectorSimpleTunerMeterV2 meter (dot, 100, "tuner");
        EXPECT_FALSE (meter.isOpaque());
        meter.setSize (200, 20);
        meter.setValue (c.value);
        const auto bounds = meter.getDotBounds();
        // The dot stays inside: its centre stops half a height (10) from either end.
        EXPECT_GE (bounds.getCentreX(), 10.0f);
        EXPECT_LE (bounds.getCentreX(), 190.0f);
        // At 0.46 the centre is at 92. At 0 and 1 it would be at 0 and 200, and is held at 10 and
        // 190.
        EXPECT_NEAR (bounds.getCentreX(), juce::jlimit (10.0f, 190.0f, 200.0f * c.value), 1e-3);
        const auto image = paintOf (meter);
        // The fixed ring may brush the probed pixel: compare hues, not exact values.
        const auto centre = image.getPixelAt ((int) bounds.getCentreX(), 10);
        const bool looksLimeGreen = centre.getGreen() > 150 && centre.getRed() < 100;
        const bool looksRed = centre.getRed() > 200 && centre.getGreen() < 60;
        EXPECT_TRUE (c.inTune ? looksLimeGreen : looksRed) << centre.toDisplayString (false);
    }
}

TEST (VectorSimpleTunerMeterV2, ColourChangesWaitForTheNextPaint)
{
    VectorSimpleTunerMeterV2 meter (juce::Colours::red, 100, "tuner");
    meter.setBounds (0, 0, 200, 20);
    meter.setVisible (true);
    // Puts the dot's centre at x = 50, so the pixel read at x = 150 shows the background.
    meter.setValue (0.25f);
    auto* recorder = new RepaintRecorder();
    meter.setCachedComponentImage (recorder);
    recorder->areas.clear();

    meter.setBackgroundColour (juce::Colours::navy);
    meter.setOutlineColour (juce::Colours::yellow);
    EXPECT_TRUE (recorder->areas.empty());
    // The recorder paints nothing, so it is taken off before the meter is rendered. This also
    // deletes it, which is why a new one is made below.
    meter.setCachedComponentImage (nullptr);

    const auto image = paintOf (meter);
    EXPECT_EQ (image.getPixelAt (150, 10), juce::Colour (juce::Colours::navy));
    EXPECT_EQ (image.getPixelAt (30, 0), juce::Colour (juce::Colours::yellow));

    meter.setCachedComponentImage (recorder = new RepaintRecorder());
    recorder->areas.clear();
    meter.setValue (0.75f);
    EXPECT_EQ (recorder->areas.size(), 1u) << "a value change repaints the whole meter";
}
