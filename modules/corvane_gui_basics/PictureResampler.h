#pragma once

#include <juce_graphics/juce_graphics.h>

/** Scales a picture to the pixels JUCE's software renderer gives when it draws it stretched over a whole
    number of pixels at its default resampling quality (bilinear, in 8-bit fractions of a pixel), a
    several times faster: the renderer finds each pixel's source position, clips and blends it through its
    general path, where this works out the columns once and reads the rows straight.

    It gives the renderer's pixels inside the area; along the area's right and bottom edges, where the
    renderer may find the scaled edge a hair inside the last pixel and blend that pixel a 256th fainter, a
    channel may differ by one. Any thread. */
class PictureResampler
{
public:
    /** Whether draw() can scale `picture` to `width` x `height`: pictures of ARGB or RGB pixels, at a scale
        the renderer resamples (one so close to 1 that it only copies the pixels is left to it). */
    static bool canScale (const juce::Image& picture, int width, int height);

    /** Draws `picture` scaled to `width` x `height` with its top-left corner at (0, `top`): the pixels of
        `part` (in those coordinates, within the scaled picture) only, each pixel (x, y) into `target`'s
        (ARGB) pixel (x, y) - `origin`, replacing what it held. Threads may draw disjoint parts of one
        target at once. */
    static void draw (const juce::Image::BitmapData& picture, int width, int height, int top, juce::Rectangle<int> part,
                      const juce::Image::BitmapData& target, juce::Point<int> origin = {});
};
