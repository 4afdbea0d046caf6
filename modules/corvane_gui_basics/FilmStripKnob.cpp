#include <corvane_gui_basics/FilmStripKnob.h>

#include <corvane_gui_basics/FilmStripGeometry.h>

FilmStripKnob::FilmStripKnob (const juce::Image& stripImage, int frames, bool isReversed, const juce::String& name,
                              bool boundsOnly)
    : SliderMidiAware (juce::Slider::RotaryVerticalDrag, name),
      strip (stripImage),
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

void FilmStripKnob::paint (juce::Graphics& g)
{
    currentFrameSource = { 0, getCurrentFrameIndex() * frameHeight, frameWidth, frameHeight };
    if (!strip.isValid() || frameWidth <= 0 || frameHeight <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto frame = strip.getClippedImage (currentFrameSource)
                           .rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality);
    g.drawImageAt (frame, 0, 0);
}

bool FilmStripKnob::hitTest (int x, int y)
{
    if (boundsOnlyHitTest)
        return true;
    return FilmStripGeometry::hitsOpaquePixel (strip, getCurrentFrameIndex(), frameHeight, x, y, getWidth(), getHeight());
}
