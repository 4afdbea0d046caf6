/*
 * Validates PNG data held in memory and decodes it into rows of premultiplied B, G, R, A bytes.
 * walkChunks checks the chunk structure and fills the header before anything is inflated. By
 * header.plainRgba, decode then picks either one libdeflate inflate with the row filters undone
 * here, or libpng. Both ways finish in storeRow, so callers get the same pixel layout. Failure is
 * a false return, and some rows may already have been written by then.
 */
#include <corvane_core/images/PngReader.h>

#include <corvane_core/images/PixelMemory.h>

#include <libdeflate.h>
#include <png.h>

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
    // Each byte is widened before its shift, because a byte of 128 or more shifted by 24 would not
    // fit a signed int. Bytes 0, 0, 1, 2 give 258.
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
    // The order of the tests settles ties: a first, then b. With a = 10, b = 20, c = 12, p is 18
    // and the distances are 8, 2 and 6, so b is returned.
    if (pa <= pb && pa <= pc)
        return static_cast<unsigned char> (a);
    return static_cast<unsigned char> (pb <= pc ? b : c);
}
#else
// One pixel (four bytes) at a time: a pixel depends on the one before it, its four bytes do not depend
// on each other.
__m128i loadPixel (const unsigned char* p)
{
    // Copied rather than cast, since pixel data follows a one-byte filter type and so need not be
    // aligned.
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
    // SSE2 has no 16-bit absolute value, so the larger of x and -x is taken; the differences
    // passed in stay within -510 to 510.
    return _mm_max_epi16 (x, _mm_sub_epi16 (_mm_setzero_si128(), x));
}

__m128i choose (__m128i condition, __m128i yes, __m128i no)
{
    // Selects bit by bit, so each lane of the condition must be all ones or all zeros, as the
    // compare instructions give.
    return _mm_or_si128 (_mm_and_si128 (condition, yes), _mm_andnot_si128 (condition, no));
}
#endif

/** Undoes a row's filter in place, four bytes a pixel; `prior` is the row above, unfiltered (zeros above
    the first row). False for a filter type that does not exist. */
bool unfilter (int type, unsigned char* row, const unsigned char* prior, size_t length)
{
    constexpr size_t bpp = 4;
    // Filters work modulo 256, so the sum is meant to wrap: 200 + 100 stores 44.
    const auto add = [] (unsigned char& to, int value) { to = static_cast<unsigned char> (to + value); };
    switch (type)
    {
        case 0:
            return true;
        case 1:
            // Runs forwards because row[i - bpp] must already be unfiltered; the first pixel has
            // no left neighbour and stays as it is.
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
            // Whole pixels are loaded and stored, so length must be a multiple of four here; the
            // caller passes width * 4. For a = 3 and b = 4 the rounded average 4 loses the odd bit
            // and gives 3.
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
                // Widened to 16 bits because the differences below can be negative.
                const __m128i b = _mm_unpacklo_epi8 (loadPixel (prior + i), zero);
                // pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; ties go to a, then b
                const __m128i bc = _mm_sub_epi16 (b, c), ac = _mm_sub_epi16 (a, c);
                const __m128i pa = absolute (bc), pb = absolute (ac), pc = absolute (_mm_add_epi16 (bc, ac));
                const __m128i smallest = _mm_min_epi16 (pc, _mm_min_epi16 (pa, pb));
                const __m128i nearest = choose (_mm_cmpeq_epi16 (smallest, pa), a, choose (_mm_cmpeq_epi16 (smallest, pb), b, c));
                const __m128i value = _mm_add_epi8 (loadPixel (row + i), _mm_packus_epi16 (nearest, nearest));
                storePixel (row + i, value);
                // The pixel just restored becomes the left neighbour, and the one above becomes
                // the upper-left neighbour of the next pixel.
                a = _mm_unpacklo_epi8 (value, zero);
                c = b;
            }
#else
            // Without a left neighbour a and c count as zero, and the predictor then comes out as
            // b, the byte above.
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

/** Stores a row of RGBA pixels as premultiplied B, G, R, A (a colour times alpha, rounded to nearest
    with ties down; an opaque pixel unchanged). `source` may be `destination`. */
void storeRow (const unsigned char* source, unsigned char* destination, std::uint32_t width)
{
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi16 (255), half = _mm_set1_epi16 (0x7f);
    // The arguments run from the highest lane down, so this marks lanes 3 and 7, the alphas of the
    // two pixels convert handles at once.
    const __m128i alphaLanes = _mm_set_epi16 (-1, 0, 0, 0, -1, 0, 0, 0);
    const auto convert = [&] (__m128i rgba) {
        const __m128i alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (rgba, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
        // The largest value, 255 * 255 + 127 = 65152, still fits an unsigned 16-bit lane. Colour
        // 200 at alpha 128 gives 25727, shifted down to 100.
        const __m128i scaled = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (rgba, alpha), half), 8);
        // Opaque pixels bypass the scaling because the shift divides by 256: 255 at alpha 255
        // would come out as 254. The alpha lanes are kept too, so alpha is never multiplied by
        // itself.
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
    // Takes the last zero to three pixels after the vector loop, or the whole row without SSE2.
    for (; x < width; ++x)
    {
        const unsigned char* s = source + 4 * x;
        // All four bytes are read before any is written, since with source equal to destination
        // d[0] overwrites the red value.
        const unsigned r = s[0], g = s[1], b = s[2], a = s[3];
        const auto scale = [a] (unsigned c) { return static_cast<unsigned char> (a == 255 ? c : (c * a + 0x7f) >> 8); };
        unsigned char* d = destination + 4 * x;
        d[0] = scale (b);
        d[1] = scale (g);
        d[2] = scale (r);
        d[3] = static_cast<unsigned char> (a);
    }
}

/** Most bytes a zlib stream of `size` bytes can inflate to: deflate's best case codes 258 bytes in two
    bits (1032 to a byte), and a stream carries at least its two-byte header and four-byte check. */
std::uint64_t mostInflatedFrom (std::uint64_t size)
{
    // A stream of 16 bytes is allowed up to 10 * 1032 + 258 = 10578 bytes.
    return size < 6 ? 0 : (size - 6) * 1032 + 258;
}

bool allowedDepth (int colourType, int depth)
{
    switch (colourType)
    {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

int channelsOf (int colourType)
{
    // Palette pictures count as one channel, because a pixel stores just an index.
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

const unsigned char signature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };

/** Walks the chunks: the header first, then the image data in one or more chunks, up to the end chunk.
    Calls `onImageData` with each image data chunk's body. */
template <typename OnImageData>
bool walkChunks (const unsigned char* bytes, size_t size, Corvane::PngReader::Header& header, OnImageData&& onImageData)
{
    bool seenHeader = false, ended = false, transparency = false;
    int depth = 0, colourType = 0, interlace = 0;
    std::uint64_t imageDataBytes = 0;
    // Starts behind the signature, so callers must have checked isPng first: with fewer than eight
    // bytes size - at would wrap. The 12 bytes are a chunk's length, type and checksum fields.
    for (size_t at = 8; ! ended && size - at >= 12;)
    {
        const std::uint32_t length = readBig32 (bytes + at);
        // Compared by subtraction, so a huge length cannot overflow; passing it also keeps at from
        // moving beyond size.
        if (length > size - at - 12)
            return false;
        const auto* type = bytes + at + 4;
        const auto* body = bytes + at + 8;
        at += 12 + static_cast<size_t> (length);
        if (! seenHeader)
        {
            if (std::memcmp (type, "IHDR", 4) != 0 || length != 13)
                return false;
            header.width = readBig32 (body);
            header.height = readBig32 (body + 4);
            depth = body[8];
            colourType = body[9];
            interlace = body[12];
            if (! allowedDepth (colourType, depth) || body[10] != 0 || body[11] != 0 || interlace > 1)
                return false;
            // The limit on each side keeps the 64-bit product from overflowing before it is
            // compared with maxPixels.
            if (header.width == 0 || header.height == 0 || header.width > (1u << 24) || header.height > (1u << 24)
                || static_cast<std::int64_t> (header.width) * header.height > Corvane::PngReader::maxPixels)
                return false;
            // From here on a second IHDR matches no branch but the last and is refused as an
            // unknown critical chunk.
            seenHeader = true;
        }
        else if (std::memcmp (type, "IDAT", 4) == 0)
        {
            imageDataBytes += length;
            onImageData (body, static_cast<size_t> (length));
        }
        else if (std::memcmp (type, "IEND", 4) == 0)
            ended = true;
        else if (std::memcmp (type, "tRNS", 4) == 0)
            transparency = true;
        else if ((type[0] & 0x20) == 0 && std::memcmp (type, "PLTE", 4) != 0)
            return false; // a critical chunk nobody here knows
    }
    // Data that runs out before IEND is refused. The demand for image data also lets
    // decodePlainRgba take the first entry of its list unchecked.
    if (! ended || imageDataBytes == 0)
        return false;

    // Every pixel's bits must be in the inflated data (rows and their filter bytes aside).
    const auto bitsPerPixel = static_cast<std::uint64_t> (depth * channelsOf (colourType));
    // Rounded up to whole bytes: 3 x 3 pixels of one bit are 9 bits, so 2 bytes. A small file
    // claiming a vast picture thus fails before any buffer is allocated for it.
    const std::uint64_t leastRawBytes = (static_cast<std::uint64_t> (header.width) * header.height * bitsPerPixel + 7) / 8;
    if (leastRawBytes > mostInflatedFrom (imageDataBytes))
        return false;
    header.plainRgba = colourType == 6 && depth == 8 && interlace == 0 && ! transparency;
    return true;
}

/** The plain RGBA picture: one whole-buffer inflate, rows unfiltered in place. */
bool decodePlainRgba (const unsigned char* bytes, size_t size, unsigned char* pixels, size_t stride)
{
    Corvane::PngReader::Header header;
    // Holds pointers into the caller's bytes, not copies.
    std::vector<std::pair<const unsigned char*, size_t>> imageData;
    if (! walkChunks (bytes, size, header, [&] (const unsigned char* body, size_t length) { imageData.emplace_back (body, length); }))
        return false;

    // The image data is one zlib stream, split over the chunks.
    std::vector<unsigned char> joined;
    const unsigned char* stream = imageData.front().first;
    size_t streamSize = imageData.front().second;
    if (imageData.size() > 1)
    {
        size_t total = 0;
        for (const auto& part : imageData)
            total += part.second;
        // Reserving first fixes the address, so the pages mapped next are the ones the inserts
        // fill without reallocating.
        joined.reserve (total);
        Corvane::PixelMemory::mapForWriting (joined.data(), total);
        for (const auto& [part, length] : imageData)
            joined.insert (joined.end(), part, part + length);
        stream = joined.data();
        streamSize = joined.size();
    }
    // The extra byte is the filter type in front of each row: a 2 x 2 picture needs 2 * 9 = 18 raw
    // bytes.
    const size_t rowBytes = 1 + static_cast<size_t> (header.width) * 4;
    const size_t rawSize = rowBytes * header.height;
    if (rawSize > mostInflatedFrom (streamSize))
        return false;
    const std::unique_ptr<unsigned char[]> raw (new (std::nothrow) unsigned char[rawSize]);
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor (libdeflate_alloc_decompressor());
    if (raw == nullptr || decompressor == nullptr)
        return false;
    Corvane::PixelMemory::mapForWriting (raw.get(), rawSize);
    size_t inflated = 0;
    // Given a place for the size, libdeflate also reports success for output shorter than the
    // buffer, so the size must be compared; otherwise uninitialised bytes would be read as rows.
    if (libdeflate_zlib_decompress (decompressor.get(), stream, streamSize, raw.get(), rawSize, &inflated) != LIBDEFLATE_SUCCESS
        || inflated != rawSize)
        return false;

    const std::vector<unsigned char> zeros (rowBytes - 1, 0);
    const unsigned char* prior = zeros.data();
    for (std::uint32_t y = 0; y < header.height; ++y)
    {
        unsigned char* row = raw.get() + rowBytes * y;
        if (! unfilter (row[0], row + 1, prior, rowBytes - 1))
            return false;
        // The premultiplied result goes to the caller's buffer and leaves raw alone, because the
        // next row's filter needs this row as unfiltered RGBA.
        storeRow (row + 1, pixels + stride * y, header.width);
        prior = row + 1;
    }
    return true;
}

/** Any other PNG, through libpng's simplified reader (its errors end in its own handler), as RGBA. */
bool decodeOther (const unsigned char* bytes, size_t size, const Corvane::PngReader::Header& header, unsigned char* pixels,
                  size_t stride)
{
    // libpng takes the row stride as a signed 32-bit number.
    if (stride > static_cast<size_t> (INT32_MAX))
        return false;
    png_image image;
    // libpng expects the structure zeroed and its version set before the first call.
    std::memset (&image, 0, sizeof (image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&image, bytes, size) == 0)
    {
        png_image_free (&image);
        return false;
    }
    // The caller's stride was checked against our own header, so libpng must agree on the size
    // before it writes any rows.
    if (image.width != header.width || image.height != header.height)
    {
        png_image_free (&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    const bool read = png_image_finish_read (&image, nullptr, pixels, static_cast<png_int_32> (stride), nullptr) != 0;
    png_image_free (&image);
    if (! read)
        return false;
    // libpng delivered RGBA with colours not multiplied by alpha, so each row is converted in
    // place.
    for (std::uint32_t y = 0; y < header.height; ++y)
        storeRow (pixels + stride * y, pixels + stride * y, header.width);
    return true;
}
} // namespace

namespace Corvane
{

bool PngReader::isPng (const void* data, size_t size)
{
    return data != nullptr && size >= 8 && std::memcmp (data, signature, 8) == 0;
}

bool PngReader::readHeader (const void* data, size_t size, Header& header)
{
    // Width and height may be filled in even when the result is false, as walkChunks stores them
    // before its later checks; use the header only after true.
    header = {};
    return isPng (data, size) && walkChunks (static_cast<const unsigned char*> (data), size, header, [] (const unsigned char*, size_t) {});
}

bool PngReader::decode (const void* data, size_t size, unsigned char* pixels, size_t stride)
{
    Header header;
    // The header is read first because the stride check needs its width. The stride counts bytes,
    // and pixels must have room for header.height rows at that spacing.
    if (! readHeader (data, size, header) || pixels == nullptr || stride < static_cast<size_t> (header.width) * 4)
        return false;
    const auto* bytes = static_cast<const unsigned char*> (data);
    return header.plainRgba ? decodePlainRgba (bytes, size, pixels, stride) : decodeOther (bytes, size, header, pixels, stride);
}

} // namespace Corvane
