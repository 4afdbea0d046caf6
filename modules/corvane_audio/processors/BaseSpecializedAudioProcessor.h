#pragma once

#include <corvane_audio/processors/AudioProcessor.h>

#include <memory>
#include <vector>

namespace Corvane
{

/** A processor that computes in one sample type T (float or double) and keeps one conversion buffer
    of T per input and per output channel, so that it can be driven in the other precision.

    The buffers hold a power of two of samples, at least the block size; they start 16-byte aligned,
    are zero-filled when allocated, grow when a larger block size is set and never shrink.
*/
template <typename T>
class BaseSpecializedAudioProcessor : public AudioProcessor
{
public:
    using SampleType = T;

    BaseSpecializedAudioProcessor (int numInputChannels, int numOutputChannels, float sampleRate);
    ~BaseSpecializedAudioProcessor() override;

    /** Grows every conversion buffer to the smallest power of two not below blockSize. The old
        contents are not kept. Returns false, keeping the previous buffers, when memory runs out. */
    bool ensureCastedBuffersSize (int blockSize);

    /** Sizes the conversion buffers first; a size below 1 is ignored entirely, and a size the buffers
        cannot be grown to is refused. */
    void setBlockSize (int newSize) override;

    int getCastedBuffersSize() const { return castedBuffersSize; }
    int getNumCastedInputBuffers() const { return numCastedInputBuffers; }
    int getNumCastedOutputBuffers() const { return numCastedOutputBuffers; }

protected:
    void onNumInputChannelsChange (int count) override;
    void onNumOutputChannelsChange (int count) override;

    T* getCastedInputBuffer (int channel) const { return castedInputBuffers[static_cast<size_t> (channel)].get(); }
    T* getCastedOutputBuffer (int channel) const { return castedOutputBuffers[static_cast<size_t> (channel)].get(); }

private:
    struct AlignedRelease
    {
        void operator() (T* samples) const;
    };
    using Buffer = std::unique_ptr<T[], AlignedRelease>;

    static Buffer allocateBuffer (int numSamples);
    void growSlots (std::vector<Buffer>& slots, int& numSlots, int count);

    std::vector<Buffer> castedInputBuffers;
    std::vector<Buffer> castedOutputBuffers;
    int castedBuffersSize = 0;
    int numCastedInputBuffers;
    int numCastedOutputBuffers;
};

extern template class BaseSpecializedAudioProcessor<float>;
extern template class BaseSpecializedAudioProcessor<double>;

} // namespace Corvane
