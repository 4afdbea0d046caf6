// Fuzzes the PNG reader behind the window's pictures: the header check, then decoding into a buffer of
// exactly the size it states (AddressSanitizer sees any write past a row).

#include <corvane_core/images/PngReader.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (std::uint8_t const* data, std::size_t size)
{
    Corvane::PngReader::Header header;
    if (! Corvane::PngReader::readHeader (data, size, header))
    {
        unsigned char pixel[4];
        if (Corvane::PngReader::decode (data, size, pixel, sizeof (pixel)))
            __builtin_trap(); // what the header check refuses never decodes
        return 0;
    }
    // The header check bounds a picture by what its data can inflate to: about 1032 bytes to a byte.
    const std::uint64_t bytes = std::uint64_t (header.width) * header.height * 4;
    if (bytes > std::uint64_t (size) * 1032 * 32 + 4096)
        __builtin_trap();
    const size_t stride = size_t (header.width) * 4;
    const std::unique_ptr<unsigned char[]> pixels (new unsigned char[stride * header.height]);
    Corvane::PngReader::decode (data, size, pixels.get(), stride);
    return 0;
}
