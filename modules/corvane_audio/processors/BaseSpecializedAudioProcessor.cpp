/*
 * Allocates, grows and releases the aligned conversion buffers through which a processor of one
 * sample type exchanges audio with callers of the other. Buffers stay null until the first
 * accepted block size, and both channel directions share one capacity. A larger block size
 * replaces the whole set at once, while a higher channel count only adds slots at the current
 * capacity. The block size is applied after the buffers have grown to hold it.
 */
#include <corvane_audio/processors/BaseSpecializedAudioProcessor.h>

#include <cstring>
#include <new>

namespace Corvane
{

namespace
{
constexpr std::size_t bufferAlignment = 16;

/** The smallest power of two not below n (n ≥ 1), or 0 when it does not fit an int. */
int nextPowerOfTwo (int n)
{
    // Starting from n - 1 keeps exact powers unchanged: 480 gives 479, the shifts fill it to 511
    // and the increment gives 512, while 512 gives 511 and returns to 512.
    auto v = static_cast<unsigned int> (n - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    ++v;
    return v > 0x40000000u ? 0 : static_cast<int> (v);
}
} // namespace

// Memory from the aligned operator new must go back through the aligned operator delete with the
// same alignment, so unique_ptr's default deleter cannot be used.
template <typename T>
void BaseSpecializedAudioProcessor<T>::AlignedRelease::operator() (T* samples) const
{
    ::operator delete (static_cast<void*> (samples), std::align_val_t (bufferAlignment));
}

template <typename T>
typename BaseSpecializedAudioProcessor<T>::Buffer BaseSpecializedAudioProcessor<T>::allocateBuffer (int numSamples)
{
    if (numSamples <= 0)
        return Buffer();

    // Rounds up to whole 16-byte units: three doubles take 24 bytes and get 32.
    std::size_t bytes = sizeof (T) * static_cast<std::size_t> (numSamples);
    bytes = (bytes + bufferAlignment - 1) / bufferAlignment * bufferAlignment;

    void* memory = ::operator new (bytes, std::align_val_t (bufferAlignment), std::nothrow);
    if (memory == nullptr)
        return Buffer();

    std::memset (memory, 0, bytes);
    return Buffer (static_cast<T*> (memory));
}

template <typename T>
BaseSpecializedAudioProcessor<T>::BaseSpecializedAudioProcessor (int numInputs, int numOutputs, float rate)
    : AudioProcessor (numInputs, numOutputs, rate)
    , castedInputBuffers (static_cast<size_t> (numInputs > 0 ? numInputs : 0))
    , castedOutputBuffers (static_cast<size_t> (numOutputs > 0 ? numOutputs : 0))
    , numCastedInputBuffers (numInputs)
    , numCastedOutputBuffers (numOutputs)
{
}

template <typename T>
BaseSpecializedAudioProcessor<T>::~BaseSpecializedAudioProcessor() = default;

template <typename T>
bool BaseSpecializedAudioProcessor<T>::ensureCastedBuffersSize (int blockSize)
{
    if (blockSize < 1)
        return true;

    const int size = nextPowerOfTwo (blockSize);
    if (size == 0)
        return false;
    // The rounded size is compared, so with 512 samples in place a block of 300 needs no
    // allocation.
    if (size <= castedBuffersSize)
        return true;

    // Allocate everything first, so that a failure leaves the previous buffers in place.
    std::vector<Buffer> inputs, outputs;
    try
    {
        inputs.reserve (castedInputBuffers.size());
        outputs.reserve (castedOutputBuffers.size());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    // With the space reserved, push_back cannot throw here, and an early return frees the new
    // buffers through the local vectors.
    for (size_t i = 0; i < castedInputBuffers.size(); ++i)
    {
        inputs.push_back (allocateBuffer (size));
        if (inputs.back() == nullptr)
            return false;
    }
    for (size_t i = 0; i < castedOutputBuffers.size(); ++i)
    {
        outputs.push_back (allocateBuffer (size));
        if (outputs.back() == nullptr)
            return false;
    }

    for (size_t i = 0; i < inputs.size(); ++i)
        castedInputBuffers[i] = std::move (inputs[i]);
    for (size_t i = 0; i < outputs.size(); ++i)
        castedOutputBuffers[i] = std::move (outputs[i]);

    castedBuffersSize = size;
    return true;
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::setBlockSize (int newSize)
{
    if (newSize < 1)
        return;

    // Growing comes first: if it fails, the size change is not applied and the block size does not
    // outrun the buffers.
    if (! ensureCastedBuffersSize (newSize))
        return;

    applyBlockSizeChange (newSize);
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::growSlots (std::vector<Buffer>& slots, int& numSlots, int count)
{
    if (count <= numSlots)
        return;

    // Resizing moves the existing owners but not their samples, so pointers to earlier buffers
    // stay valid. Lower counts return above and keep their slots for later use.
    const auto first = slots.size();
    slots.resize (static_cast<size_t> (count));
    for (auto i = first; i < slots.size(); ++i)
        slots[i] = allocateBuffer (castedBuffersSize);

    numSlots = count;
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::onNumInputChannelsChange (int count)
{
    growSlots (castedInputBuffers, numCastedInputBuffers, count);
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::onNumOutputChannelsChange (int count)
{
    growSlots (castedOutputBuffers, numCastedOutputBuffers, count);
}

template class BaseSpecializedAudioProcessor<float>;
template class BaseSpecializedAudioProcessor<double>;

} // namespace Corvane
