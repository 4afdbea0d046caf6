#pragma once

#include <corvane_audio/parameters/ParametricComponent.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace Corvane
{

/** A host parameter that answers true to isMetaParameter(); everything else is HostParameter's own.
    Used for juce::AudioParameterFloat and juce::AudioParameterChoice when a descriptor is marked meta. */
template <typename HostParameter>
class ParametricComponent::MetaParameter : public HostParameter
{
public:
    using HostParameter::HostParameter;

    bool isMetaParameter() const override { return true; }
};

} // namespace Corvane
