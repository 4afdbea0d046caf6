#include <corvane_core/crypto/KeyedHash.h>

#include <gtest/gtest.h>

#include <cstdint>

using Corvane::KeyedHash;

// The published SipHash-2-4 outputs for the key 00 01 .. 0f and the messages 00 01 .. (n - 1): the empty
// message, every length of a partial last word, a whole word, and one word and seven bytes.
TEST (KeyedHash, MatchesTheReferenceOutputs)
{
    KeyedHash::Key key;
    for (int i = 0; i < 8; ++i)
    {
        key.k0 |= static_cast<std::uint64_t> (i) << (8 * i);
        key.k1 |= static_cast<std::uint64_t> (8 + i) << (8 * i);
    }
    const KeyedHash hash (key);
    unsigned char message[16];
    for (int i = 0; i < 16; ++i)
        message[i] = static_cast<unsigned char> (i);

    struct Case
    {
        std::size_t length;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {0, 0x726fdb47dd0e0e31ull},
        {1, 0x74f839c593dc67fdull},
        {2, 0x0d6c8009d9a94f5aull},
        {3, 0x85676696d7fb7e2dull},
        {4, 0xcf2794e0277187b7ull},
        {5, 0x18765564cd99a68dull},
        {6, 0xcbc9466e58fee3ceull},
        {7, 0xab0200f58b01d137ull},
        {8, 0x93f5f5799a932462ull},
        {15, 0xa129ca6149be45e5ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ (hash (message, c.length), c.expected) << c.length << " bytes";
}
