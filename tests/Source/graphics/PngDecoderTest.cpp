#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/PngDecoder.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <support/AllocationCounter.h>
#include <support/PngTestFile.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The general decoder (JUCE's, over libpng) is the reference: the same bytes must give the same pixels.

namespace
{
using Bytes = std::vector<unsigned char>;

using Corvane::Testing::PngTestFile;

struct PngSpec
{
    int width = 23, height = 9;
    int colourType = 6, bitDepth = 8, interlace = 0;
    std::vector<int> filters { 0 }; ///< filter type of row y: filters[y % size]
    int idatParts = 1;
    bool withEnd = true;
};

/** A PNG written by hand: rows of varied colours and alphas (0, 255 and between), each with the filter
    its spec gives, the compressed stream split over `idatParts` chunks. */
Bytes makePng (const PngSpec& spec)
{
    const int channels = spec.colourType == 6 ? 4 : 3;
    const size_t stride = static_cast<size_t> (spec.width * channels);
    Bytes pixels (stride * static_cast<size_t> (spec.height));
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
        {
            auto* p = &pixels[static_cast<size_t> (y) * stride + static_cast<size_t> (x * channels)];
            p[0] = static_cast<unsigned char> (x * 37 + y * 11);
            p[1] = static_cast<unsigned char> (x * 5 + y * 71);
            p[2] = static_cast<unsigned char> ((x ^ y) * 29);
            if (channels == 4)
                p[3] = static_cast<unsigned char> ((x + y) % 5 == 0 ? 0 : (x + y) % 5 == 1 ? 255 : x * 13 + y * 7);
        }
    // Filtering as an encoder does it, against the unfiltered neighbours.
    Bytes raw;
    const size_t bpp = static_cast<size_t> (channels);
    for (int y = 0; y < spec.height; ++y)
    {
        const int type = spec.filters[static_cast<size_t> (y) % spec.filters.size()];
        raw.push_back (static_cast<unsigned char> (type));
        const auto* row = &pixels[static_cast<size_t> (y) * stride];
        const auto* up = y > 0 ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i)
        {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up != nullptr ? up[i] : 0, c = (up != nullptr && i >= bpp) ? up[i - bpp] : 0;
            int predicted = 0;
            if (type == 1)
                predicted = a;
            else if (type == 2)
                predicted = b;
            else if (type == 3)
                predicted = (a + b) / 2;
            else if (type == 4)
            {
                const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
                predicted = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            }
            raw.push_back (static_cast<unsigned char> (row[i] - predicted));
        }
    }
    uLongf packedSize = compressBound (static_cast<uLong> (raw.size()));
    Bytes packed (packedSize);
    EXPECT_EQ (compress2 (packed.data(), &packedSize, raw.data(), static_cast<uLong> (raw.size()), 6), Z_OK);
    packed.resize (packedSize);

    Bytes png { 137, 80, 78, 71, 13, 10, 26, 10 };
    Bytes header;
    PngTestFile::putBig32 (header, static_cast<std::uint32_t> (spec.width));
    PngTestFile::putBig32 (header, static_cast<std::uint32_t> (spec.height));
    header.insert (header.end(), { static_cast<unsigned char> (spec.bitDepth), static_cast<unsigned char> (spec.colourType), 0, 0,
                                   static_cast<unsigned char> (spec.interlace) });
    PngTestFile::putChunk (png, "IHDR", header);
    PngTestFile::putChunk (png, "tEXt", Bytes { 'C', 0, 'x' }); // an ancillary chunk, skipped
    for (int part = 0; part < spec.idatParts; ++part)
    {
        const size_t from = packed.size() * static_cast<size_t> (part) / static_cast<size_t> (spec.idatParts);
        const size_t to = packed.size() * static_cast<size_t> (part + 1) / static_cast<size_t> (spec.idatParts);
        PngTestFile::putChunk (png, "IDAT", Bytes (packed.begin() + static_cast<std::ptrdiff_t> (from), packed.begin() + static_cast<std::ptrdiff_t> (to)));
    }
    if (spec.withEnd)
        PngTestFile::putChunk (png, "IEND", {});
    return png;
}

juce::Image reference (const Bytes& png)
{
    return juce::ImageFileFormat::loadFrom (png.data(), png.size());
}

/** Whether two pictures have the same format, size and bytes. */
::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid())
        return ::testing::AssertionFailure() << "invalid picture";
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "format or size differs";
    const juce::Image::BitmapData p (a, juce::Image::BitmapData::readOnly), q (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (p.getLinePointer (y), q.getLinePointer (y), static_cast<size_t> (a.getWidth() * p.pixelStride)) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (PngDecoder, EveryFilterAndChunkSplitGivesTheGeneralDecodersPixels)
{
    const struct
    {
        std::vector<int> filters;
        int idatParts, width, height;
    } cases[] = {
        { { 0 }, 1, 23, 9 }, { { 1 }, 1, 23, 9 },      { { 2 }, 1, 23, 9 },  { { 3 }, 1, 23, 9 },
        { { 4 }, 1, 23, 9 }, { { 4, 3, 2, 1, 0 }, 3, 23, 9 }, { { 3, 4 }, 7, 1, 5 }, { { 1, 4 }, 2, 301, 3 },
    };
    for (const auto& c : cases)
    {
        PngSpec spec;
        spec.filters = c.filters;
        spec.idatParts = c.idatParts;
        spec.width = c.width;
        spec.height = c.height;
        const auto png = makePng (spec);
        const auto decoded = PngDecoder::decode (png.data(), png.size());
        EXPECT_TRUE (samePixels (decoded, reference (png))) << "filters " << c.filters.front() << ".., " << c.idatParts << " parts";
    }
}

// Other kinds of PNG decode here too, to the general decoder's colours; damaged files give no picture
// and never reach the general decoder, whose libpng error handler does not survive some of them (the
// damaged 16-bit header crashed it). Data that is not PNG goes to the general decoder.
TEST (PngDecoder, OtherKindsDecodeHereAndDamageGivesNoPicture)
{
    const auto good = makePng ({});
    const auto made = [] (int colourType, int bitDepth, int interlace, bool withEnd, std::vector<int> filters) {
        PngSpec s;
        s.colourType = colourType;
        s.bitDepth = bitDepth;
        s.interlace = interlace;
        s.withEnd = withEnd;
        s.filters = std::move (filters);
        return makePng (s);
    };
    const auto rgb = made (2, 8, 0, true, { 1 });
    const auto rgbPicture = PngDecoder::load (rgb.data(), rgb.size());
    EXPECT_TRUE (samePixels (rgbPicture, reference (rgb).convertedToFormat (juce::Image::ARGB)));

    Bytes cutShort = good, damagedStream = good;
    cutShort.resize (cutShort.size() - 30);
    damagedStream[damagedStream.size() / 2] ^= 0x5a;
    const struct
    {
        const char* what;
        Bytes png;
    } cases[] = {
        { "no end chunk", made (6, 8, 0, false, { 0 }) },
        { "16 bits, too little data", made (6, 16, 0, true, { 0 }) },
        { "cut short", cutShort },
        { "unknown filter type", made (6, 8, 0, true, { 5 }) },
        { "damaged stream", damagedStream },
        { "16 bits, damaged header checksum", PngTestFile::sixteenBitsWithDamagedHeaderChecksum() },
        { "not a PNG", Bytes (64, 7) },
        { "empty", Bytes {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (PngDecoder::decode (c.png.data(), c.png.size()).isValid());
        EXPECT_FALSE (PngDecoder::load (c.png.data(), c.png.size()).isValid());
    }
}

// A damaged signature is refused, and the bytes go to no other reader: JUCE's PNG check looks at bytes 1 to 3
// only, and its libpng error handler did not survive "Not a PNG file". Other formats are not the window's.
TEST (PngDecoder, WhatThePngReaderRefusesGoesToNoOtherReader)
{
    PngSpec small;
    small.width = 4;
    small.height = 4;
    const auto sound = makePng (small);
    ASSERT_TRUE (PngDecoder::load (sound.data(), sound.size()).isValid());
    const auto damaged = [&] (size_t index, unsigned char value) {
        auto bytes = sound;
        bytes[index] = value;
        return bytes;
    };
    Bytes jpegStart { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0 };
    jpegStart.resize (64, 0);
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "first signature byte 'x'", damaged (0, 'x') },
        { "last signature byte 0x0B", damaged (7, 0x0B) },
        { "signature cut after \x89PNG", Bytes (sound.begin(), sound.begin() + 4) },
        { "the start of a JPEG file", jpegStart },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (PngDecoder::load (c.bytes.data(), c.bytes.size()).isValid());
    }
}

// A 60-byte header stating about 272 MB of pixels over a 3-byte stream is refused before anything is
// allocated for the picture.
TEST (PngDecoder, AHugeHeaderOverTinyDataAllocatesNothing)
{
    const auto png = PngTestFile::hugeHeaderOverTinyData();
    Corvane::Testing::AllocationCounter counter;
    EXPECT_FALSE (PngDecoder::load (png.data(), png.size()).isValid());
    EXPECT_EQ (counter.allocations(), 0u);
}

// Every picture the window uses decodes here, to the general decoder's pixels.
TEST (PngDecoder, EveryCataloguedPictureGivesTheGeneralDecodersPixels)
{
    PluginResourceLoader loader (juce::File (juce::String (CORVANE_BINARY_DIR) + "/Resources"), "rsc");
    std::set<juce::String> seen;
    for (const auto& e : ResourceCatalogue::entries)
    {
        const Corvane::String group (e.group), name (e.name);
        if (! seen.insert (loader.getSharedName (group, name)).second)
            continue;
        SCOPED_TRACE (juce::String (e.group) + "/" + e.name);
        const auto* bytes = loader.getArchive (group).getBinaryFile (name);
        ASSERT_NE (bytes, nullptr);
        const auto size = static_cast<size_t> (bytes->getSize());
        const auto decoded = PngDecoder::decode (bytes->getData(), size);
        EXPECT_TRUE (samePixels (decoded, juce::ImageFileFormat::loadFrom (bytes->getData(), size)));
    }
}
