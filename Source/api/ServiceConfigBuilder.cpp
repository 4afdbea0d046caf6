#include "api/ServiceConfigBuilder.h"

#include "api/ServiceAddress.h"

#include <iostream>

juce::String ServiceConfigBuilder::acceptedOverride (const juce::String& text)
{
    const auto candidate = text.trim();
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
        std::cout << "Ignoring the production service address setting: only https addresses (or http on this "
                     "computer) without user information are accepted"
                  << std::endl;
        baseUrl = ServiceSettings::defaultProductionBaseUrl;
    }

    const auto overrideFile = productDocumentsFolder.getChildFile (overrideFileName);
    if (overrideFile.existsAsFile())
    {
        // Read no more than the bound allows (one byte past it tells an over-long file).
        juce::MemoryBlock text;
        if (juce::FileInputStream in (overrideFile); in.openedOk())
            in.readIntoMemoryBlock (text, maxOverrideFileBytes + 1);
        const auto accepted = static_cast<juce::int64> (text.getSize()) <= maxOverrideFileBytes
                                  ? acceptedOverride (text.toString())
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
