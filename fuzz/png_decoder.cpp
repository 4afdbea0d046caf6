// Fuzzes the way the window's pictures are decoded (PngDecoder::load runs Corvane::PngReader::load and only
// supplies a JUCE image as the destination; no other reader ever sees the bytes): the header check, the
// destination asked for only what it accepts, bounded by what the data can hold, then decoding into a buffer
// of exactly the size it states (AddressSanitizer sees any write past a row). The destination's rows lie
// as a JUCE ARGB image lays them out, or further apart when the first byte of the data is odd.

#include <corvane_core/images/PngReader.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (std::uint8_t const* data, std::size_t size)
{
    Corvane::PngReader::Header header;
    const bool accepted = Corvane::PngReader::readHeader (data, size, header);
    std::unique_ptr<unsigned char[]> pixels;
    bool allocated = false;
    const auto allocate = [&] (std::uint32_t width, std::uint32_t height, size_t& stride) {
        if (! accepted || width != header.width || height != header.height)
            __builtin_trap(); // only what the header check accepts reaches the destination
        // The header check bounds a picture by what its data can inflate to: about 1032 bytes to a byte.
        const std::uint64_t bytes = std::uint64_t (width) * height * 4;
        if (bytes > std::uint64_t (size) * 1032 * 32 + 4096)
            __builtin_trap();
        stride = size_t (width) * 4 + ((data[0] & 1) != 0 ? 12 : 0);
        pixels.reset (new unsigned char[stride * (height - 1) + size_t (width) * 4]);
        allocated = true;
        return pixels.get();
    };
    const bool decoded = Corvane::PngReader::load (data, size, allocate);
    if (decoded && ! allocated)
        __builtin_trap();
    if (! accepted)
    {
        unsigned char pixel[4];
        if (Corvane::PngReader::decode (data, size, pixel, sizeof (pixel)))
            __builtin_trap(); // what the header check refuses never decodes
    }
    return 0;
}
