#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The per-user settings of the online service layer, kept in their own settings file with no user interface:
    the service's base URL (another service is chosen with the override file), the account (e-mail, access token, renewal credentials and the address that renews
    the token), the usage database's passphrase and the session file's key. A setting that is absent reads as
    its default. Secret values are never logged.

    The file is ~/.config/QRV Velmora - Ardmoor/Service.settings on Linux (JUCE's per-user settings folder).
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
    /** 64 lower-case hexadecimal characters, handed to the cipher as their 64 bytes. */
    static constexpr const char* defaultUsageDatabasePassphrase =
        "3f9a1c27d84e6b05a2c7e91f40d8b36e5c12a7f9e04b8d63c1f5a92e7b04d86c";
    /** The session file's key: this word derives it from the file's own location (MD5 of the full path, the
        first 16 hexadecimal digits as bytes); 32 hexadecimal digits give the 16 key bytes directly. */
    static constexpr const char* derivedSessionFileKey = "derived-from-path";

    /** The settings file of this user. */
    static juce::PropertiesFile::Options fileOptions();

    /** Reads the user's settings file (kept open for the object's life). */
    ServiceSettings();
    /** Over a given property set (tests). */
    explicit ServiceSettings (std::shared_ptr<juce::PropertySet> properties);

    juce::String get (const char* key) const;
    void set (const char* key, const juce::String& value);
    void remove (const char* key);

private:
    std::shared_ptr<juce::PropertySet> properties;
};
