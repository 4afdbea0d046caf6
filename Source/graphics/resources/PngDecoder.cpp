#include "graphics/resources/PngDecoder.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
std::uint32_t readBig32 (const unsigned char* p)
{
    return (static_cast<std::uint32_t> (p[0]) << 24) | (static_cast<std::uint32_t> (p[1]) << 16)
           | (static_cast<std::uint32_t> (p[2]) << 8) | static_cast<std::uint32_t> (p[3]);
}

struct FreeDecompressor
{
    void operator() (libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor (decompressor); }
};

unsigned char paeth (int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<unsigned char> (a);
    return static_cast<unsigned char> (pb <= pc ? b : c);
}

/** Undoes a row's filter in place, four bytes a pixel; `prior` is the row above, unfiltered (zeros above
    the first row). False for a filter type that does not exist. */
bool unfilter (int type, unsigned char* row, const unsigned char* prior, size_t length)
{
    constexpr size_t bpp = 4;
    const auto add = [] (unsigned char& to, int value) { to = static_cast<unsigned char> (to + value); };
    switch (type)
    {
        case 0:
            return true;
        case 1:
            for (size_t i = bpp; i < length; ++i)
                add (row[i], row[i - bpp]);
            return true;
        case 2:
            for (size_t i = 0; i < length; ++i)
                add (row[i], prior[i]);
            return true;
        case 3:
            for (size_t i = 0; i < bpp && i < length; ++i)
                add (row[i], prior[i] >> 1);
            for (size_t i = bpp; i < length; ++i)
                add (row[i], (row[i - bpp] + prior[i]) >> 1);
            return true;
        case 4:
            for (size_t i = 0; i < bpp && i < length; ++i)
                add (row[i], prior[i]);
            for (size_t i = bpp; i < length; ++i)
                add (row[i], paeth (row[i - bpp], prior[i], prior[i - bpp]));
            return true;
        default:
            return false;
    }
}
} // namespace

juce::Image PngDecoder::decode (const void* data, size_t size)
{
    static const unsigned char signature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return {};

    // The chunks: the header first, the image data in one or more chunks, the end. Other critical
    // chunks than a suggested palette mean a kind of file this does not handle; ancillary ones are skipped.
    std::uint32_t width = 0, height = 0;
    bool header = false, ended = false;
    std::vector<std::pair<const unsigned char*, size_t>> imageData;
    for (size_t at = 8; ! ended && size - at >= 12;)
    {
        const std::uint32_t length = readBig32 (bytes + at);
        if (length > size - at - 12)
            return {};
        const auto* type = bytes + at + 4;
        const auto* body = bytes + at + 8;
        at += 12 + static_cast<size_t> (length);
        if (! header)
        {
            if (std::memcmp (type, "IHDR", 4) != 0 || length != 13)
                return {};
            width = readBig32 (body);
            height = readBig32 (body + 4);
            // 8 bits, RGBA, deflate, adaptive filters, not interlaced
            if (body[8] != 8 || body[9] != 6 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return {};
            if (width == 0 || height == 0 || width > (1u << 24) || height > (1u << 24)
                || static_cast<std::int64_t> (width) * height > maxPixels)
                return {};
            header = true;
        }
        else if (std::memcmp (type, "IDAT", 4) == 0)
            imageData.emplace_back (body, length);
        else if (std::memcmp (type, "IEND", 4) == 0)
            ended = true;
        else if (std::memcmp (type, "tRNS", 4) == 0 || ((type[0] & 0x20) == 0 && std::memcmp (type, "PLTE", 4) != 0))
            return {};
    }
    if (! ended || imageData.empty())
        return {};

    // The image data is one zlib stream, split over the chunks.
    std::vector<unsigned char> joined;
    const unsigned char* stream = imageData.front().first;
    size_t streamSize = imageData.front().second;
    if (imageData.size() > 1)
    {
        for (const auto& [part, length] : imageData)
            joined.insert (joined.end(), part, part + length);
        stream = joined.data();
        streamSize = joined.size();
    }
    const size_t rowBytes = 1 + static_cast<size_t> (width) * 4;
    const size_t rawSize = rowBytes * height;
    const std::unique_ptr<unsigned char[]> raw (new (std::nothrow) unsigned char[rawSize]);
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor (libdeflate_alloc_decompressor());
    if (raw == nullptr || decompressor == nullptr)
        return {};
    size_t inflated = 0;
    if (libdeflate_zlib_decompress (decompressor.get(), stream, streamSize, raw.get(), rawSize, &inflated) != LIBDEFLATE_SUCCESS
        || inflated != rawSize)
        return {};

    // Rows unfiltered in place and stored as premultiplied ARGB, as the general decoder stores them.
    juce::Image image (juce::Image::ARGB, static_cast<int> (width), static_cast<int> (height), false);
    image.getProperties()->set ("originalImageHadAlpha", true);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    const std::vector<unsigned char> zeros (rowBytes - 1, 0);
    const unsigned char* prior = zeros.data();
    for (std::uint32_t y = 0; y < height; ++y)
    {
        unsigned char* row = raw.get() + rowBytes * y;
        if (! unfilter (row[0], row + 1, prior, rowBytes - 1))
            return {};
        const unsigned char* source = row + 1;
        auto* destination = out.getLinePointer (static_cast<int> (y));
        for (std::uint32_t x = 0; x < width; ++x, source += 4, destination += out.pixelStride)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (destination);
            pixel->setARGB (source[3], source[0], source[1], source[2]);
            pixel->premultiply();
        }
        prior = row + 1;
    }
    return image;
}

juce::Image PngDecoder::load (const void* data, size_t size)
{
    auto image = decode (data, size);
    return image.isValid() ? image : juce::ImageFileFormat::loadFrom (data, size);
}
