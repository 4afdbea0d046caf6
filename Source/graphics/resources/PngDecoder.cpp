#include "graphics/resources/PngDecoder.h"

#include <corvane_core/images/PngReader.h>

juce::Image PngDecoder::decode (const void* data, size_t size)
{
    Corvane::PngReader::Header header;
    if (! Corvane::PngReader::readHeader (data, size, header))
        return {};

    // The rows go straight into the image, stored as the general decoder stores them.
    juce::Image image (juce::Image::ARGB, static_cast<int> (header.width), static_cast<int> (header.height), false);
    image.getProperties()->set ("originalImageHadAlpha", true);
    {
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        if (out.pixelStride != 4 || out.lineStride < 4 * out.width
            || ! Corvane::PngReader::decode (data, size, out.data, static_cast<size_t> (out.lineStride)))
            return {};
    }
    return image;
}

juce::Image PngDecoder::load (const void* data, size_t size)
{
    if (Corvane::PngReader::isPng (data, size))
        return decode (data, size);
    return juce::ImageFileFormat::loadFrom (data, size);
}
