/*
 * Gives PngReader small PNG files built in memory and checks either the exact pixels or the
 * refusal. The pixel test goes through decoded, which reads the header, sizes a buffer from it and
 * then decodes; the damage test calls decode directly with a buffer of its own. A last check shows
 * that a header promising far more than its data can hold is turned down without allocating
 * memory.
 */
#include <corvane_core/images/PngReader.h>

#include <support/AllocationCounter.h>
#include <support/PngTestFile.h>

#include <gtest/gtest.h>

#include <vector>

using Corvane::PngReader;
using Corvane::Testing::PngTestFile;
using Bytes = PngTestFile::Bytes;

namespace
{
/** Decodes into a buffer with a wider stride than needed; empty when the reader refuses. */
Bytes decoded (const Bytes& png, size_t& stride)
{
    PngReader::Header header;
    if (! PngReader::readHeader (png.data(), png.size(), header))
        return {};
    // The eight spare bytes after each row keep their 0xee filling unless the reader writes too
    // far. Two pixels give a stride of 16, of which bytes 8 to 15 must stay untouched.
    stride = header.width * 4 + 8;
    Bytes pixels (stride * header.height, 0xee);
    if (! PngReader::decode (png.data(), png.size(), pixels.data(), stride))
        return {};
    return pixels;
}
} // namespace

// Kinds of PNG besides 8-bit RGBA, read into premultiplied B, G, R, A.
TEST (PngReader, OtherKindsGiveTheirPixels)
{
    // The samples unpack from the high bits down. 0xa0 starts with the bits 1, 0, 1, giving white,
    // black, white; 0x40 holds the two-bit indexes 1 and 0, so the second palette colour comes
    // first. Colours are multiplied by alpha: 200, 100, 50 at 128 of 255 become 100, 50, 25 and
    // are stored as 25, 50, 100, 128.
    const struct
    {
        const char* what;
        Bytes png;
        std::vector<Bytes> expectedRows; // B, G, R, A per pixel
    } cases[] = {
        { "grey 8", PngTestFile::make (2, 8, 0, { { 0, 255 } }), { { 0, 0, 0, 255, 255, 255, 255, 255 } } },
        { "grey 1", PngTestFile::make (3, 1, 0, { { 0xa0 } }), { { 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255 } } },
        { "RGB 8", PngTestFile::make (2, 8, 2, { { 10, 20, 30, 200, 100, 0 } }), { { 30, 20, 10, 255, 0, 100, 200, 255 } } },
        { "palette 2", PngTestFile::make (2, 2, 3, { { 0x40 } }, { 1, 2, 3, 250, 251, 252 }), { { 252, 251, 250, 255, 3, 2, 1, 255 } } },
        { "RGBA 16", PngTestFile::make (2, 16, 6, { { 0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0 } }),
          { { 0, 0, 255, 255, 0, 0, 0, 0 } } },
        { "RGBA 8 (the fast path)", PngTestFile::make (2, 8, 6, { { 255, 0, 0, 255, 200, 100, 50, 128 } }),
          { { 0, 0, 255, 255, 25, 50, 100, 128 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        size_t stride = 0;
        const Bytes pixels = decoded (c.png, stride);
        // Must stop the test here, because the row iterators below would run outside an empty
        // buffer.
        ASSERT_FALSE (pixels.empty());
        for (size_t y = 0; y < c.expectedRows.size(); ++y)
        {
            const Bytes row (pixels.begin() + static_cast<std::ptrdiff_t> (y * stride),
                             pixels.begin() + static_cast<std::ptrdiff_t> (y * stride + c.expectedRows[y].size()));
            EXPECT_EQ (row, c.expectedRows[y]) << "row " << y;
            EXPECT_EQ (pixels[y * stride + c.expectedRows[y].size()], 0xee) << "wrote past the row";
        }
    }
}

TEST (PngReader, DamagedFilesAreRefusedWithoutLargeAllocations)
{
    const Bytes good = PngTestFile::make (3, 8, 2, { Bytes (9, 7), Bytes (9, 8) });
    Bytes cutShort = good, damagedStream = good, noImageData = PngTestFile::make (3, 8, 2, { Bytes (9, 7) });
    cutShort.resize (cutShort.size() - 20);
    // The last 12 bytes are the end chunk and the 4 before them a checksum, so 20 bytes from the
    // end lies within the image data.
    damagedStream[good.size() - 20] ^= 0x5a;
    // Keeps the 8 signature bytes and the 25 of the header chunk in front, and the 12 of the end
    // chunk behind.
    noImageData.erase (noImageData.begin() + 33, noImageData.end() - 12); // the image data chunk out
    const struct
    {
        const char* what;
        Bytes png;
    } cases[] = {
        { "16 bits, damaged header checksum", PngTestFile::sixteenBitsWithDamagedHeaderChecksum() },
        { "huge header over tiny data", PngTestFile::hugeHeaderOverTinyData() },
        { "cut short", cutShort },
        { "damaged stream", damagedStream },
        { "no image data", noImageData },
        { "not a PNG", Bytes (64, 7) },
        { "empty", Bytes {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bytes pixels (64 * 4, 0);
        EXPECT_FALSE (PngReader::decode (c.png.data(), c.png.size(), pixels.data(), 64 * 4));
    }

    // The header alone is refused: the stream cannot inflate to the rows it states.
    const Bytes huge = PngTestFile::hugeHeaderOverTinyData();
    ASSERT_EQ (huge.size(), 60u);
    PngReader::Header header;
    // Starts after huge is built, so that the test's own memory is not counted.
    Corvane::Testing::AllocationCounter counter;
    // Callers size their pixel buffer from this header, as decoded does, so the refusal has to
    // come here, before they allocate.
    EXPECT_FALSE (PngReader::readHeader (huge.data(), huge.size(), header));
    EXPECT_EQ (counter.allocations(), 0u);
}
