#pragma once

#include <atomic>
#include <cstdint>

/** Lock-free hand-over of parameter changes from any thread to the audio thread.

    Producers (the message thread, MIDI on the audio thread) post (index, value); the audio thread drains
    at the start of each block and applies each posted index once, with its latest value, in index order.
    Each slot is a preallocated atomic value plus one bit of a pending mask, so posting never blocks, never
    allocates and never overflows: a burst of changes to one parameter collapses into its last value, which
    is what the model would hold after applying them one by one. */
class PendingParameterChanges
{
public:
    static constexpr int capacity = 64;

    PendingParameterChanges();

    /** Any thread. False (nothing posted) for an index outside 0..capacity-1. */
    bool post (int index, float value) noexcept;

    /** One consumer thread: apply (index, value) for every index posted since the last drain. An index
        posted again while draining is applied again at the next drain. */
    template <typename Apply>
    void drain (Apply&& apply)
    {
        std::uint64_t bits = pending.exchange (0, std::memory_order_acquire);
        while (bits != 0)
        {
            const int index = lowestBit (bits);
            bits &= bits - 1;
            apply (index, values[index].load (std::memory_order_relaxed));
        }
    }

    bool hasPending() const noexcept { return pending.load (std::memory_order_acquire) != 0; }

private:
    static int lowestBit (std::uint64_t bits) noexcept;

    std::atomic<float> values[capacity];
    std::atomic<std::uint64_t> pending{0};
};
