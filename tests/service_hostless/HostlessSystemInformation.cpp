#include "api/OrbalinClient.h"

// The stand-alone shell's text, for test builds that have no plug-in host layer to ask.
juce::String OrbalinClient::Config::describeSystem()
{
    return "Standalone||" + juce::SystemStats::getOperatingSystemName() + "||Unknown";
}
