#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Frame choice and picture-shaped hit testing shared by the film-strip controls. */
namespace FilmStripGeometry
{

/** int(frameCount × proportion), truncated and limited to 0..frameCount - 1 (NaN gives 0); reversed
    strips count from the end. */
inline int frameForProportion (double proportion, int frameCount, bool reversed)
{
    if (frameCount <= 0)
        return 0;
    const double scaled = proportion * frameCount;
    int frame = 0;
    if (scaled >= (double) (frameCount - 1))
        frame = frameCount - 1;
    else if (scaled > 0.0)
        frame = (int) scaled;
    return reversed ? frameCount - 1 - frame : frame;
}

/** True when the picture pixel under (x, y) of a control of the given size showing frame `frame` of the
    strip is not fully transparent. */
inline bool hitsOpaquePixel (const juce::Image& strip, int frame, int frameHeight, int x, int y, int controlWidth,
                             int controlHeight)
{
    if (!strip.isValid() || controlWidth <= 0 || controlHeight <= 0)
        return false;

    const double pxExact = (double) x * strip.getWidth() / controlWidth;
    if (!(pxExact >= 0.0 && pxExact < strip.getWidth()))
        return false;
    const double rowExact = (double) frameHeight / controlHeight * y;
    if (!(rowExact > -1.0 && rowExact < strip.getHeight()))
        return false;

    const int px = (int) pxExact;
    const int py = frame * frameHeight + (int) rowExact;
    if (py < 0 || py >= strip.getHeight())
        return false;
    return strip.getPixelAt (px, py).getAlpha() >= 1;
}

} // namespace FilmStripGeometry
