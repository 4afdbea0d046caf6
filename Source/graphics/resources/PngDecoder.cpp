#include "graphics/resources/PngDecoder.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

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

#if ! defined(__SSE2__)
unsigned char paeth (int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<unsigned char> (a);
    return static_cast<unsigned char> (pb <= pc ? b : c);
}
#else
// One pixel (four bytes) at a time: a pixel depends on the one before it, its four bytes do not depend
// on each other.
__m128i loadPixel (const unsigned char* p)
{
    std::int32_t v;
    std::memcpy (&v, p, 4);
    return _mm_cvtsi32_si128 (v);
}

void storePixel (unsigned char* p, __m128i v)
{
    const std::int32_t w = _mm_cvtsi128_si32 (v);
    std::memcpy (p, &w, 4);
}

__m128i absolute (__m128i x)
{
    return _mm_max_epi16 (x, _mm_sub_epi16 (_mm_setzero_si128(), x));
}

__m128i choose (__m128i condition, __m128i yes, __m128i no)
{
    return _mm_or_si128 (_mm_and_si128 (condition, yes), _mm_andnot_si128 (condition, no));
}
#endif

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
        {
#if defined(__SSE2__)
            const __m128i one = _mm_set1_epi8 (1);
            __m128i a = _mm_setzero_si128();
            for (size_t i = 0; i < length; i += bpp)
            {
                const __m128i b = loadPixel (prior + i);
                // floor ((a + b) / 2): the rounded-up average less the odd bit
                const __m128i average = _mm_sub_epi8 (_mm_avg_epu8 (a, b), _mm_and_si128 (_mm_xor_si128 (a, b), one));
                a = _mm_add_epi8 (loadPixel (row + i), average);
                storePixel (row + i, a);
            }
#else
            for (size_t i = 0; i < bpp && i < length; ++i)
                add (row[i], prior[i] >> 1);
            for (size_t i = bpp; i < length; ++i)
                add (row[i], (row[i - bpp] + prior[i]) >> 1);
#endif
            return true;
        }
        case 4:
        {
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            __m128i a = zero, c = zero;
            for (size_t i = 0; i < length; i += bpp)
            {
                const __m128i b = _mm_unpacklo_epi8 (loadPixel (prior + i), zero);
                // pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; ties go to a, then b
                const __m128i bc = _mm_sub_epi16 (b, c), ac = _mm_sub_epi16 (a, c);
                const __m128i pa = absolute (bc), pb = absolute (ac), pc = absolute (_mm_add_epi16 (bc, ac));
                const __m128i smallest = _mm_min_epi16 (pc, _mm_min_epi16 (pa, pb));
                const __m128i nearest = choose (_mm_cmpeq_epi16 (smallest, pa), a, choose (_mm_cmpeq_epi16 (smallest, pb), b, c));
                const __m128i value = _mm_add_epi8 (loadPixel (row + i), _mm_packus_epi16 (nearest, nearest));
                storePixel (row + i, value);
                a = _mm_unpacklo_epi8 (value, zero);
                c = b;
            }
#else
            for (size_t i = 0; i < bpp && i < length; ++i)
                add (row[i], prior[i]);
            for (size_t i = bpp; i < length; ++i)
                add (row[i], paeth (row[i - bpp], prior[i], prior[i - bpp]));
#endif
            return true;
        }
        default:
            return false;
    }
}

/** Stores a row of RGBA pixels as premultiplied ARGB (a colour times alpha, rounded as JUCE's pixels
    round it; an opaque pixel unchanged). */
void storeRow (const unsigned char* source, unsigned char* destination, std::uint32_t width)
{
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi16 (255), half = _mm_set1_epi16 (0x7f);
    const __m128i alphaLanes = _mm_set_epi16 (-1, 0, 0, 0, -1, 0, 0, 0);
    const auto convert = [&] (__m128i rgba) {
        const __m128i alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (rgba, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
        const __m128i scaled = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (rgba, alpha), half), 8);
        const __m128i kept = _mm_or_si128 (_mm_cmpeq_epi16 (alpha, opaque), alphaLanes);
        const __m128i premultiplied = choose (kept, rgba, scaled);
        // R G B A -> B G R A
        return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (premultiplied, _MM_SHUFFLE (3, 0, 1, 2)), _MM_SHUFFLE (3, 0, 1, 2));
    };
    for (; x + 4 <= width; x += 4)
    {
        const __m128i pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 4 * x));
        const __m128i low = convert (_mm_unpacklo_epi8 (pixels, zero)), high = convert (_mm_unpackhi_epi8 (pixels, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + 4 * x), _mm_packus_epi16 (low, high));
    }
#endif
    for (; x < width; ++x)
    {
        const unsigned char* s = source + 4 * x;
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (destination + 4 * x);
        pixel->setARGB (s[3], s[0], s[1], s[2]);
        pixel->premultiply();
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
    if (out.pixelStride != 4)
        return {};
    const std::vector<unsigned char> zeros (rowBytes - 1, 0);
    const unsigned char* prior = zeros.data();
    for (std::uint32_t y = 0; y < height; ++y)
    {
        unsigned char* row = raw.get() + rowBytes * y;
        if (! unfilter (row[0], row + 1, prior, rowBytes - 1))
            return {};
        storeRow (row + 1, out.getLinePointer (static_cast<int> (y)), width);
        prior = row + 1;
    }
    return image;
}

juce::Image PngDecoder::load (const void* data, size_t size)
{
    auto image = decode (data, size);
    return image.isValid() ? image : juce::ImageFileFormat::loadFrom (data, size);
}
