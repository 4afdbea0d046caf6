#pragma once

#include <atomic>
#include <cstdint>

namespace Corvane
{

/** Lock-free hand-over of a prepared value from one writer thread to the audio thread (a triple buffer).

    Three values of T play three roles: the one in use (audio thread only), the latest published one
    (shared) and the spare (writer only). The writer fills getSpare() completely and calls publish(),
    which exchanges spare and latest in one atomic step and marks the latest as pending. At the start
    of a block the audio thread calls acquireLatest(): when a value is pending, one atomic step exchanges
    latest and in use. The audio thread never waits, and each value has exactly one role at a time, so
    neither side writes a value the other may be reading. Publishing twice before the audio thread takes
    over leaves only the second value pending; the first becomes the writer's spare again.

    One writer thread at a time (callers serialise their writers) and one reader thread.
*/
template <typename T>
class ConcurrentObject
{
public:
    /** Builds the three values alike from the same arguments; nothing is pending. */
    template <typename... Args>
    explicit ConcurrentObject (const Args&... args)
        : values{T (args...), T (args...), T (args...)}
    {
    }

    ConcurrentObject (const ConcurrentObject&) = delete;
    ConcurrentObject& operator= (const ConcurrentObject&) = delete;

    // Writer side -----------------------------------------------------------------------------------

    /** The value the writer fills next; never read by the audio thread until published. */
    T& getSpare() { return values[spareIndex]; }

    /** Makes the spare the latest (pending) value; the previous latest becomes the spare. */
    void publish()
    {
        const auto previous =
            shared.exchange (static_cast<std::uint8_t> (spareIndex | pendingFlag), std::memory_order_acq_rel);
        spareIndex = previous & indexMask;
    }

    // Audio side ------------------------------------------------------------------------------------

    /** Takes over the latest value when one is pending. Never blocks; returns true when it switched. */
    bool acquireLatest()
    {
        if ((shared.load (std::memory_order_relaxed) & pendingFlag) == 0)
            return false;
        const auto previous = shared.exchange (static_cast<std::uint8_t> (inUseIndex), std::memory_order_acq_rel);
        inUseIndex = previous & indexMask;
        return true;
    }

    /** True when a published value waits to be taken over. */
    bool isPending() const { return (shared.load (std::memory_order_acquire) & pendingFlag) != 0; }

    /** The value the audio thread works with. */
    T& getInUse() { return values[inUseIndex]; }
    const T& getInUse() const { return values[inUseIndex]; }

    // Configuration (only while neither thread uses the holder) -------------------------------------

    /** Each of the three values, whatever its role, for set-up work such as a memory reset of all. */
    T& getValue (int i) { return values[i]; }
    static constexpr int size() { return 3; }

private:
    static constexpr std::uint8_t pendingFlag = 4;
    static constexpr std::uint8_t indexMask = 3;

    T values[3];
    int inUseIndex = 0;
    int spareIndex = 2;
    std::atomic<std::uint8_t> shared{1}; // latest index (1), not pending
};

} // namespace Corvane
