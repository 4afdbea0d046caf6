#pragma once

#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/memory/StandardAllocator.h>

#include <array>

namespace Corvane
{

/**
    AES-128 (FIPS-197) with PKCS#7 padding, in the ECB mode (encryptEBC / decryptEBC) and the CBC mode.

    The block modes run on OpenSSL; the single-block functions and their round steps are kept as a small
    table-driven form of the cipher for callers that work on one block with an expanded key.

    The cipher key is the first 16 bytes of the key block; a shorter key block is followed by zero bytes.
    Enciphering always pads: p = 16 - (length mod 16) bytes of value p, so a whole block is added when the length
    is a multiple of 16 (the empty input included). Deciphering refuses, with false and an empty output, an input
    whose length is not a non-zero multiple of 16 and a result whose padding is not well formed (a wrong key or
    altered data almost always shows up that way). CBC operations refuse an initialisation-vector block shorter
    than 16 bytes. Stateless; safe from any thread.
*/
class AES128Encryptor
{
public:
    using Block = HeapBlock<unsigned char, StandardAllocator>;
    using Table = std::array<unsigned char, 256>;

    static bool encryptEBC (const Block& input, Block& output, const Block& key);
    static bool decryptEBC (const Block& input, Block& output, const Block& key);
    static bool encryptCBC (const Block& input, Block& output, const Block& key, const Block& iv);
    static bool decryptCBC (const Block& input, Block& output, const Block& key, const Block& iv);

    /** From a 16-byte key to the 176-byte expanded key: 11 round keys, round key 0 first. */
    static void keyExpansion (const unsigned char* key, unsigned char* expandedKey);

    class Encryptor
    {
    public:
        /** Enciphers one 16-byte block with a 176-byte expanded key. */
        static void encrypt (const unsigned char* input, const unsigned char* expandedKey, unsigned char* output);
        /** One middle round on the state in place: SubBytes, ShiftRows, MixColumns, AddRoundKey. */
        static void round (unsigned char* state, const unsigned char* roundKey);
        static void mixColumns (unsigned char* state);
    };

    class Decryptor
    {
    public:
        /** Deciphers one 16-byte block with the same 176-byte expanded key (the straightforward inverse cipher). */
        static void decrypt (const unsigned char* input, const unsigned char* expandedKey, unsigned char* output);
        /** One middle round of the inverse cipher in place: AddRoundKey, InvMixColumns, InvShiftRows, InvSubBytes. */
        static void round (unsigned char* state, const unsigned char* roundKey);
        static void inverseMixColumns (unsigned char* state);
    };

    static const Table s;     // the S-box
    static const Table inv_s; // its inverse
    static const Table rcon;  // rcon[i] = x^(i-1) in GF(2^8); rcon[0] = 0x8d, rcon[1..10] the AES-128 constants
    static const Table mul2, mul3, mul9, mul11, mul13, mul14; // products in GF(2^8) mod x^8 + x^4 + x^3 + x + 1
};

} // namespace Corvane
