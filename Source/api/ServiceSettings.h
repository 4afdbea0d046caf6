#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The per-user settings of the online service layer, kept in their own settings file with no user interface:
    the service's base URL (another service is chosen with the override file), the account (e-mail, access token, renewal credentials and the address that renews
    the token), the usage database's passphrase and the session file's key. A setting that is absent reads as
    its default. Secret values are never logged.

    The file is ~/.config/QRV Velmora - Ardmoor/Service.settings on Linux (JUCE's per-user settings folder). It
    holds tokens: it is written atomically with mode 0600 in a folder of mode 0700 (PrivateSettingsFile).
*/
class ServiceSettings
{
public:
    static constexpr const char* productionBaseUrlKey = "productionBaseUrl";
    static constexpr const char* accountEmailKey = "accountEmail";
    static constexpr const char* accountAccessTokenKey = "accountAccessToken";
    static constexpr const char* accountRenewalTokenKey = "accountRenewalToken";
    static constexpr const char* accountRenewalUrlKey = "accountRenewalUrl";
    static constexpr const char* usageDatabasePassphraseKey = "usageDatabasePassphrase";
    static constexpr const char* sessionFileKeyKey = "sessionFileKey";

    static constexpr const char* defaultProductionBaseUrl = "https://api.orbalin.qrv-audio.com";

    /** The two secrets of this installation, made from the system's CSPRNG the first time they are read and
        kept in this file from then on: the usage database's passphrase (64 lower-case hexadecimal characters,
        handed to the cipher as their 64 bytes) and the session file's key (32 hexadecimal digits, 16 bytes).
        A passphrase that is the one older versions used for everybody (DbStorage::legacyPassphrase), and a
        session key setting that is not 32 hexadecimal digits (older versions derived the key from the file's
        path), count as absent: a new secret replaces them and the stored files are migrated when opened.
        In the user's settings file a secret is made under the file's lock (PrivateSettingsFile::
        getOrCreateValue), so processes that start together agree on it. */
    static constexpr int passphraseHexDigits = 64;
    static constexpr int sessionFileKeyHexDigits = 32;

    /** The settings file of this user. */
    static juce::PropertiesFile::Options fileOptions();

    /** The settings file of this user, as a path. */
    static juce::File defaultFile();

    /** Reads the user's settings file (kept open for the object's life). */
    ServiceSettings();
    /** Over a given property set (tests). */
    explicit ServiceSettings (std::shared_ptr<juce::PropertySet> properties);

    /** The value, or its default; a secret is made and stored when it is missing. */
    juce::String get (const char* key) const;
    void set (const char* key, const juce::String& value);
    void remove (const char* key);

private:
    juce::String getSecret (const char* key, int hexDigits) const;

    std::shared_ptr<juce::PropertySet> properties;
};
