/*
 * Sizes a button to its picture when built, then paints that picture over the standard text button
 * body.
 */
#include <corvane_gui_basics/IconButton.h>

#include <corvane_gui_basics/IconButtonPainting.h>

IconButton::IconButton (const juce::Image& picture, float scale, const juce::String& name)
    : MidiConfigurableComponent<juce::TextButton> (name), icon (picture), iconScale (scale)
{
    // JUCE uses a button's name as its first text, which would show beneath the picture.
    setButtonText ({});
    setSize (icon.getWidth(), icon.getHeight());
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::TextButton::paintButton (g, highlighted, down);
    drawScaledButtonIcon (g, *this, icon, iconScale);
}
