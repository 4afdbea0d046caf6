/*
 * Joins the plug-in format, operating system and host into one text, with "||" between the three
 * parts, for diagnostic use.
 */
#include "api/OrbalinClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

juce::String OrbalinClient::Config::describeSystem()
{
    return juce::String (juce::AudioProcessor::getWrapperTypeDescription (
               juce::PluginHostType::jucePlugInClientCurrentWrapperType))
           + "||" + juce::SystemStats::getOperatingSystemName() + "||" + juce::PluginHostType().getHostDescription();
}
