#pragma once

#include <cstddef>
#include <cstdint>

namespace Corvane
{

/** Reads PNG pictures into premultiplied 8-bit pixels stored B, G, R, A in memory (the byte order of a
    JUCE ARGB image on a little-endian machine), without JUCE.

    8-bit RGBA pictures that are not interlaced (every picture the window ships) go through a whole-buffer
    inflater and hand-written row filters; every other kind of PNG through libpng's simplified reader,
    which catches its own errors. Damaged data of any kind gives false, never a crash, and nothing is
    allocated for a picture before the data has been found able to hold it. */
class PngReader
{
public:
    struct Header
    {
        std::uint32_t width = 0, height = 0;
        /** An 8-bit RGBA picture without interlacing or transparency chunk. */
        bool plainRgba = false;
    };

    /** Largest picture read, in pixels. */
    static constexpr std::int64_t maxPixels = 64 * 1024 * 1024;

    /** Whether the bytes start with the PNG signature. */
    static bool isPng (const void* data, size_t size);

    /** Checks the chunk layout and the header and fills `header`. False for anything but a PNG whose
        header is sound, whose chunks lie inside the data, that ends with its end chunk and whose
        compressed image data is large enough to inflate to the picture its header states. */
    static bool readHeader (const void* data, size_t size, Header& header);

    /** Decodes into `pixels`: height rows of width * 4 bytes, `stride` bytes apart (stride >= width * 4).
        The rows are only partly written when this returns false. */
    static bool decode (const void* data, size_t size, unsigned char* pixels, size_t stride);

    /** The whole way from bytes to a picture: readHeader, then `allocate (width, height, stride)` for the
        destination (it returns the first of height rows, `stride` bytes apart with stride >= width * 4, or a
        null pointer to give up), then decode into it. Only bytes that the header check accepts reach the
        allocation; what it refuses gives false and goes nowhere else. */
    template <typename Allocate>
    static bool load (const void* data, size_t size, Allocate&& allocate)
    {
        Header header;
        if (! readHeader (data, size, header))
            return false;
        size_t stride = 0;
        unsigned char* pixels = allocate (header.width, header.height, stride);
        return pixels != nullptr && decode (data, size, pixels, stride);
    }
};

} // namespace Corvane
