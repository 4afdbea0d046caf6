#pragma once

#include <corvane_audio/processors/SpecializedAudioProcessor.h>
#include <corvane_audio/programs/ProgrammableComponent.h>

namespace Corvane
{

/** The base of every parameterised block: a processor of sample type T that is also a programmable
    component. It is built from a component name, a parameter count, its channel counts and a sample
    rate; the subclass then registers its parameters and metadata and pushes the initial values with
    reloadProgram(). Parameter changes arrive through the programmable component's hooks. */
template <typename T>
class ProgrammableSpecializedAudioProcessor : public SpecializedAudioProcessor<T>, public ProgrammableComponent
{
public:
    ProgrammableSpecializedAudioProcessor (const String& name, int numParameters, int numInputChannels,
                                           int numOutputChannels, float sampleRate);
    ~ProgrammableSpecializedAudioProcessor() override;
};

extern template class ProgrammableSpecializedAudioProcessor<float>;
extern template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace Corvane
