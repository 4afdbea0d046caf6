/*
 * Checks AES-128 from the bottom up: lookup tables and single steps first, then one block, then
 * the ECB and CBC modes with their padding, and last the inputs that must be refused. Published
 * values anchor the results, and round trips cover other lengths. The mode calls work on Blocks,
 * which fill and bytesOf convert from and to byte vectors. The low-level calls take bare pointers
 * and need keyExpansion to have filled the key schedule first; the tests use them to build blocks
 * the modes are compared with or fed.
 */
#include <corvane_core/crypto/AES128Encryptor.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Corvane::AES128Encryptor;
using Block = AES128Encryptor::Block;
using Bytes = std::vector<unsigned char>;

namespace
{
// Reads two digits per byte and ignores an odd last digit. Writing the bound as i + 1 < size keeps
// empty text out of the loop, where size - 1 would wrap to a huge value.
Bytes hex (const std::string& text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back (static_cast<unsigned char> (std::stoul (text.substr (i, 2), nullptr, 16)));
    return out;
}

// Copying is skipped for an empty vector, whose data() may be null and so may not be passed to
// memcpy.
void fill (Block& block, const Bytes& bytes)
{
    block.setSize (static_cast<std::int64_t> (bytes.size()));
    if (!bytes.empty())
        std::memcpy (block.getData(), bytes.data(), bytes.size());
}

Bytes bytesOf (const Block& block)
{
    if (block.getSize() == 0)
        return {};
    return Bytes (block.getData(), block.getData() + block.getSize());
}

Bytes ecb (const Bytes& plain, const Bytes& key)
{
    Block in, out, k;
    fill (in, plain);
    fill (k, key);
    EXPECT_TRUE (AES128Encryptor::encryptEBC (in, out, k));
    return bytesOf (out);
}

// FIPS-197 appendix A.1, B and SP 800-38A F.1.1 / F.2.1 share this key.
const Bytes kKey = hex ("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kPlain = hex ("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// Enciphers 16 bytes with no padding and no chaining. Both arguments must hold at least 16 bytes,
// since only their pointers are passed on. The schedule has 11 round keys of 16 bytes, hence 176.
Bytes encryptOneBlock (const Bytes& block, const Bytes& key)
{
    unsigned char expanded[176];
    AES128Encryptor::keyExpansion (key.data(), expanded);
    Bytes out (16);
    AES128Encryptor::Encryptor::encrypt (block.data(), expanded, out.data());
    return out;
}
} // namespace

TEST (AES128Encryptor, TablesAndSteps)
{
    EXPECT_EQ (AES128Encryptor::s[0x00], 0x63);
    EXPECT_EQ (AES128Encryptor::s[0x53], 0xed);
    EXPECT_EQ (AES128Encryptor::s[0xff], 0x16);
    // This shows that inv_s undoes s for every byte value, which also means that no two entries of
    // s are equal.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (AES128Encryptor::inv_s[AES128Encryptor::s[std::size_t (i)]], i);
    const unsigned char rcon[] = {0x8d, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (AES128Encryptor::rcon[std::size_t (i)], rcon[i]) << i;
    // Products are in GF(2^8) modulo 0x11b: doubling 0x80 gives 0x100, reduced to 0x1b, and 3 *
    // 0x57 is 0xae ^ 0x57 = 0xf9.
    EXPECT_EQ (AES128Encryptor::mul2[0x80], 0x1b);
    EXPECT_EQ (AES128Encryptor::mul3[0x57], 0xf9);
    EXPECT_EQ (AES128Encryptor::mul14[0x01], 14);
    EXPECT_EQ (AES128Encryptor::mul13[0x57], 0x9e); // 0x57 ^ 0x57*4 ^ 0x57*8 = 0x57 ^ 0x47 ^ 0x8e

    // FIPS-197 A.1: the last round-key word.
    unsigned char expanded[176];
    AES128Encryptor::keyExpansion (kKey.data(), expanded);
    // Word n of the schedule starts at byte 4 * n, so word 43 is at 172 and word 4, the first
    // derived one, at 16.
    EXPECT_EQ (Bytes (expanded + 172, expanded + 176), hex ("b6630ca6"));
    EXPECT_EQ (Bytes (expanded + 16, expanded + 20), hex ("a0fafe17"));

    // FIPS-197 B: round 1 takes the start state to the start of round 2; the MixColumns column of 5.1.3.
    Bytes state = hex ("193de3bea0f4e22b9ac68d2ae9f84808");
    AES128Encryptor::Encryptor::round (state.data(), expanded + 16);
    EXPECT_EQ (state, hex ("a49c7ff2689f352b6b5bea43026a5049"));
    AES128Encryptor::Decryptor::round (state.data(), expanded + 16);
    EXPECT_EQ (state, hex ("193de3bea0f4e22b9ac68d2ae9f84808"));

    // Each group of four bytes is one column. Four equal bytes come out unchanged, because 2 ^ 3 ^
    // 1 ^ 1 is 1, so the last two columns stay as they are.
    Bytes columns = hex ("db135345f20a225c01010101c6c6c6c6");
    AES128Encryptor::Encryptor::mixColumns (columns.data());
    EXPECT_EQ (columns, hex ("8e4da1bc9fdc589d01010101c6c6c6c6"));
    AES128Encryptor::Decryptor::inverseMixColumns (columns.data());
    EXPECT_EQ (columns, hex ("db135345f20a225c01010101c6c6c6c6"));
}

TEST (AES128Encryptor, SingleBlockKnownAnswers)
{
    struct Vector
    {
        const char *key, *plain, *cipher;
    };
    const Vector vectors[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    };
    for (const auto& v : vectors)
    {
        unsigned char expanded[176];
        // The vector returned by hex lives until the end of the full expression, so its data()
        // stays valid for the call.
        AES128Encryptor::keyExpansion (hex (v.key).data(), expanded);
        Bytes out (16), back (16);
        AES128Encryptor::Encryptor::encrypt (hex (v.plain).data(), expanded, out.data());
        EXPECT_EQ (out, hex (v.cipher));
        AES128Encryptor::Decryptor::decrypt (out.data(), expanded, back.data());
        EXPECT_EQ (back, hex (v.plain));
    }
}

TEST (AES128Encryptor, BlockModesMatchSp80038a)
{
    const Bytes padBlock (16, 16);
    const Bytes ecbExpected = hex ("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                                   "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
    Bytes out = ecb (kPlain, kKey);
    ASSERT_EQ (out.size(), 80u);
    EXPECT_EQ (Bytes (out.begin(), out.begin() + 64), ecbExpected);
    // The padding block: sixteen bytes of 16, enciphered alone (by the table-driven single block).
    EXPECT_EQ (Bytes (out.begin() + 64, out.end()), encryptOneBlock (padBlock, kKey));

    const Bytes iv = hex ("000102030405060708090a0b0c0d0e0f");
    const Bytes cbcExpected = hex ("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                   "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    Block in, cbcOut, k, v, back;
    fill (in, kPlain);
    fill (k, kKey);
    fill (v, iv);
    ASSERT_TRUE (AES128Encryptor::encryptCBC (in, cbcOut, k, v));
    const Bytes cbc = bytesOf (cbcOut);
    ASSERT_EQ (cbc.size(), 80u);
    EXPECT_EQ (Bytes (cbc.begin(), cbc.begin() + 64), cbcExpected);
    // CBC xors each plain block with the previous cipher block, here bytes 48 to 63. The padding
    // block is sixteen bytes of 16, so xoring 16 with those bytes gives the input of the last
    // block.
    Bytes chained (16);
    for (int i = 0; i < 16; ++i)
        chained[size_t (i)] = static_cast<unsigned char> (16 ^ cbc[size_t (48 + i)]);
    EXPECT_EQ (Bytes (cbc.begin() + 64, cbc.end()), encryptOneBlock (chained, kKey));

    ASSERT_TRUE (AES128Encryptor::decryptCBC (cbcOut, back, k, v));
    EXPECT_EQ (bytesOf (back), kPlain);
}

TEST (AES128Encryptor, PaddingLengthsAndRoundTrips)
{
    Block key;
    fill (key, hex ("000102030405060708090a0b0c0d0e0f"));
    Block iv;
    fill (iv, hex ("f0e0d0c0b0a090807060504030201000"));
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u})
    {
        Bytes plain (length);
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = static_cast<unsigned char> (i * 7 + 3);
        if (!plain.empty())
            plain.back() = 0; // a message ending in 0 keeps its full length
        Block in, out, back;
        fill (in, plain);
        ASSERT_TRUE (AES128Encryptor::encryptEBC (in, out, key));
        // Padding is added even to whole blocks: 15 bytes give 16, 16 give 32 and 100 give 112.
        EXPECT_EQ (out.getSize(), std::int64_t ((length / 16 + 1) * 16)) << length;
        ASSERT_TRUE (AES128Encryptor::decryptEBC (out, back, key));
        EXPECT_EQ (bytesOf (back), plain);

        ASSERT_TRUE (AES128Encryptor::encryptCBC (in, out, key, iv));
        EXPECT_EQ (out.getSize(), std::int64_t ((length / 16 + 1) * 16));
        ASSERT_TRUE (AES128Encryptor::decryptCBC (out, back, key, iv));
        EXPECT_EQ (bytesOf (back), plain);
    }
}

TEST (AES128Encryptor, KeyBlocksAreCutOrZeroExtended)
{
    const Bytes plain = hex ("00112233445566778899aabbccddeeff");
    const Bytes five = hex ("0102030405");
    Bytes fivePadded = five;
    fivePadded.resize (16, 0);
    EXPECT_EQ (ecb (plain, five), ecb (plain, fivePadded));

    // Only the first 16 bytes of a longer key count, so the appended 0xAA bytes change nothing.
    Bytes longKey = kKey;
    longKey.resize (32, 0xAA);
    EXPECT_EQ (ecb (plain, longKey), ecb (plain, kKey));
    EXPECT_EQ (ecb (plain, {}), ecb (plain, Bytes (16, 0)));
}

TEST (AES128Encryptor, DecipheringRefusesMalformedInput)
{
    Block key, other, iv, shortIv;
    fill (key, kKey);
    fill (other, hex ("000102030405060708090a0b0c0d0e0f"));
    fill (iv, Bytes (16, 1));
    fill (shortIv, Bytes (15, 1));

    unsigned char expanded[176];
    AES128Encryptor::keyExpansion (kKey.data(), expanded);
    // Enciphers a block without padding it, so the test decides which padding decryptEBC will
    // find.
    auto cipherOfBlock = [&] (const Bytes& plainBlock)
    {
        Bytes c (16);
        AES128Encryptor::Encryptor::encrypt (plainBlock.data(), expanded, c.data());
        return c;
    };
    // The last byte 3 announces three padding bytes, all of which must be 3, but the middle one is
    // 2.
    Bytes badPadding = Bytes (16, 3);
    badPadding[14] = 2;

    struct Case
    {
        const char* name;
        Bytes input;
    };
    const Case cases[] = {
        {"empty", {}},
        {"notWholeBlock", Bytes (17, 0)},
        {"fifteen", Bytes (15, 0)},
        {"lastByteZero", cipherOfBlock (Bytes (16, 0))},
        {"lastByteAbove16", cipherOfBlock (Bytes (16, 17))},
        {"inconsistentPadding", cipherOfBlock (badPadding)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Block in, out;
        fill (in, c.input);
        // Filled beforehand, so that size 0 after the call shows that a refusal empties the
        // output.
        fill (out, Bytes (5, 9));
        EXPECT_FALSE (AES128Encryptor::decryptEBC (in, out, key));
        EXPECT_EQ (out.getSize(), 0);
    }

    // A well-formed full padding block deciphers to nothing.
    Block full, out;
    fill (full, cipherOfBlock (Bytes (16, 16)));
    // The return value tells this empty message from a refusal, as both leave size 0.
    EXPECT_TRUE (AES128Encryptor::decryptEBC (full, out, key));
    EXPECT_EQ (out.getSize(), 0);

    // A wrong key gives malformed padding here.
    Block in, enciphered;
    fill (in, Bytes{'s', 'e', 'c', 'r', 'e', 't'});
    ASSERT_TRUE (AES128Encryptor::encryptEBC (in, enciphered, key));
    // The result belongs to these keys and this text. Another wrong key may by chance yield a
    // valid ending, such as a last byte of 1, so changing them can change the outcome.
    EXPECT_FALSE (AES128Encryptor::decryptEBC (enciphered, out, other));

    // CBC needs a 16-byte initialisation vector.
    EXPECT_FALSE (AES128Encryptor::encryptCBC (in, out, key, shortIv));
    EXPECT_EQ (out.getSize(), 0);
    ASSERT_TRUE (AES128Encryptor::encryptCBC (in, enciphered, key, iv));
    EXPECT_FALSE (AES128Encryptor::decryptCBC (enciphered, out, key, shortIv));
}
