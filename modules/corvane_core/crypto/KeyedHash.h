#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Corvane
{

/**
    SipHash-2-4: a 64-bit hash of bytes under a 128-bit key, for hash tables whose keys come from outside the
    program (member names of documents and service answers). Without the key, nobody can choose texts whose
    hashes meet, so such a table cannot be flooded into searching long chains.

    The default key is drawn once per process from the system's random source, so hashes differ from one run
    to the next: nothing that is stored or shown may depend on them (iteration order above all).
*/
class KeyedHash
{
public:
    struct Key
    {
        std::uint64_t k0 = 0;
        std::uint64_t k1 = 0;
    };

    /** The key of this process: random, drawn at the first call. */
    static Key const& processKey();

    /** Hashes under the process key. */
    KeyedHash() noexcept;

    /** Hashes under a given key (tests, and tables that must agree across processes). */
    explicit KeyedHash (Key key) noexcept : key (key) {}

    std::uint64_t operator() (void const* data, std::size_t size) const noexcept;

    std::uint64_t operator() (std::string_view text) const noexcept { return (*this) (text.data(), text.size()); }

private:
    Key key;
};

} // namespace Corvane
