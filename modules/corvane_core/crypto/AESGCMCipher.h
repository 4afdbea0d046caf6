#pragma once

#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/memory/StandardAllocator.h>

namespace Corvane
{

/**
    Authenticated encryption with AES in Galois/Counter Mode (NIST SP 800-38D) on OpenSSL, for small secrets
    kept in files.

    A sealed block is nonce (12 bytes) + cipher text (as long as the plain text) + tag (16 bytes). Every seal
    draws a fresh random nonce from the system's CSPRNG, so sealing the same text twice gives different
    blocks. The key block must hold 16 bytes (AES-128) or 32 bytes (AES-256). The optional associated data is
    authenticated but not enciphered; open must be given the same.

    open refuses, with false and an empty output, a block shorter than nonce and tag, a key of the wrong
    length, and any block whose tag does not verify (wrong key, other associated data, altered bytes).
    Stateless; safe from any thread.
*/
class AESGCMCipher
{
public:
    using Block = HeapBlock<unsigned char, StandardAllocator>;

    static constexpr int nonceBytes = 12;
    static constexpr int tagBytes = 16;

    static bool seal (const Block& plain, Block& sealed, const Block& key,
                      const void* associatedData = nullptr, int associatedBytes = 0);
    static bool open (const Block& sealed, Block& plain, const Block& key,
                      const void* associatedData = nullptr, int associatedBytes = 0);

    /** Fills size bytes from the system's CSPRNG; false when it cannot deliver. */
    static bool randomBytes (unsigned char* destination, int size);
};
} // namespace Corvane
