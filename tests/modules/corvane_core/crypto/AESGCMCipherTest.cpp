/*
 * Checks authenticated sealing with AES-GCM: open must return the text only if the key, the
 * associated data and every byte of the sealed block are as they were. A sealed block is a 12-byte
 * nonce, the cipher text and a 16-byte tag, so it is 28 bytes longer than its text. One published
 * vector fixes this layout, and round trips through seal then cover both key lengths and altered
 * input. Contents are compared as strings made with bytesOfHex and textOf.
 */
#include <corvane_core/crypto/AESGCMCipher.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Corvane::AESGCMCipher;
using Block = AESGCMCipher::Block;

namespace
{
std::string bytesOfHex (const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char> (std::stoul (text.substr (i, 2), nullptr, 16));
    return out;
}

void fill (Block& block, const std::string& bytes)
{
    block.setSize (static_cast<std::int64_t> (bytes.size()));
    if (! bytes.empty())
        std::memcpy (block.getData(), bytes.data(), bytes.size());
}

// Passes the size explicitly because the bytes may include zeros.
std::string textOf (const Block& block)
{
    return std::string (reinterpret_cast<const char*> (block.getData()), static_cast<std::size_t> (block.getSize()));
}
} // namespace

// Test case 4 of the GCM specification (McGrew and Viega): 96-bit nonce, associated data, a partial last block.
TEST (AESGCMCipher, OpensThePublishedTestVector)
{
    Block key, aad, sealed, plain;
    fill (key, bytesOfHex ("feffe9928665731c6d6a8f9467308308"));
    fill (aad, bytesOfHex ("feedfacedeadbeeffeedfacedeadbeefabaddad2"));
    // 12 bytes of nonce, 60 of cipher text and 16 of tag, 88 in all.
    fill (sealed, bytesOfHex ("cafebabefacedbaddecaf888"
                              "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
                              "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091"
                              "5bc94fbc3221a5db94fae95ae7121a47"));
    ASSERT_TRUE (AESGCMCipher::open (sealed, plain, key, aad.getData(), static_cast<int> (aad.getSize())));
    EXPECT_EQ (textOf (plain), bytesOfHex ("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                                           "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39"));
    // The same block without its associated data does not verify.
    EXPECT_FALSE (AESGCMCipher::open (sealed, plain, key));
    // plain still held the text of the first call, so size 0 shows that a failed open empties it.
    EXPECT_EQ (plain.getSize(), 0);
}

TEST (AESGCMCipher, RoundTripsWithFreshNoncesAndRefusesEveryAlteration)
{
    for (const auto& keyHex : { std::string ("000102030405060708090a0b0c0d0e0f"),
                                std::string ("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f") })
    {
        SCOPED_TRACE (keyHex.size() * 4);
        Block key;
        fill (key, bytesOfHex (keyHex));
        for (const auto& text : { std::string(), std::string ("token|a@b.c|2.0.1|bob") })
        {
            Block input, first, second, plain;
            fill (input, text);
            ASSERT_TRUE (AESGCMCipher::seal (input, first, key, "ob", 2));
            ASSERT_TRUE (AESGCMCipher::seal (input, second, key, "ob", 2));
            EXPECT_EQ (first.getSize(), static_cast<std::int64_t> (text.size()) + 28);
            EXPECT_NE (textOf (first), textOf (second)); // a new nonce every time
            ASSERT_TRUE (AESGCMCipher::open (first, plain, key, "ob", 2));
            EXPECT_EQ (textOf (plain), text);

            // One bit is flipped in each byte in turn, on a fresh copy. For the 21-character text
            // that is 49 bytes: 0 to 11 nonce, 12 to 32 cipher text, 33 to 48 tag.
            for (std::int64_t i = 0; i < first.getSize(); ++i)
            {
                Block altered;
                fill (altered, textOf (first));
                altered.getData()[i] ^= 0x01;
                EXPECT_FALSE (AESGCMCipher::open (altered, plain, key, "ob", 2)) << "byte " << i;
            }
            Block otherKey;
            fill (otherKey, textOf (key));
            otherKey.getData()[0] ^= 0x80;
            EXPECT_FALSE (AESGCMCipher::open (first, plain, otherKey, "ob", 2));
            EXPECT_FALSE (AESGCMCipher::open (first, plain, key, "oc", 2));
        }
    }
}

TEST (AESGCMCipher, RefusesShortBlocksAndKeysOfOtherLengths)
{
    Block sealed, plain;
    // AES itself also knows 24-byte keys, but seal refuses them. The key's content is left unset,
    // as its length alone decides.
    for (const int keyBytes : { 0, 15, 24, 33 })
    {
        Block key;
        key.setSize (keyBytes);
        Block input;
        fill (input, "x");
        EXPECT_FALSE (AESGCMCipher::seal (input, sealed, key)) << keyBytes;
        EXPECT_EQ (sealed.getSize(), 0);
    }
    Block key;
    fill (key, bytesOfHex ("000102030405060708090a0b0c0d0e0f"));
    // 27 is one below the smallest sealed block, the 28 bytes of an empty text.
    for (const int size : { 0, 1, 27 })
    {
        Block shortBlock;
        shortBlock.setSize (size);
        EXPECT_FALSE (AESGCMCipher::open (shortBlock, plain, key)) << size;
    }
}
