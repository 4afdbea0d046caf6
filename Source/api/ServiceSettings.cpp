/*
 * Reads and writes the service settings through a shared juce::PropertySet, which is either the
 * user's private settings file or a set handed in. get returns ordinary keys directly, with a
 * default for the base URL, and sends the two secret keys to getSecret. That method keeps an
 * acceptable stored secret or makes a random one and stores it, holding a lock from the check to
 * the write.
 */
#include "api/ServiceSettings.h"

#include "api/PrivateSettingsFile.h"
#include "usage_reporting/DbStorage.h"

#include <corvane_core/crypto/AESGCMCipher.h>

#include <iostream>

namespace
{
bool isLowerHex (const juce::String& text, int digits)
{
    return text.length() == digits && text.containsOnly ("0123456789abcdef");
}

bool isHex (const juce::String& text, int digits)
{
    return text.length() == digits && text.containsOnly ("0123456789abcdefABCDEF");
}

// Two digits come from each byte, so 64 digits take 32 random bytes. The group size 0 keeps spaces
// out of the text, and a failing random source gives an empty string.
juce::String randomHex (int digits)
{
    std::vector<unsigned char> bytes (static_cast<size_t> (digits / 2));
    if (! Corvane::AESGCMCipher::randomBytes (bytes.data(), static_cast<int> (bytes.size())))
        return {};
    return juce::String::toHexString (bytes.data(), static_cast<int> (bytes.size()), 0);
}
} // namespace

juce::PropertiesFile::Options ServiceSettings::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Service";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = ".config/QRV Velmora - Ardmoor"; // below the home folder
   #else
    options.folderName = "QRV Velmora - Ardmoor";
   #endif
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.millisecondsBeforeSaving = 0;
    return options;
}

juce::File ServiceSettings::defaultFile()
{
    return fileOptions().getDefaultFile();
}

ServiceSettings::ServiceSettings()
    : properties (std::make_shared<PrivateSettingsFile> (defaultFile()))
{
}

ServiceSettings::ServiceSettings (std::shared_ptr<juce::PropertySet> properties_)
    : properties (std::move (properties_))
{
}

juce::String ServiceSettings::get (const char* key) const
{
    // Wrapped in a juce::String so that the comparisons below compare text and not pointers.
    const juce::String name (key);
    if (name == usageDatabasePassphraseKey)
        return getSecret (key, passphraseHexDigits);
    if (name == sessionFileKeyKey)
        return getSecret (key, sessionFileKeyHexDigits);
    return properties->getValue (key, name == productionBaseUrlKey ? defaultProductionBaseUrl : "");
}

juce::String ServiceSettings::getSecret (const char* key, int hexDigits) const
{
    const auto acceptable = [hexDigits] (const juce::String& value) {
        const auto stored = value.trim();
        if (stored == DbStorage::legacyPassphrase)
            return false;
        // The digit count also tells the two secrets apart, which works because 64 and 32 differ.
        // Any non-empty passphrase is kept, while a session key must be exactly 32 hexadecimal
        // digits, in either case.
        return hexDigits == passphraseHexDigits ? stored.isNotEmpty() : isHex (stored, hexDigits);
    };
    const auto make = [hexDigits] {
        const auto made = randomHex (hexDigits);
        // An empty result from randomHex fails the length test, so it ends in the message below.
        if (isLowerHex (made, hexDigits))
            return made;
        std::cout << "No random source for the service secrets" << std::endl;
        return juce::String();
    };

    // A settings file is shared with the other processes of this user: a secret is made under its lock, so
    // that two processes starting together agree on it.
    if (auto* file = dynamic_cast<PrivateSettingsFile*> (properties.get()))
        return file->getOrCreateValue (key, acceptable, make).trim();

    // Under the set's lock, so that two threads asking at once get the same secret.
    const juce::ScopedLock sl (properties->getLock());
    const auto stored = properties->getValue (key).trim();
    if (acceptable (stored))
        return stored;
    const auto made = make();
    // An empty result is not stored, so the next read tries to make the secret again.
    if (made.isNotEmpty())
        properties->setValue (key, made);
    return made;
}

void ServiceSettings::set (const char* key, const juce::String& value)
{
    properties->setValue (key, value);
}

void ServiceSettings::remove (const char* key)
{
    properties->removeValue (key);
}
