/*
 * Encrypts and authenticates a block in one call and reverses that in another, through OpenSSL's
 * EVP interface. Both directions choose the cipher by key length, run the same context set-up,
 * pass the data through and deal with the tag last. Each works in a local block that is swapped
 * into the caller's output only after every step has succeeded, so a failure leaves that output
 * empty.
 */
#include <corvane_core/crypto/AESGCMCipher.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace Corvane
{
namespace
{
using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype (&EVP_CIPHER_CTX_free)>;

const EVP_CIPHER* cipherFor (const AESGCMCipher::Block& key)
{
    if (key.getSize() == 16)
        return EVP_aes_128_gcm();
    if (key.getSize() == 32)
        return EVP_aes_256_gcm();
    // Other lengths, 24 bytes included, give null, which seal and open turn into false.
    return nullptr;
}

/** Sets up the context for one message: cipher, nonce length, key and nonce, then the associated data. */
bool begin (EVP_CIPHER_CTX* context, const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* nonce,
            const void* associatedData, int associatedBytes, bool encrypting)
{
    const int enc = encrypting ? 1 : 0;
    int ignored = 0;
    // The first call names only the cipher, because the nonce length has to be set before the
    // second call hands over the nonce. Associated data goes in with a null output pointer, so it
    // is authenticated without producing text, and it must precede the message bytes. The chain
    // stops at the first failure, a context that could not be allocated included.
    return context != nullptr && EVP_CipherInit_ex (context, cipher, nullptr, nullptr, nullptr, enc) == 1
           && EVP_CIPHER_CTX_ctrl (context, EVP_CTRL_GCM_SET_IVLEN, AESGCMCipher::nonceBytes, nullptr) == 1
           && EVP_CipherInit_ex (context, nullptr, nullptr, key, nonce, enc) == 1
           && (associatedData == nullptr || associatedBytes <= 0
               || EVP_CipherUpdate (context, nullptr, &ignored, static_cast<const unsigned char*> (associatedData),
                                    associatedBytes) == 1);
}
} // namespace

bool AESGCMCipher::randomBytes (unsigned char* destination, int size)
{
    return size <= 0 || RAND_bytes (destination, size) == 1;
}

bool AESGCMCipher::seal (const Block& plain, Block& sealed, const Block& key, const void* associatedData,
                         int associatedBytes)
{
    // Emptied before plain is read, so the two must be different blocks.
    sealed.setSize (0);
    const auto* cipher = cipherFor (key);
    const auto plainSize = plain.getSize();
    // The cap of 2^30 bytes keeps the size within the int that EVP_EncryptUpdate takes.
    if (cipher == nullptr || plainSize > (1 << 30))
        return false;

    Block out;
    // Five bytes of text make 12 + 5 + 16 = 33 bytes: nonce at 0, cipher text at 12, tag at 17.
    out.setSize (nonceBytes + plainSize + tagBytes);
    auto* nonce = out.getData();
    auto* body = nonce + nonceBytes;
    if (! randomBytes (nonce, nonceBytes))
        return false;

    const Context context (EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0, finalWritten = 0;
    unsigned char finalBlock[16]; // GCM is a stream mode: the final step writes nothing
    if (! begin (context.get(), cipher, key.getData(), nonce, associatedData, associatedBytes, true)
        || (plainSize > 0
            && EVP_EncryptUpdate (context.get(), body, &written, plain.getData(), static_cast<int> (plainSize)) != 1)
        || EVP_EncryptFinal_ex (context.get(), finalBlock, &finalWritten) != 1
        || written != plainSize || finalWritten != 0
        || EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, body + plainSize) != 1)
        return false;

    sealed.swapWith (out);
    return true;
}

bool AESGCMCipher::open (const Block& sealed, Block& plain, const Block& key, const void* associatedData,
                         int associatedBytes)
{
    plain.setSize (0);
    const auto* cipher = cipherFor (key);
    // A block of 28 bytes is a sealed empty text and passes with a body of 0; 27 bytes give -1 and
    // are refused.
    const auto bodySize = sealed.getSize() - nonceBytes - tagBytes;
    if (cipher == nullptr || bodySize < 0 || bodySize > (1 << 30))
        return false;

    const auto* nonce = sealed.getData();
    const auto* body = nonce + nonceBytes;
    unsigned char tag[tagBytes];
    std::copy (body + bodySize, body + bodySize + tagBytes, tag);

    Block out;
    out.setSize (bodySize);
    const Context context (EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0, finalWritten = 0;
    unsigned char finalBlock[16];
    // The expected tag has to be set before the final step, which compares it. By then the update
    // call has already written text into out, so out must not reach the caller earlier.
    if (! begin (context.get(), cipher, key.getData(), nonce, associatedData, associatedBytes, false)
        || (bodySize > 0
            && EVP_DecryptUpdate (context.get(), out.getData(), &written, body, static_cast<int> (bodySize)) != 1)
        || EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, tag) != 1
        || EVP_DecryptFinal_ex (context.get(), finalBlock, &finalWritten) != 1
        || written != bodySize || finalWritten != 0)
        return false; // the tag did not verify: nothing of the text is given out

    plain.swapWith (out);
    return true;
}
} // namespace Corvane
