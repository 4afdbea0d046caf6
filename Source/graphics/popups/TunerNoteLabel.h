#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tuner's note read-out: a label that draws the note letter in the LCD face of its font and the
    sharp sign, which the LCD face lacks, in the interface's default bold face at the same height, the two
    centred together. Background and text colours are the label's own colour ids. */
class TunerNoteLabel : public juce::Label
{
public:
    explicit TunerNoteLabel (const juce::String& name);
    void paint (juce::Graphics& g) override;
};
