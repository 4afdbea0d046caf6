#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Corvane
{

/** The two sample buffers a crossfader renders its standby processor into.

    They hold a power of two of samples (at most 2^24), 16-byte aligned and zeroed when they grow, and
    never shrink, so a block longer than size() is processed in pieces of size() samples. grow() allocates
    and belongs to the settings side; the audio thread only reads the buffers.
*/
template <typename T>
class StandbyBuffers
{
public:
    StandbyBuffers() = default;

    ~StandbyBuffers()
    {
        for (auto* buffer : buffers)
            std::free (buffer);
    }

    StandbyBuffers (const StandbyBuffers&) = delete;
    StandbyBuffers& operator= (const StandbyBuffers&) = delete;

    /** Grows both buffers to the smallest power of two holding n samples; never shrinks. */
    void grow (int n)
    {
        int capacity = 1;
        while (capacity < n && capacity < (1 << 24))
            capacity <<= 1;
        if (capacity <= numSamples)
            return;
        const std::size_t bytes = (sizeof (T) * static_cast<std::size_t> (capacity) + 15u) & ~std::size_t (15u);
        for (auto*& buffer : buffers)
        {
            void* fresh = std::aligned_alloc (16, bytes);
            if (fresh == nullptr)
                throw std::bad_alloc();
            std::memset (fresh, 0, bytes);
            std::free (buffer);
            buffer = static_cast<T*> (fresh);
        }
        numSamples = capacity;
    }

    /** The samples each buffer holds (0 before the first grow()). */
    int size() const noexcept { return numSamples; }

    /** Buffer 0 or 1. */
    T* operator[] (int index) const noexcept { return buffers[index]; }

private:
    T* buffers[2] = { nullptr, nullptr };
    int numSamples = 0;
};

} // namespace Corvane
