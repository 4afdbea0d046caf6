/*
 * Turns incoming values into a quantised level and draws it as two stacked rectangles, background
 * above fill. setValue stores the new level before it asks for a repaint, because paint works from
 * the level alone.
 */
#include <corvane_gui_basics/VectorVerticalMeter.h>

#include <corvane_gui_basics/MeterQuantisation.h>

#include <cmath>

// The step count is raised to at least 1, so 0 steps give an interval of 1.0 instead of a division
// by zero.
VectorVerticalMeter::VectorVerticalMeter (const juce::Colour& fill, const juce::Colour& background, int steps,
                                          const juce::String& name)
    : juce::Component (name),
      fillColour (fill),
      backgroundColour (background),
      stepRange (0.0, 1.0, 1.0 / juce::jmax (1, steps))
{
    setOpaque (fill.isOpaque() && background.isOpaque());
}

void VectorVerticalMeter::setValue (float value)
{
    lastValue = value;
    const double quantised = quantiseToMeterStep ((double) value, stepRange.interval);
    if (quantised == level)
        return;

    const double previous = level;
    level = quantised;
    repaint (getRepaintBand (previous, level));
}

juce::Rectangle<int> VectorVerticalMeter::getRepaintBand (double from, double to) const
{
    const double h = getHeight();
    const double top = (1.0 - juce::jmax (from, to)) * h - 0.5;
    const double band = std::abs (to - from) * h + 1.0;
    // At height 100, a change from 0.25 to 0.5 gives y0 = 50 and y1 = 76: the extra row covers an
    // edge that falls inside a pixel.
    const int y0 = (int) std::floor (top + 0.5);
    const int y1 = (int) std::floor (top + band + 0.5);
    return { 0, y0, getWidth(), y1 - y0 };
}

void VectorVerticalMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    if (level <= 0.0)
    {
        g.fillAll (backgroundColour);
        return;
    }
    if (level >= 1.0)
    {
        g.fillAll (fillColour);
        return;
    }
    const float top = h * (float) (1.0 - level);
    g.setColour (backgroundColour);
    g.fillRect (0.0f, 0.0f, w, top);
    g.setColour (fillColour);
    g.fillRect (0.0f, top, w, h * (float) level);
}
