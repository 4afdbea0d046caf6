#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

/** Decodes the PNG files the window's pictures come in (8-bit RGBA, not interlaced) with a whole-buffer
    inflater, about twice as fast as the general decoder.

    The picture is what juce::ImageFileFormat gives for the same bytes, pixel for pixel: an ARGB image
    with premultiplied colours. Any other kind of PNG (palette, grey, RGB, 16 bits, interlaced,
    transparency chunk) and any damaged file give an invalid image, so that the caller falls back to
    the general decoder. */
class PngDecoder
{
public:
    /** The picture, or an invalid image when the bytes are not a well-formed 8-bit RGBA PNG. */
    static juce::Image decode (const void* data, size_t size);

    /** The picture of any image file: decode() where it applies, juce::ImageFileFormat otherwise. */
    static juce::Image load (const void* data, size_t size);

    /** Largest picture decoded here, in pixels (larger ones go to the general decoder). */
    static constexpr std::int64_t maxPixels = 64 * 1024 * 1024;
};
