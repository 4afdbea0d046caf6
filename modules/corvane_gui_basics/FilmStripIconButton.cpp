/*
 * Paints the ordinary text-button body first, then the strip half picked by the toggle state on
 * top of it.
 */
#include <corvane_gui_basics/FilmStripIconButton.h>

#include <corvane_gui_basics/IconButtonPainting.h>

FilmStripIconButton::FilmStripIconButton (const juce::Image& stripImage, float scale, const juce::String& name)
    : MidiConfigurableComponent<juce::TextButton> (name), strip (stripImage), iconScale (scale)
{
    setButtonText ({});
    setClickingTogglesState (true);
    setSize (strip.getWidth(), strip.getHeight() / 2);
}

void FilmStripIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::TextButton::paintButton (g, highlighted, down);
    // Rounds down: a strip 41 pixels high gives two halves of 20, and its last row is not drawn.
    const int half = strip.getHeight() / 2;
    if (!strip.isValid() || half <= 0)
        return;
    drawScaledButtonIcon (g, *this, strip.getClippedImage ({ 0, getToggleState() ? half : 0, strip.getWidth(), half }),
                          iconScale);
}
