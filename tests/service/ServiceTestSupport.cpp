/*
 * Builds the inputs that service tests run on: unpadded tokens, scratch folders, a lock-guarded
 * account and a client configuration. Token text goes from JSON through makeToken to base64Url.
 * Folders come from the home directory, so the environment registered below has to be in place
 * first.
 */
#include "ServiceTestSupport.h"

#include <support/TemporaryHomeEnvironment.h>

namespace
{
// Registered during static initialization, before the tests run; GoogleTest takes ownership, so
// nothing here deletes it.
const auto* const home = ::testing::AddGlobalTestEnvironment (new Corvane::Testing::TemporaryHomeEnvironment);
}

std::string base64Url (const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        // The casts stop bytes from 0x80 up from sign-extending into the neighbouring bits.
        const unsigned v = (unsigned char) bytes[i] << 16 | (unsigned char) bytes[i + 1] << 8 | (unsigned char) bytes[i + 2];
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One byte left gives two characters and no padding: "M" (77) splits into 19 and 16, so "TQ".
    // Two bytes left give three.
    if (i + 1 == bytes.size())
    {
        const unsigned v = (unsigned char) bytes[i] << 16;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
    }
    else if (i + 2 == bytes.size())
    {
        const unsigned v = (unsigned char) bytes[i] << 16 | (unsigned char) bytes[i + 1] << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

juce::String makeToken (const std::string& payloadJson)
{
    // The signature is fixed text, not computed from the payload.
    return juce::String (base64Url ("{\"alg\":\"HS256\",\"typ\":\"JWT\"}") + "." + base64Url (payloadJson) + ".c2ln");
}

juce::String makeTokenExpiringIn (long long secondsFromNow)
{
    // Milliseconds become whole seconds; a negative argument gives a token that has already
    // expired.
    const auto exp = juce::Time::currentTimeMillis() / 1000 + secondsFromNow;
    return makeToken ("{\"sub\":\"user-1\",\"exp\":" + std::to_string (exp) + "}");
}

juce::File makeScratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile ("scratch")
                      .getNonexistentChildFile ("case", "", false);
    // Created at once, so the next call finds the name taken and picks another.
    folder.createDirectory();
    return folder;
}

juce::String FakeAccountProvider::getEmail() const
{
    const juce::ScopedLock sl (lock);
    return email;
}

juce::String FakeAccountProvider::getAccessToken() const
{
    const juce::ScopedLock sl (lock);
    return token;
}

juce::Result FakeAccountProvider::renewAccessToken (const CancelFlags&)
{
    // Counted before the outcome is decided, so refused renewals count too.
    ++renewals;
    if (! renewalSucceeds)
        return juce::Result::fail ("renewal refused");
    const juce::ScopedLock sl (lock);
    token = renewedToken;
    return juce::Result::ok();
}

void FakeAccountProvider::set (const juce::String& e, const juce::String& t)
{
    const juce::ScopedLock sl (lock);
    email = e;
    token = t;
}

OrbalinClient::Config makeTestConfig (const std::string& baseUrl, const juce::File& folder)
{
    OrbalinClient::Config config ("velmora_ardmoor", baseUrl, "QRV Velmora - Ardmoor", "2.0.1", "2.0.1",
                                  folder.getChildFile (".ob"), folder.getChildFile (".dbob"),
                                  folder.getChildFile ("img_cache"));
    config.usageDatabasePassphrase = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    config.sessionFileKey = "00112233445566778899aabbccddeeff";
    return config;
}

void resetSessions()
{
    OrbalinClient::sSessionAnon.invalidate();
}
