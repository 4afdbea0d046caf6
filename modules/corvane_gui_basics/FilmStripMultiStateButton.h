#pragma once

#include <corvane_gui_basics/FilmStripKnob.h>

/** A switch of n positions drawn from an n-frame strip: each click advances it to the next state (the last
    wraps to the first) and stores the centre of that state's share of 0..1, (state + 0.5) / n, so a
    three-position switch cycles 1/6 → 1/2 → 5/6 → 1/6. No drag, no double click; a disabled switch
    ignores the mouse altogether. */
class FilmStripMultiStateButton : public FilmStripKnob
{
public:
    FilmStripMultiStateButton (const juce::Image& strip, int stateCount, bool reversed, const juce::String& name,
                               bool boundsOnlyHitTest = false);

    /** The state the value lies in, 0..n - 1. */
    int getState() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
};
