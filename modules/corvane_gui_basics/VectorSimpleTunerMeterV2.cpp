/*
 * Draws a dot whose position follows a quantised value, over a fixed central ring. The setters
 * store state and request a repaint only when what is shown changes; painting then derives the
 * dot's bounds and colour afresh from that state and the current size.
 */
#include <corvane_gui_basics/VectorSimpleTunerMeterV2.h>

#include <corvane_gui_basics/MeterQuantisation.h>

// At least one step is assumed, so zero or negative counts give an interval of 1 instead of
// dividing by zero.
VectorSimpleTunerMeterV2::VectorSimpleTunerMeterV2 (const juce::Colour& dot, int steps, const juce::String& name)
    : juce::Component (name), dotColour (dot), stepRange (0.0f, 1.0f, 1.0f / (float) juce::jmax (1, steps))
{
    setOpaque (false);
}

void VectorSimpleTunerMeterV2::setValue (float value)
{
    // The raw value is kept even when the quantised one is unchanged and the method returns early.
    lastValue = value;
    const float quantised = quantiseToMeterStep (value, stepRange.interval);
    if (quantised == displayed)
        return;
    displayed = quantised;
    repaint();
}

void VectorSimpleTunerMeterV2::setReadingShown (bool shown)
{
    if (shown == readingShown)
        return;
    readingShown = shown;
    repaint();
}

juce::Rectangle<float> VectorSimpleTunerMeterV2::getDotBounds() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float d = 0.95f * h;
    const auto half = (float) (getHeight() / 2);
    // The lower limit wins when the two limits cross (a meter narrower than its height).
    const float centreX = juce::jmax (half, juce::jmin (displayed * w, w - half));
    return { centreX - d / 2.0f, h / 2.0f - d / 2.0f, d, d };
}

juce::Colour VectorSimpleTunerMeterV2::getCurrentDotColour() const
{
    const auto dot = getDotBounds();
    const float d = dot.getWidth();
    const float middleX = (float) getWidth() / 2.0f - d / 2.0f;
    // On a wide meter this is the tighter test: at 600 by 20, value 0.54 puts the dot's left edge
    // at 314.5, past the ring's right edge at 309.5.
    const bool overlapsMiddle = dot.getX() < middleX + d && dot.getX() + d > middleX;
    const bool inTune = d > 0.0f && overlapsMiddle && displayed > 0.45f && displayed < 0.55f;
    return inTune ? inTuneColour : dotColour;
}

void VectorSimpleTunerMeterV2::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h);
    g.setColour (outlineColour);
    g.drawRect (0.0f, 0.0f, w, h, 1.0f);

    const auto dot = getDotBounds();
    const float d = dot.getWidth();
    if (readingShown)
    {
        g.setColour (getCurrentDotColour());
        g.fillEllipse (dot);
    }
    // Drawn last, so the ring stays visible over the dot.
    g.setColour (juce::Colours::white);
    g.drawEllipse ((w - d) / 2.0f, (h - d) / 2.0f, d, d, 1.0f);
}
