/*
 * Keeps a list of pictures and paints the one at the active index over the button body. The index
 * is -1 until the first picture arrives and stays within the list afterwards, as pictures are only
 * added.
 */
#include <corvane_gui_basics/MultiIconButton.h>

#include <corvane_gui_basics/IconButtonPainting.h>

MultiIconButton::MultiIconButton (float scale, const juce::String& name)
    : MidiConfigurableComponent<juce::TextButton> (name), iconScale (scale)
{
    setButtonText ({});
}

void MultiIconButton::addIcon (const juce::Image& icon)
{
    icons.push_back (icon);
    // Later pictures leave the size alone and are fitted into it when drawn.
    if (icons.size() == 1)
    {
        setSize (icon.getWidth(), icon.getHeight());
        activeIcon = 0;
    }
}

void MultiIconButton::setIconScalingFactor (float scale)
{
    // Zero passes and hides the picture, its area then being empty.
    if (scale < 0.0f)
        return;
    iconScale = scale;
    repaint();
}

void MultiIconButton::setActiveIcon (int index)
{
    if (index < 0 || index >= (int) icons.size())
        return;
    activeIcon = index;
    repaint();
}

void MultiIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::TextButton::paintButton (g, highlighted, down);
    if (activeIcon >= 0 && activeIcon < (int) icons.size())
        drawScaledButtonIcon (g, *this, icons[(size_t) activeIcon], iconScale);
}
