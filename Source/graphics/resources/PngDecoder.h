#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

/** Decodes the PNG files the window's pictures come in into JUCE images (Corvane::PngReader does the
    work; 8-bit RGBA pictures through its fast whole-buffer path).

    The picture of an 8-bit RGBA PNG is what juce::ImageFileFormat gives for the same bytes, pixel for
    pixel: an ARGB image with premultiplied colours. Other kinds of PNG give an ARGB image too (opaque
    where the file has no alpha). Whatever Corvane::PngReader refuses (damaged data, a damaged signature,
    other formats) gives an invalid image and goes to no other reader: JUCE's own image readers, whose
    libpng error handler does not survive every damaged file, never see the bytes. */
class PngDecoder
{
public:
    /** The picture, or an invalid image when the bytes are not a sound PNG. */
    static juce::Image decode (const void* data, size_t size);

    /** The picture of an image file of the window: decode() (its pictures are all PNG files). */
    static juce::Image load (const void* data, size_t size);
};
