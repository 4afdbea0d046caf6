#include "graphics/resources/PngDecoder.h"

#include <corvane_core/images/PixelMemory.h>
#include <corvane_core/images/PngReader.h>

#include <optional>

juce::Image PngDecoder::decode (const void* data, size_t size)
{
    juce::Image image;
    std::optional<juce::Image::BitmapData> out;
    // The rows go straight into the image, stored as the general decoder stores them.
    const auto allocate = [&] (std::uint32_t width, std::uint32_t height, size_t& stride) -> unsigned char* {
        image = juce::Image (juce::Image::ARGB, static_cast<int> (width), static_cast<int> (height), false);
        image.getProperties()->set ("originalImageHadAlpha", true);
        out.emplace (image, juce::Image::BitmapData::writeOnly);
        if (out->pixelStride != 4 || out->lineStride < 4 * out->width)
            return nullptr;
        stride = static_cast<size_t> (out->lineStride);
        // Mapped in one go rather than a page at a time as the rows arrive.
        Corvane::PixelMemory::mapForWriting (out->data, stride * height);
        return out->data;
    };
    const bool decoded = Corvane::PngReader::load (data, size, allocate);
    out.reset();
    return decoded ? image : juce::Image();
}

juce::Image PngDecoder::load (const void* data, size_t size)
{
    return decode (data, size);
}
