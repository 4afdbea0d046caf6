#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tuner's pitch-deviation strip: a dot that moves from the left end (0) to the right end (1) over a
    fixed white ring in the middle (0.5, in tune). The dot turns lime green while it sits on the ring and
    the value lies strictly between 0.45 and 0.55. Values are quantised to the given number of steps. */
class VectorSimpleTunerMeterV2 : public juce::Component
{
public:
    VectorSimpleTunerMeterV2 (const juce::Colour& dot, int steps, const juce::String& name);

    void setValue (float value);

    /** Without a reading (no pitch heard) only the ring is drawn; the dot comes back with the next reading. */
    void setReadingShown (bool shown);
    bool isReadingShown() const { return readingShown; }

    float getLastValue() const { return lastValue; }
    float getDisplayedValue() const { return displayed; }

    /** Kept for the next paint; no repaint of their own. */
    void setOutlineColour (const juce::Colour& colour) { outlineColour = colour; }
    void setBackgroundColour (const juce::Colour& colour) { backgroundColour = colour; }

    /** The colour the dot is painted in at the current value and size. */
    juce::Colour getCurrentDotColour() const;

    /** The dot's bounds at the current value and size. */
    juce::Rectangle<float> getDotBounds() const;

    void paint (juce::Graphics& g) override;

private:
    float lastValue = 0.0f;
    float displayed = 0.0f;
    bool readingShown = true;
    juce::Colour dotColour;
    juce::Colour inTuneColour { juce::Colours::limegreen };
    juce::Colour outlineColour { juce::Colours::white };
    juce::Colour backgroundColour { juce::Colours::black };
    juce::NormalisableRange<float> stepRange;
};
