#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A level bar growing from the bottom, drawn with two colours. Values are quantised to the given number
    of steps and limited to 0..1; a change repaints only the band between the old and the new level. */
class VectorVerticalMeter : public juce::Component
{
public:
    VectorVerticalMeter (const juce::Colour& fill, const juce::Colour& background, int steps, const juce::String& name);

    virtual void setValue (float value);

    float getLastValue() const { return lastValue; }
    double getDisplayedLevel() const { return level; }

    /** The rectangle a change from one displayed level to another repaints. */
    juce::Rectangle<int> getRepaintBand (double from, double to) const;

    void paint (juce::Graphics& g) override;

private:
    float lastValue = 0.0f;
    double level = 0.0;
    juce::Colour fillColour;
    juce::Colour backgroundColour;
    juce::NormalisableRange<double> stepRange;
};
