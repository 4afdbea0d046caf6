#pragma once

#include <corvane_gui_basics/MidiConfigurableComponent.h>

/** A text button whose face is one picture, drawn over the button body at the icon scale; sized to the
    picture. */
class IconButton : public MidiConfigurableComponent<juce::TextButton>
{
public:
    IconButton (const juce::Image& icon, float scale, const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Image icon;
    float iconScale;
};
