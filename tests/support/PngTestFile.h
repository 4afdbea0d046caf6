#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane::Testing
{

/** Writes small PNG files for tests: any colour type and bit depth, rows unfiltered, one image data chunk. */
struct PngTestFile
{
    using Bytes = std::vector<unsigned char>;

    static void putBig32 (Bytes& out, std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back (static_cast<unsigned char> ((v >> shift) & 0xff));
    }

    static void putChunk (Bytes& out, const char* type, const Bytes& body)
    {
        putBig32 (out, static_cast<std::uint32_t> (body.size()));
        const size_t typeAt = out.size();
        out.insert (out.end(), type, type + 4);
        out.insert (out.end(), body.begin(), body.end());
        putBig32 (out, static_cast<std::uint32_t> (crc32 (0, out.data() + typeAt, static_cast<uInt> (out.size() - typeAt))));
    }

    static Bytes header (std::uint32_t width, std::uint32_t height, int depth, int colourType)
    {
        Bytes h;
        putBig32 (h, width);
        putBig32 (h, height);
        h.insert (h.end(), { static_cast<unsigned char> (depth), static_cast<unsigned char> (colourType), 0, 0, 0 });
        return h;
    }

    /** `rows`: each row's bytes as the file stores them, without the filter byte. `palette`: RGB triples
        for colour type 3. */
    static Bytes make (std::uint32_t width, int depth, int colourType, const std::vector<Bytes>& rows, const Bytes& palette = {})
    {
        Bytes raw;
        for (const auto& row : rows)
        {
            raw.push_back (0);
            raw.insert (raw.end(), row.begin(), row.end());
        }
        uLongf packedSize = compressBound (static_cast<uLong> (raw.size()));
        Bytes packed (packedSize);
        compress2 (packed.data(), &packedSize, raw.data(), static_cast<uLong> (raw.size()), 9);
        packed.resize (packedSize);

        Bytes png { 137, 80, 78, 71, 13, 10, 26, 10 };
        putChunk (png, "IHDR", header (width, static_cast<std::uint32_t> (rows.size()), depth, colourType));
        if (! palette.empty())
            putChunk (png, "PLTE", palette);
        putChunk (png, "IDAT", packed);
        putChunk (png, "IEND", {});
        return png;
    }

    /** A 16-bit RGBA picture of 3 x 2 pixels whose header checksum is damaged. */
    static Bytes sixteenBitsWithDamagedHeaderChecksum()
    {
        const Bytes row (3 * 8, 0x80);
        Bytes png = make (3, 16, 6, { row, row });
        png[8 + 8 + 13] ^= 0x5a; // first byte of the header chunk's CRC
        return png;
    }

    /** A 60-byte file whose header states 8300 x 8200 RGBA pixels (about 272 MB raw) over a 3-byte stream. */
    static Bytes hugeHeaderOverTinyData()
    {
        Bytes png { 137, 80, 78, 71, 13, 10, 26, 10 };
        putChunk (png, "IHDR", header (8300, 8200, 8, 6));
        putChunk (png, "IDAT", { 0x78, 0x9c, 0x63 });
        putChunk (png, "IEND", {});
        return png;
    }
};

} // namespace Corvane::Testing
