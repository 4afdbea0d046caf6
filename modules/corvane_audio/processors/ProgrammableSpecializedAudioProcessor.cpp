/*
 * Joins the audio processor base and the programmable component into one object by passing each
 * its share of the constructor arguments. The processor base is constructed first and destroyed
 * last, and no parameter is registered here.
 */
#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>

namespace Corvane
{

template <typename T>
ProgrammableSpecializedAudioProcessor<T>::ProgrammableSpecializedAudioProcessor (const String& name,
                                                                                 int numParameters,
                                                                                 int numInputChannels,
                                                                                 int numOutputChannels,
                                                                                 float sampleRate)
    : SpecializedAudioProcessor<T> (numInputChannels, numOutputChannels, sampleRate)
    , ProgrammableComponent (name, numParameters)
{
}

template <typename T>
ProgrammableSpecializedAudioProcessor<T>::~ProgrammableSpecializedAudioProcessor() = default;

// The header declares these two instantiations extern, so their code is emitted here.
template class ProgrammableSpecializedAudioProcessor<float>;
template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace Corvane
