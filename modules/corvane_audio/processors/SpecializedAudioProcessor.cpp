/*
 * Lets a processor that computes in T be called with buffers of the other precision. Each entry
 * point checks capacity, converts the inputs into the inherited buffers, runs the matching
 * AudioProcessor routine on them and converts the results back. The buffers are shared by all five
 * entry points, so two calls on one object must not overlap. A call that does not fit writes zeros
 * to its outputs and skips the processing.
 */
#include <corvane_audio/processors/SpecializedAudioProcessor.h>

#include <cstring>

namespace Corvane
{

namespace
{
// Changes only the sample type, with no scaling or clipping; going from double to float loses
// precision.
template <typename To, typename From>
inline void convert (To* destination, const From* source, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<To> (source[i]);
}

template <typename U>
inline void silence (U* destination, int n)
{
    // The guard matters because a negative n would turn into a huge size_t. Zero bytes read as 0.0
    // in both float and double.
    if (n > 0)
        std::memset (destination, 0, sizeof (U) * static_cast<size_t> (n));
}
} // namespace

template <typename T>
SpecializedAudioProcessor<T>::SpecializedAudioProcessor (int numInputs, int numOutputs, float rate)
    : BaseSpecializedAudioProcessor<T> (numInputs, numOutputs, rate)
{
}

template <typename T>
SpecializedAudioProcessor<T>::~SpecializedAudioProcessor() = default;

template <typename T>
bool SpecializedAudioProcessor<T>::canConvert (int numInputs, int numOutputs, int n) const
{
    // Capacity is tested, not the current block size: with 512-sample buffers a block of 512
    // passes and one of 513 is refused. Before any block size is set the capacity is 0, so a block
    // with samples in it cannot reach the null buffers.
    return n <= this->getCastedBuffersSize() && numInputs <= this->getNumCastedInputBuffers()
           && numOutputs <= this->getNumCastedOutputBuffers();
}

// Each adapter converts every input before it writes any output, so the caller's inputs and outputs
// may be the same memory.

template <typename T>
void SpecializedAudioProcessor<T>::processMono (OtherType* in, OtherType* out, int n)
{
    if (! canConvert (1, 1, n))
    {
        silence (out, n);
        return;
    }

    T* i0 = this->getCastedInputBuffer (0);
    T* o0 = this->getCastedOutputBuffer (0);
    convert (i0, in, n);
    // The T pointers select the overload of the processing type, and the qualified name calls it
    // without virtual dispatch, so this does not come back into the converting overload.
    AudioProcessor::processMono (i0, o0, n);
    convert (out, o0, n);
}

template <typename T>
void SpecializedAudioProcessor<T>::processMonoToDualMono (OtherType* in, OtherType* out1, OtherType* out2, int n)
{
    // One input slot and two output slots are needed; a processor with a single output channel
    // gets silence on both outputs.
    if (! canConvert (1, 2, n))
    {
        silence (out1, n);
        silence (out2, n);
        return;
    }

    T* i0 = this->getCastedInputBuffer (0);
    T* o0 = this->getCastedOutputBuffer (0);
    T* o1 = this->getCastedOutputBuffer (1);
    convert (i0, in, n);
    AudioProcessor::processMonoToDualMono (i0, o0, o1, n);
    convert (out1, o0, n);
    convert (out2, o1, n);
}

template <typename T>
void SpecializedAudioProcessor<T>::processMonoToStereo (OtherType* in, OtherType* outL, OtherType* outR, int n)
{
    if (! canConvert (1, 2, n))
    {
        silence (outL, n);
        silence (outR, n);
        return;
    }

    T* i0 = this->getCastedInputBuffer (0);
    T* o0 = this->getCastedOutputBuffer (0);
    T* o1 = this->getCastedOutputBuffer (1);
    convert (i0, in, n);
    // The buffers are used as in the dual mono version; only the routine called differs, so the
    // two must stay separate.
    AudioProcessor::processMonoToStereo (i0, o0, o1, n);
    convert (outL, o0, n);
    convert (outR, o1, n);
}

template <typename T>
void SpecializedAudioProcessor<T>::processStereo (OtherType* inL, OtherType* inR, OtherType* outL, OtherType* outR,
                                                  int n)
{
    if (! canConvert (2, 2, n))
    {
        silence (outL, n);
        silence (outR, n);
        return;
    }

    T* i0 = this->getCastedInputBuffer (0);
    T* i1 = this->getCastedInputBuffer (1);
    T* o0 = this->getCastedOutputBuffer (0);
    T* o1 = this->getCastedOutputBuffer (1);
    // Both inputs are copied before processing, so a caller may even pass the left input as the
    // right output.
    convert (i0, inL, n);
    convert (i1, inR, n);
    AudioProcessor::processStereo (i0, i1, o0, o1, n);
    convert (outL, o0, n);
    convert (outR, o1, n);
}

template <typename T>
void SpecializedAudioProcessor<T>::processStereoToDualMono (OtherType* in1, OtherType* in2, OtherType* out1,
                                                            OtherType* out2, int n)
{
    if (! canConvert (2, 2, n))
    {
        silence (out1, n);
        silence (out2, n);
        return;
    }

    T* i0 = this->getCastedInputBuffer (0);
    T* i1 = this->getCastedInputBuffer (1);
    T* o0 = this->getCastedOutputBuffer (0);
    T* o1 = this->getCastedOutputBuffer (1);
    convert (i0, in1, n);
    convert (i1, in2, n);
    // Runs on the private buffers only; the caller's outputs are written once both results are
    // complete.
    AudioProcessor::processStereoToDualMono (i0, i1, o0, o1, n);
    convert (out1, o0, n);
    convert (out2, o1, n);
}

template class SpecializedAudioProcessor<float>;
template class SpecializedAudioProcessor<double>;

} // namespace Corvane
