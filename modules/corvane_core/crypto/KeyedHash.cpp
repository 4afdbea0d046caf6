/*
 * Computes SipHash-2-4 over a byte range and supplies the key used by default. Four state words
 * start from the key, take in the input eight bytes at a time, and are then mixed further and
 * folded into one 64-bit result. Default-constructed objects share the process key, so their
 * hashes agree within a run.
 */
#include <corvane_core/crypto/KeyedHash.h>

#include <chrono>
#include <random>

namespace Corvane
{

namespace
{
// bits must be 1 to 63: at 0 the right shift would be by 64, which is undefined.
inline std::uint64_t rotateLeft (std::uint64_t x, int bits) noexcept
{
    return (x << bits) | (x >> (64 - bits));
}

/** Eight bytes as a little-endian word, whatever the machine's byte order. */
inline std::uint64_t littleEndianWord (unsigned char const* bytes, std::size_t count) noexcept
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= static_cast<std::uint64_t> (bytes[i]) << (8 * i);
    return word;
}

struct SipState
{
    std::uint64_t v0, v1, v2, v3;

    void round() noexcept
    {
        v0 += v1;
        v1 = rotateLeft (v1, 13);
        v1 ^= v0;
        v0 = rotateLeft (v0, 32);
        v2 += v3;
        v3 = rotateLeft (v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotateLeft (v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotateLeft (v1, 17);
        v1 ^= v2;
        v2 = rotateLeft (v2, 32);
    }

    // The two rounds per word are the 2 in SipHash-2-4.
    void absorb (std::uint64_t m) noexcept
    {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
};

KeyedHash::Key drawKey()
{
    KeyedHash::Key key;
    try
    {
        std::random_device source;
        const auto draw = [&source] {
            return (static_cast<std::uint64_t> (source()) << 32) ^ static_cast<std::uint64_t> (source());
        };
        key.k0 = draw();
        key.k1 = draw();
    }
    catch (...)
    {
        // No random source: the clock and the position of this function's frame still differ between runs.
        int here = 0;
        key.k0 = static_cast<std::uint64_t> (std::chrono::high_resolution_clock::now().time_since_epoch().count());
        key.k1 = reinterpret_cast<std::uintptr_t> (&here) * 0x9e3779b97f4a7c15ull;
    }
    return key;
}
} // namespace

KeyedHash::Key const& KeyedHash::processKey()
{
    // A function-local static is initialised once, even when several threads arrive together.
    static const Key key = drawKey();
    return key;
}

KeyedHash::KeyedHash() noexcept : key (processKey())
{
}

std::uint64_t KeyedHash::operator() (void const* data, std::size_t size) const noexcept
{
    SipState s { key.k0 ^ 0x736f6d6570736575ull,
                 key.k1 ^ 0x646f72616e646f6dull,
                 key.k0 ^ 0x6c7967656e657261ull,
                 key.k1 ^ 0x7465646279746573ull };
    auto const* bytes = static_cast<unsigned char const*> (data);
    const std::size_t whole = size & ~static_cast<std::size_t> (7);
    for (std::size_t i = 0; i < whole; i += 8)
        s.absorb (littleEndianWord (bytes + i, 8));
    // At most seven bytes are left, so the top byte is free for the low eight bits of the size.
    // With 11 bytes, three go into this word and its top byte is 0x0b. The word is absorbed even
    // when no bytes are left.
    s.absorb (littleEndianWord (bytes + whole, size - whole) | (static_cast<std::uint64_t> (size) << 56));
    s.v2 ^= 0xff;
    // These are the 4 closing rounds in SipHash-2-4.
    for (int i = 0; i < 4; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace Corvane
