#pragma once

#include <atomic>
#include <cstdint>

namespace CorvaneLib
{

/** A fixed-size single-producer single-consumer queue of parameter changes (index, value): one thread
    (the knob thread) pushes, the processing thread pops between blocks. Lock-free, allocation-free; a
    full queue refuses the change (push returns false) instead of waiting. */
class ParameterChangeQueue
{
public:
    static constexpr std::uint32_t capacity = 256; // a power of two

    struct Change
    {
        int index = -1;
        float value = 0.0f;
    };

    /** Producer side. */
    bool push (int index, float value)
    {
        const std::uint32_t tail = writePosition.load (std::memory_order_relaxed);
        if (tail - readPosition.load (std::memory_order_acquire) >= capacity)
            return false;
        changes[tail & (capacity - 1)] = Change{index, value};
        writePosition.store (tail + 1, std::memory_order_release);
        return true;
    }

    /** Consumer side: the oldest change, or false when empty. */
    bool pop (Change& change)
    {
        const std::uint32_t head = readPosition.load (std::memory_order_relaxed);
        if (head == writePosition.load (std::memory_order_acquire))
            return false;
        change = changes[head & (capacity - 1)];
        readPosition.store (head + 1, std::memory_order_release);
        return true;
    }

private:
    Change changes[capacity];
    std::atomic<std::uint32_t> writePosition{0};
    std::atomic<std::uint32_t> readPosition{0};
};

} // namespace CorvaneLib
