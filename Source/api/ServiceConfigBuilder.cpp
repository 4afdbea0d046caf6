/*
 * Puts together the configuration the online service client runs with. build settles the base
 * address in steps: the setting if the address rule accepts it, else the built-in default, then
 * the override file's address if there is one and it is accepted. Both candidates pass through
 * acceptedOverride, where refusal shows as an empty text, so a bad override leaves the address
 * already chosen in place. The two secrets are copied from the settings last and are not printed.
 */
#include "api/ServiceConfigBuilder.h"

#include "api/ServiceAddress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <optional>
#include <string>

namespace
{
/** The text of a regular override file of at most maxOverrideFileBytes; nothing for anything else. The open
    never waits: a named pipe (or a device) opens at once without a writer and is then refused. */
std::optional<std::string> readOverrideFile (const juce::File& file)
{
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    // The checks use the open descriptor, so they describe the very file that is read below, even
    // if the path is pointed elsewhere meanwhile.
    if (::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode)
        && info.st_size <= ServiceConfigBuilder::maxOverrideFileBytes)
    {
        // Read no more than the bound allows (one byte past it tells a file that grew meanwhile).
        std::string read (static_cast<size_t> (ServiceConfigBuilder::maxOverrideFileBytes) + 1, '\0');
        size_t filled = 0;
        bool failed = false;
        // With the limit at 4096 the buffer holds 4097 bytes: a file of exactly 4096 ends with a
        // read of 0 and is taken, while one that grew past it fills all 4097 and is refused.
        while (filled < read.size())
        {
            const auto got = ::read (descriptor, read.data() + filled, read.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            failed = got < 0;
            if (got <= 0)
                break;
            filled += static_cast<size_t> (got);
        }
        if (! failed && filled <= static_cast<size_t> (ServiceConfigBuilder::maxOverrideFileBytes))
            text = read.substr (0, filled);
    }
    ::close (descriptor);
    return text;
}
} // namespace

juce::String ServiceConfigBuilder::acceptedOverride (const juce::String& text)
{
    const auto candidate = text.trim();
    // trim has removed a final line break, so white space still present lies inside the text, as
    // with two addresses on two lines, and the whole text is refused.
    if (candidate.isEmpty() || candidate.containsAnyOf (" \t\r\n")
        || ! ServiceAddress::isAllowedBase (candidate.toStdString()))
        return {};
    return candidate;
}

OrbalinClient::Config ServiceConfigBuilder::build (const ServiceSettings& settings,
                                                   const juce::File& productDocumentsFolder,
                                                   const juce::File& sharedFolder)
{
    auto baseUrl = settings.get (ServiceSettings::productionBaseUrlKey).trim();
    if (acceptedOverride (baseUrl).isEmpty())
    {
        // The refused text is left out of the message, as it may contain a user name or password.
        std::cout << "Ignoring the production service address setting: only https addresses (or http on this "
                     "computer) without user information are accepted"
                  << std::endl;
        baseUrl = ServiceSettings::defaultProductionBaseUrl;
    }

    const auto overrideFile = productDocumentsFolder.getChildFile (overrideFileName);
    if (overrideFile.existsAsFile())
    {
        const auto text = readOverrideFile (overrideFile);
        // A file that could not be read and one whose text is refused, an empty one included, both
        // end as an empty string here.
        const auto accepted =
            text.has_value() ? acceptedOverride (juce::String::fromUTF8 (text->data(), static_cast<int> (text->size())))
                             : juce::String();
        if (accepted.isNotEmpty())
            baseUrl = accepted;
        else
            std::cout << "Ignoring the service address in " << overrideFile.getFullPathName()
                      << ": only https addresses (or http on this computer) without user information are accepted"
                      << std::endl;
    }
    std::cout << "Online service: " << baseUrl << std::endl;

    const auto sharedPath = sharedFolder.getFullPathName();
    OrbalinClient::Config config ("velmora_ardmoor", baseUrl, "QRV Velmora - Ardmoor", "2.0.1", "2.0.1",
                                  juce::File (sharedPath + "/.ob"), juce::File (sharedPath + "/.dbob"),
                                  sharedFolder.getChildFile ("img_cache"));
    config.sessionFileKey = settings.get (ServiceSettings::sessionFileKeyKey).trim();
    config.usageDatabasePassphrase = settings.get (ServiceSettings::usageDatabasePassphraseKey).trim();
    return config;
}
