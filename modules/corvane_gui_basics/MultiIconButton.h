#pragma once

#include <corvane_gui_basics/MidiConfigurableComponent.h>

#include <vector>

/** A text button showing one of several icons (the active one), drawn over the button body at the icon
    scale. The first icon added sizes the button and becomes active. */
class MultiIconButton : public MidiConfigurableComponent<juce::TextButton>
{
public:
    MultiIconButton (float scale, const juce::String& name);

    void addIcon (const juce::Image& icon);

    /** Negative factors are ignored. */
    void setIconScalingFactor (float scale);
    float getIconScalingFactor() const { return iconScale; }

    /** Indices outside the icons are ignored. */
    void setActiveIcon (int index);
    int getActiveIcon() const { return activeIcon; }
    int getNumIcons() const { return (int) icons.size(); }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::vector<juce::Image> icons;
    int activeIcon = -1;
    float iconScale;
};
