#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a picture over a button's body: into the rectangle of scale × the button's size centred in the
    button, fitted with its proportions kept and centred. Nothing for an invalid picture. */
inline void drawScaledButtonIcon (juce::Graphics& g, const juce::Component& button, const juce::Image& icon, float scale)
{
    if (!icon.isValid())
        return;
    const auto bounds = button.getLocalBounds().toFloat();
    const auto area = bounds.withSizeKeepingCentre (bounds.getWidth() * scale, bounds.getHeight() * scale);
    if (area.isEmpty())
        return;
    g.drawImage (icon, area, juce::RectanglePlacement::centred);
}
