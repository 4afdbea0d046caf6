#pragma once

#include <corvane_core/memory/StandardAllocator.h>
#include <corvane_core/memory/Uncopyable.h>

namespace Corvane
{

/** N scratch buffers of one block length for processors. The buffers start with room for 512 samples
    and only grow, when a block length beyond every one seen before is asked for. */
template <typename SampleType, int NumBuffers, typename Allocator = StandardAllocator>
class TemporaryBufferHolder : private Uncopyable
{
public:
    static constexpr int initialCapacity = 512;

    TemporaryBufferHolder()
    {
        for (int i = 0; i < NumBuffers; ++i)
            buffers[i] = Allocator::template allocate<SampleType> (initialCapacity);
    }

    virtual ~TemporaryBufferHolder()
    {
        for (int i = 0; i < NumBuffers; ++i)
            Allocator::release (buffers[i]);
    }

    /** Grows every buffer to n samples when its capacity is below n (the first samples are kept, the new
        ones are not initialised), then records n as the block length. Never shrinks. */
    void setBlockSize (int n)
    {
        if (capacity < n)
        {
            for (int i = 0; i < NumBuffers; ++i)
                buffers[i] = Allocator::reallocate (buffers[i], n);
            capacity = n;
        }
        blockSize = n;
    }

    SampleType* getBuffer (int index) const noexcept { return buffers[index]; }
    int getBlockSize() const noexcept { return blockSize; }
    int getCapacity() const noexcept { return capacity; }

private:
    int blockSize = initialCapacity;
    int capacity = initialCapacity;
    SampleType* buffers[NumBuffers] = {};
};

} // namespace Corvane
