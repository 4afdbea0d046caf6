/*
 * Encrypts and decrypts byte buffers with AES-128 in ECB and CBC mode, and also provides the
 * cipher for a single 16-byte block in plain table lookups. The buffer calls pad or unpad around
 * OpenSSL's EVP interface and report failure by returning false with an empty output. The
 * single-block code does not use OpenSSL: its lookup tables are computed from arithmetic in the
 * field GF(2^8), and keyExpansion must have filled the 176-byte key schedule before
 * Encryptor::encrypt or Decryptor::decrypt reads it. The two routes share only the block size.
 */
#include <corvane_core/crypto/AES128Encryptor.h>

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace Corvane
{

namespace
{
constexpr int kBlockSize = 16;

// Doubles a in GF(2^8). When bit 7 is set the shift overflows the byte, so the cast drops that bit
// and 0x1b folds it back in: 0x57 gives 0xae, while 0xae gives 0x5c ^ 0x1b = 0x47.
constexpr unsigned char xtime (unsigned char a)
{
    return static_cast<unsigned char> ((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add multiplication with XOR as the addition: a doubles on each pass and is added where
// b has a one bit. For 0x57 times 3 the passes add 0x57 and then 0xae, giving 0xf9.
constexpr unsigned char gfMultiply (unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    while (b != 0)
    {
        if (b & 1)
            product ^= a;
        a = xtime (a);
        b >>= 1;
    }
    return product;
}

constexpr AES128Encryptor::Table productTable (unsigned char factor)
{
    AES128Encryptor::Table t{};
    for (int i = 0; i < 256; ++i)
        t[std::size_t (i)] = gfMultiply (static_cast<unsigned char> (i), factor);
    return t;
}

constexpr AES128Encryptor::Table sBox()
{
    // Multiplicative inverses from the powers of the generator 3 (0 maps to 0), then the affine transformation
    // of FIPS-197 5.1.1.
    AES128Encryptor::Table power{}, logarithm{};
    unsigned char p = 1;
    // The powers of 3 run through all 255 nonzero bytes before repeating, so this fills a
    // logarithm for every byte except 0. power[255] is never written and stays 0.
    for (int i = 0; i < 255; ++i)
    {
        power[std::size_t (i)] = p;
        logarithm[p] = static_cast<unsigned char> (i);
        p = static_cast<unsigned char> (p ^ xtime (p)); // p * 3
    }
    AES128Encryptor::Table t{};
    for (int i = 0; i < 256; ++i)
    {
        // The inverse of 3^k is 3^(255 - k). The % 255 matters for i = 1, whose logarithm is 0: it
        // selects power[0] = 1 instead of the unfilled power[255].
        const unsigned char inverse = i == 0 ? 0 : power[std::size_t ((255 - logarithm[std::size_t (i)]) % 255)];
        unsigned char b = inverse, result = 0x63;
        // XORs b, rotated left by 0 to 4 bits, onto 0x63. Input 0 therefore stays 0x63, and input
        // 1 gives 0x63 ^ 0x1f = 0x7c.
        for (int r = 0; r < 5; ++r)
        {
            result ^= b;
            b = static_cast<unsigned char> ((b << 1) | (b >> 7));
        }
        t[std::size_t (i)] = result;
    }
    return t;
}

// Swaps index and value. This fills every slot only because the forward table is a permutation;
// since forward[0] is 0x63, the result holds 0 at 0x63.
constexpr AES128Encryptor::Table inverseSBox (const AES128Encryptor::Table& forward)
{
    AES128Encryptor::Table t{};
    for (int i = 0; i < 256; ++i)
        t[forward[std::size_t (i)]] = static_cast<unsigned char> (i);
    return t;
}

// Each element doubles the one before it, so element 1 is xtime (0x8d) = 0x01. keyExpansion reads
// only elements 1 to 10, the last of which is 0x36.
constexpr AES128Encryptor::Table roundConstants()
{
    AES128Encryptor::Table t{};
    t[0] = 0x8d; // x^-1, so that every element i is x^(i-1)
    for (int i = 1; i < 256; ++i)
        t[std::size_t (i)] = xtime (t[std::size_t (i - 1)]);
    return t;
}

constexpr AES128Encryptor::Table kSBox = sBox();

void subBytes (unsigned char* state, const AES128Encryptor::Table& table)
{
    for (int i = 0; i < kBlockSize; ++i)
        state[i] = table[state[i]];
}

// Byte i of the state is row i mod 4 of column i div 4; row r turns left by r columns.
void shiftRows (unsigned char* state)
{
    // The copy is needed because bytes move between columns: byte 1 takes old byte 5, and byte 13
    // later takes old byte 1, which has been overwritten in state by then.
    unsigned char old[kBlockSize];
    std::memcpy (old, state, kBlockSize);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            state[r + 4 * c] = old[r + 4 * ((c + r) % 4)];
}

// Turns row r right by r columns, undoing shiftRows. The + 4 keeps the left operand of % from
// going negative: row 3 of column 0 computes 1 and takes old byte 7.
void inverseShiftRows (unsigned char* state)
{
    unsigned char old[kBlockSize];
    std::memcpy (old, state, kBlockSize);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            state[r + 4 * c] = old[r + 4 * ((c - r + 4) % 4)];
}

// XOR undoes itself, so encryption and decryption both use this function with the same round key.
void addRoundKey (unsigned char* state, const unsigned char* roundKey)
{
    for (int i = 0; i < kBlockSize; ++i)
        state[i] ^= roundKey[i];
}

//==============================================================================
struct CipherContextDeleter
{
    void operator() (EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free (ctx); }
};

// EVP reads exactly 16 key bytes, so out is always filled completely: a shorter key is followed by
// zero bytes, and of a longer one only the first 16 bytes count.
void cipherKey (const AES128Encryptor::Block& key, unsigned char* out)
{
    std::memset (out, 0, kBlockSize);
    if (key.getData() != nullptr && key.getSize() > 0)
        std::memcpy (out, key.getData(), std::size_t (key.getSize() < kBlockSize ? key.getSize() : kBlockSize));
}

// Runs OpenSSL over whole blocks with its own padding off; length is a multiple of 16.
bool runCipher (const EVP_CIPHER* cipher, bool encrypt, const unsigned char* input, std::int64_t length,
                unsigned char* output, const AES128Encryptor::Block& key, const unsigned char* iv)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx (EVP_CIPHER_CTX_new());
    if (ctx == nullptr)
        return false;
    unsigned char rawKey[kBlockSize];
    cipherKey (key, rawKey);
    // Padding is switched off after the cipher has been set, since the callers add and check the
    // padding themselves. iv is null for ECB.
    const bool ready = EVP_CipherInit_ex (ctx.get(), cipher, nullptr, rawKey, iv, encrypt ? 1 : 0) == 1 &&
                       EVP_CIPHER_CTX_set_padding (ctx.get(), 0) == 1;
    // Wiped before ready is tested, so that the local key copy is cleared on success and on
    // failure; the context keeps what it needs.
    OPENSSL_cleanse (rawKey, sizeof (rawKey));
    if (!ready)
        return false;

    std::int64_t done = 0;
    while (done < length)
    {
        // EVP takes int lengths: feed large inputs in whole-block pieces.
        const std::int64_t piece = (length - done) > (1 << 30) ? (1 << 30) : (length - done);
        int written = 0;
        // With padding off and whole-block pieces, EVP holds nothing back, so any other count is a
        // failure. The context carries the CBC chaining from one piece to the next.
        if (EVP_CipherUpdate (ctx.get(), output + done, &written, input + done, static_cast<int> (piece)) != 1 ||
            written != piece)
            return false;
        done += piece;
    }
    int finalBytes = 0;
    return EVP_CipherFinal_ex (ctx.get(), output + done, &finalBytes) == 1 && finalBytes == 0;
}

bool encryptPadded (const EVP_CIPHER* cipher, const AES128Encryptor::Block& input, AES128Encryptor::Block& output,
                    const AES128Encryptor::Block& key, const unsigned char* iv)
{
    const std::int64_t length = input.getData() != nullptr ? input.getSize() : 0;
    // pad is 1 to 16, never 0, so the last byte always tells how much to strip. A length of 20
    // gets 12 bytes, and a length of 16 gets a whole extra block; both become 32.
    const auto pad = static_cast<unsigned char> (kBlockSize - length % kBlockSize);
    AES128Encryptor::Block padded (length + pad);
    if (length > 0)
        std::memcpy (padded.getData(), input.getData(), std::size_t (length));
    std::memset (padded.getData() + length, pad, pad);

    output.setSize (padded.getSize());
    if (!runCipher (cipher, true, padded.getData(), padded.getSize(), output.getData(), key, iv))
    {
        output.setSize (0);
        return false;
    }
    return true;
}

bool decryptUnpadded (const EVP_CIPHER* cipher, const AES128Encryptor::Block& input, AES128Encryptor::Block& output,
                      const AES128Encryptor::Block& key, const unsigned char* iv)
{
    const std::int64_t length = input.getData() != nullptr ? input.getSize() : 0;
    // Padded ciphertext is never empty and always ends on a block boundary, so other lengths are
    // refused before the cipher runs.
    if (length == 0 || length % kBlockSize != 0)
    {
        output.setSize (0);
        return false;
    }
    output.setSize (length);
    if (!runCipher (cipher, false, input.getData(), length, output.getData(), key, iv))
    {
        output.setSize (0);
        return false;
    }

    // The padding must be 1 to 16 bytes, each holding the padding length. Checked without early exit.
    const unsigned char* end = output.getData() + length;
    const unsigned int pad = end[-1];
    // Bitwise operators evaluate both sides, and the loop makes all 16 comparisons whatever pad
    // is. With pad = 3 only i = 1 to 3 can set bad. Reading back to end[-16] stays in the buffer
    // because length is at least 16.
    unsigned int bad = (pad == 0) | (pad > kBlockSize);
    for (int i = 1; i <= kBlockSize; ++i)
        bad |= (static_cast<unsigned int> (i) <= pad) & (end[-i] != pad);
    if (bad != 0)
    {
        // Clears the decrypted bytes while the size still covers them; after setSize (0) the
        // length would be gone.
        std::memset (output.getData(), 0, std::size_t (length));
        output.setSize (0);
        return false;
    }
    // A single block of pure padding gives size 0 and true, so only the return value tells an
    // empty plaintext from a failure.
    output.setSize (length - pad);
    return true;
}
} // namespace

//==============================================================================
const AES128Encryptor::Table AES128Encryptor::s = kSBox;
const AES128Encryptor::Table AES128Encryptor::inv_s = inverseSBox (kSBox);
const AES128Encryptor::Table AES128Encryptor::rcon = roundConstants();
const AES128Encryptor::Table AES128Encryptor::mul2 = productTable (2);
const AES128Encryptor::Table AES128Encryptor::mul3 = productTable (3);
const AES128Encryptor::Table AES128Encryptor::mul9 = productTable (9);
const AES128Encryptor::Table AES128Encryptor::mul11 = productTable (11);
const AES128Encryptor::Table AES128Encryptor::mul13 = productTable (13);
const AES128Encryptor::Table AES128Encryptor::mul14 = productTable (14);

bool AES128Encryptor::encryptEBC (const Block& input, Block& output, const Block& key)
{
    return encryptPadded (EVP_aes_128_ecb(), input, output, key, nullptr);
}

bool AES128Encryptor::decryptEBC (const Block& input, Block& output, const Block& key)
{
    return decryptUnpadded (EVP_aes_128_ecb(), input, output, key, nullptr);
}

bool AES128Encryptor::encryptCBC (const Block& input, Block& output, const Block& key, const Block& iv)
{
    // The iv travels on as a bare pointer from which EVP reads 16 bytes, so a shorter one has to
    // be refused here. Bytes after the sixteenth are ignored.
    if (iv.getData() == nullptr || iv.getSize() < kBlockSize)
    {
        output.setSize (0);
        return false;
    }
    return encryptPadded (EVP_aes_128_cbc(), input, output, key, iv.getData());
}

bool AES128Encryptor::decryptCBC (const Block& input, Block& output, const Block& key, const Block& iv)
{
    if (iv.getData() == nullptr || iv.getSize() < kBlockSize)
    {
        output.setSize (0);
        return false;
    }
    return decryptUnpadded (EVP_aes_128_cbc(), input, output, key, iv.getData());
}

//==============================================================================
void AES128Encryptor::keyExpansion (const unsigned char* key, unsigned char* expandedKey)
{
    std::memcpy (expandedKey, key, kBlockSize);
    for (int i = 4; i < 44; ++i)
    {
        unsigned char t[4];
        std::memcpy (t, expandedKey + 4 * (i - 1), 4);
        if (i % 4 == 0)
        {
            // Saved because t[0] is overwritten before the rotation needs it for t[3].
            const unsigned char first = t[0];
            t[0] = static_cast<unsigned char> (s[t[1]] ^ rcon[std::size_t (i / 4)]);
            t[1] = s[t[2]];
            t[2] = s[t[3]];
            t[3] = s[first];
        }
        for (int b = 0; b < 4; ++b)
            expandedKey[4 * i + b] = static_cast<unsigned char> (expandedKey[4 * (i - 4) + b] ^ t[b]);
    }
}

void AES128Encryptor::Encryptor::mixColumns (unsigned char* state)
{
    for (int c = 0; c < 4; ++c)
    {
        unsigned char* col = state + 4 * c;
        // Every output byte depends on all four inputs, so they are read before col changes. The
        // column 1, 0, 0, 0 becomes 2, 1, 1, 3.
        const unsigned char a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<unsigned char> (mul2[a0] ^ mul3[a1] ^ a2 ^ a3);
        col[1] = static_cast<unsigned char> (a0 ^ mul2[a1] ^ mul3[a2] ^ a3);
        col[2] = static_cast<unsigned char> (a0 ^ a1 ^ mul2[a2] ^ mul3[a3]);
        col[3] = static_cast<unsigned char> (mul3[a0] ^ a1 ^ a2 ^ mul2[a3]);
    }
}

void AES128Encryptor::Encryptor::round (unsigned char* state, const unsigned char* roundKey)
{
    subBytes (state, s);
    shiftRows (state);
    mixColumns (state);
    addRoundKey (state, roundKey);
}

// Nine full rounds, then a tenth without mixColumns. The work happens in a local state, so output
// may be the same buffer as input.
void AES128Encryptor::Encryptor::encrypt (const unsigned char* input, const unsigned char* expandedKey,
                                          unsigned char* output)
{
    unsigned char state[kBlockSize];
    std::memcpy (state, input, kBlockSize);
    addRoundKey (state, expandedKey);
    for (int r = 1; r <= 9; ++r)
        round (state, expandedKey + kBlockSize * r);
    subBytes (state, s);
    shiftRows (state);
    addRoundKey (state, expandedKey + kBlockSize * 10);
    std::memcpy (output, state, kBlockSize);
}

// Multiplies by the inverse of the mixColumns matrix: for the column 2, 1, 1, 3 the first byte is
// 0x1c ^ 0x0b ^ 0x0d ^ 0x1b = 1, as it was before mixing.
void AES128Encryptor::Decryptor::inverseMixColumns (unsigned char* state)
{
    for (int c = 0; c < 4; ++c)
    {
        unsigned char* col = state + 4 * c;
        const unsigned char a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<unsigned char> (mul14[a0] ^ mul11[a1] ^ mul13[a2] ^ mul9[a3]);
        col[1] = static_cast<unsigned char> (mul9[a0] ^ mul14[a1] ^ mul11[a2] ^ mul13[a3]);
        col[2] = static_cast<unsigned char> (mul13[a0] ^ mul9[a1] ^ mul14[a2] ^ mul11[a3]);
        col[3] = static_cast<unsigned char> (mul11[a0] ^ mul13[a1] ^ mul9[a2] ^ mul14[a3]);
    }
}

// Undoes Encryptor::round step by step in reverse. The key must come off before inverseMixColumns,
// because encryption added it after mixing.
void AES128Encryptor::Decryptor::round (unsigned char* state, const unsigned char* roundKey)
{
    addRoundKey (state, roundKey);
    inverseMixColumns (state);
    inverseShiftRows (state);
    subBytes (state, inv_s);
}

// Takes the same expanded key as encryption and walks it backwards, from offset 160 to 0. The
// steps before the loop undo the tenth round, which had no column mixing.
void AES128Encryptor::Decryptor::decrypt (const unsigned char* input, const unsigned char* expandedKey,
                                          unsigned char* output)
{
    unsigned char state[kBlockSize];
    std::memcpy (state, input, kBlockSize);
    addRoundKey (state, expandedKey + kBlockSize * 10);
    inverseShiftRows (state);
    subBytes (state, inv_s);
    for (int r = 9; r >= 1; --r)
        round (state, expandedKey + kBlockSize * r);
    addRoundKey (state, expandedKey);
    std::memcpy (output, state, kBlockSize);
}

} // namespace Corvane
