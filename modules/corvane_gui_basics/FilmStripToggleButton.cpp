/*
 * Drawing and hit testing both ask one function which half of the strip shows, so the clickable
 * shape follows the picture as the state changes.
 */
#include <corvane_gui_basics/FilmStripToggleButton.h>

#include <corvane_gui_basics/FilmStripGeometry.h>

FilmStripToggleButton::FilmStripToggleButton (const juce::Image& stripImage, bool isInverted, const juce::String& name,
                                              bool boundsOnly)
    : MidiConfigurableComponent<juce::ToggleButton> (name),
      strip (stripImage),
      frameWidth (stripImage.isValid() ? stripImage.getWidth() : 0),
      frameHeight (stripImage.isValid() ? stripImage.getHeight() / 2 : 0),
      inverted (isInverted),
      boundsOnlyHitTest (boundsOnly)
{
    setSize (frameWidth, frameHeight);
}

bool FilmStripToggleButton::isShowingOnFrame() const
{
    const bool state = momentary ? isDown() : getToggleState();
    // The inequality swaps the frames when inverted: an inverted button that is off gives false !=
    // true, so the lower frame shows.
    return state != inverted;
}

void FilmStripToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (!strip.isValid() || frameHeight <= 0)
        return;
    g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, isShowingOnFrame() ? frameHeight : 0, frameWidth, frameHeight);
}

bool FilmStripToggleButton::hitTest (int x, int y)
{
    if (boundsOnlyHitTest)
        return true;
    // The point is scaled back to strip pixels: on a button twice the frame's width, x = 30 tests
    // column 15.
    return FilmStripGeometry::hitsOpaquePixel (strip, isShowingOnFrame() ? 1 : 0, frameHeight, x, y, getWidth(),
                                               getHeight());
}
