#include "api/ServiceConfigBuilder.h"

#include <iostream>

juce::String ServiceConfigBuilder::acceptedOverride (const juce::String& text)
{
    const auto candidate = text.trim();
    if (candidate.containsAnyOf (" \t\r\n") || ! juce::URL::isProbablyAWebsiteURL (candidate))
        return {};
    const juce::URL url (candidate);
    const auto scheme = url.getScheme().toLowerCase();
    if (scheme == "https" && url.getDomain().isNotEmpty())
        return candidate;
    const auto host = url.getDomain().upToFirstOccurrenceOf (":", false, false);
    if (scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]"))
        return candidate;
    return {};
}

OrbalinClient::Config ServiceConfigBuilder::build (const ServiceSettings& settings,
                                                   const juce::File& productDocumentsFolder,
                                                   const juce::File& sharedFolder)
{
    auto baseUrl = settings.get (ServiceSettings::productionBaseUrlKey).trim();

    const auto overrideFile = productDocumentsFolder.getChildFile (overrideFileName);
    if (overrideFile.existsAsFile())
    {
        const auto accepted = acceptedOverride (overrideFile.loadFileAsString());
        if (accepted.isNotEmpty())
            baseUrl = accepted;
        else
            std::cout << "Ignoring the service address in " << overrideFile.getFullPathName()
                      << ": only https addresses (or http on this computer) are accepted" << std::endl;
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
