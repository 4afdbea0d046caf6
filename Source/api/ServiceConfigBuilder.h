#pragma once

#include "api/OrbalinClient.h"
#include "api/ServiceSettings.h"

/**
    Builds this application's service configuration.

    The base URL is the production base URL setting, unless the override file holds another address: its text,
    trimmed of white space, is taken when it is an https URL, or an http URL on the loopback host (for tests).
    Any other text is ignored with a logged message and the production base URL stays. The base URL in use is
    logged; nothing else of the configuration is.
*/
class ServiceConfigBuilder
{
public:
    static constexpr const char* overrideFileName = "orbalin_service_url.txt";

    /** productDocumentsFolder holds the override file; sharedFolder holds the session file, the usage
        database and the image cache. */
    static OrbalinClient::Config build (const ServiceSettings& settings, const juce::File& productDocumentsFolder,
                                        const juce::File& sharedFolder);

    /** The accepted base URL of an override text, or an empty text when it is refused. */
    static juce::String acceptedOverride (const juce::String& text);
};
