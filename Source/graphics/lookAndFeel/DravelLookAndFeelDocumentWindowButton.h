#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button ("close", "minimise", "maximise"): a glyph on the window's widget background,
    the whole button lit in the highlight colour while the mouse is over it. */
class DravelLookAndFeelDocumentWindowButton : public juce::Button
{
public:
    DravelLookAndFeelDocumentWindowButton (const juce::String& name, juce::Colour glyphColour, juce::Colour highlightColour,
                                           juce::Path normalShape, juce::Path toggledShape);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Colour highlight;
    juce::Path normal;
    juce::Path toggled;
};
