#pragma once

#include <corvane_audio/processors/BaseSpecializedAudioProcessor.h>

#include <type_traits>

namespace Corvane
{

/** A processor of sample type T that can be called in the other precision too.

    The five routing entry points of the other precision U convert the caller's inputs to T into the
    conversion buffers, run the T routine of the current mode (so Bypass, Mute and the temporary modes
    behave exactly as in T) and convert the outputs back. setBlockSize() must have been called with at
    least the block's sample count; a larger block, or a routing the channel counts cannot carry, gives
    silence instead of touching memory it does not own.
*/
template <typename T>
class SpecializedAudioProcessor : public BaseSpecializedAudioProcessor<T>
{
public:
    using OtherType = std::conditional_t<std::is_same<T, float>::value, double, float>;

    SpecializedAudioProcessor (int numInputChannels, int numOutputChannels, float sampleRate);
    ~SpecializedAudioProcessor() override;

    using AudioProcessor::processMono;
    using AudioProcessor::processMonoToDualMono;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processStereo;
    using AudioProcessor::processStereoToDualMono;

    void processMono (OtherType* in, OtherType* out, int n) override;
    void processMonoToDualMono (OtherType* in, OtherType* out1, OtherType* out2, int n) override;
    void processMonoToStereo (OtherType* in, OtherType* outL, OtherType* outR, int n) override;
    void processStereo (OtherType* inL, OtherType* inR, OtherType* outL, OtherType* outR, int n) override;
    void processStereoToDualMono (OtherType* in1, OtherType* in2, OtherType* out1, OtherType* out2, int n) override;

private:
    bool canConvert (int numInputs, int numOutputs, int n) const;
};

extern template class SpecializedAudioProcessor<float>;
extern template class SpecializedAudioProcessor<double>;

} // namespace Corvane
