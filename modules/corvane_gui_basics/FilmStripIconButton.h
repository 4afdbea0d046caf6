#pragma once

#include <corvane_gui_basics/MidiConfigurableComponent.h>

/** A toggling text button whose face is one half of a two-frame strip (upper half off, lower half on),
    drawn over the button body at the icon scale. Sized to the strip's width by half its height. */
class FilmStripIconButton : public MidiConfigurableComponent<juce::TextButton>
{
public:
    FilmStripIconButton (const juce::Image& strip, float scale, const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Image strip;
    float iconScale;
};
