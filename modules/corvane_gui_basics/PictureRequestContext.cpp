/*
 * Keeps just enough state for paint code to run and read its scale: a stack of transforms and
 * fonts, whose top entry is the one changed and read.
 */
#include <corvane_gui_basics/PictureRequestContext.h>

#include <cmath>

PictureRequestContext::PictureRequestContext (float scale)
{
    states.push_back ({ juce::AffineTransform::scale (scale), juce::Font() });
}

void PictureRequestContext::setOrigin (juce::Point<int> origin)
{
    auto& transform = states.back().transform;
    // The move comes before the existing transform, so it counts in unscaled units: at scale 2, an
    // origin of (10, 0) lands at 20 physical pixels.
    transform = juce::AffineTransform::translation (origin).followedBy (transform);
}

void PictureRequestContext::addTransform (const juce::AffineTransform& added)
{
    auto& transform = states.back().transform;
    transform = added.followedBy (transform);
}

float PictureRequestContext::getPhysicalPixelScaleFactor()
{
    // The determinant is the factor for areas, so scale 2 gives 4 and its root 2; abs allows for
    // mirrored transforms.
    return std::sqrt (std::abs (states.back().transform.getDeterminant()));
}

juce::Rectangle<int> PictureRequestContext::getClipBounds() const
{
    // Everything is inside: wide enough for any window, small enough that no size overflows.
    return { -(1 << 20), -(1 << 20), 1 << 21, 1 << 21 };
}

void PictureRequestContext::saveState()
{
    states.push_back (states.back());
}

void PictureRequestContext::restoreState()
{
    // The first state stays, since every other method reading back() needs one.
    if (states.size() > 1)
        states.pop_back();
}

void PictureRequestContext::setFont (const juce::Font& newFont)
{
    states.back().font = newFont;
}

const juce::Font& PictureRequestContext::getFont()
{
    return states.back().font;
}
