#pragma once

#include "api/OrbalinClient.h"
#include "api/ServiceSettings.h"

/**
    Builds this application's service configuration.

    The base URL is the production base URL setting, unless the override file holds another address: its text,
    trimmed of white space, is taken when ServiceAddress allows it as a base (https, or http on a loopback host
    for tests; no user information, query or fragment). An override file of more than maxOverrideFileBytes,
    one that is no regular file (a named pipe or a device: refused at once, never waited on), or any other
    text, is ignored with a logged message and the production base URL stays. A production base
    URL setting the rule refuses is replaced by the built-in one, also with a logged message. The base URL in
    use is logged; nothing else of the configuration is.
*/
class ServiceConfigBuilder
{
public:
    static constexpr const char* overrideFileName = "orbalin_service_url.txt";
    static constexpr juce::int64 maxOverrideFileBytes = 4096;

    /** productDocumentsFolder holds the override file; sharedFolder holds the session file, the usage
        database and the image cache. */
    static OrbalinClient::Config build (const ServiceSettings& settings, const juce::File& productDocumentsFolder,
                                        const juce::File& sharedFolder);

    /** The accepted base URL of an override text, or an empty text when it is refused. */
    static juce::String acceptedOverride (const juce::String& text);
};
