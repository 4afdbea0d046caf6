#include <corvane_gui_basics/FilmStripKnob.h>

#include <corvane_gui_basics/FilmStripGeometry.h>

FilmStripKnob::FilmStripKnob (const juce::Image& stripImage, int frames, bool isReversed, const juce::String& name,
                              bool boundsOnly)
    : SliderMidiAware (juce::Slider::RotaryVerticalDrag, name),
      strip (stripImage, juce::jmax (1, frames)),
      frameCount (juce::jmax (1, frames)),
      frameWidth (stripImage.getWidth()),
      frameHeight (stripImage.getHeight() / juce::jmax (1, frames)),
      reversed (isReversed),
      boundsOnlyHitTest (boundsOnly)
{
    setSize (frameWidth, frameHeight);
}

int FilmStripKnob::getCurrentFrameIndex() const
{
    const double span = getMaximum() - getMinimum();
    const double proportion = span > 0.0 ? (getValue() - getMinimum()) / span : 0.0;
    return FilmStripGeometry::frameForProportion (proportion, frameCount, reversed);
}

void FilmStripKnob::setStripSource (const juce::String& name, ScreenSizedPicture::Fetch fetch, std::function<void()> released)
{
    // The picture is fetched before the source is handed over: the order in which a call's arguments are
    // evaluated is not fixed, so fetching in the same call could use the source after it has been moved.
    juce::Image full = strip.getFullPicture();
    if (! full.isValid() && fetch != nullptr)
        full = fetch();
    strip = ScreenSizedPicture (full, frameCount, name, std::move (fetch), std::move (released));
}

void FilmStripKnob::paint (juce::Graphics& g)
{
    if (!strip.isValid() || frameWidth <= 0 || frameHeight <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    strip.draw (g, getLocalBounds().toFloat(), getCurrentFrameIndex());
}

bool FilmStripKnob::hitTest (int x, int y)
{
    if (boundsOnlyHitTest)
        return true;
    int pixelsFrameHeight = 0;
    const auto pixels = strip.getPixelsForHitTest (pixelsFrameHeight);
    return FilmStripGeometry::hitsOpaquePixel (pixels, getCurrentFrameIndex(), pixelsFrameHeight, x, y, getWidth(), getHeight());
}
