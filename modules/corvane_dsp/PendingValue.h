#pragma once

#include <atomic>

namespace Corvane
{

/** The latest value of one setting, handed from any number of writer threads to one reader thread.

    A writer stores the value and then raises the pending flag; the reader clears the flag and then
    reads the value, so it always ends with the last value stored: a burst of changes, from one thread
    or from several (the window and a MIDI controller on the audio thread), collapses into the last one
    and none is lost. Nothing waits, nothing allocates. Unlike a triple buffer, the value is one atomic
    word, so it suits scalars (a parameter value, a packed pair) that the reader applies itself.
*/
template <typename T>
class PendingValue
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "the value must be one lock-free word");

    explicit PendingValue (T initial = T()) noexcept
        : value (initial)
    {
    }

    PendingValue (const PendingValue&) = delete;
    PendingValue& operator= (const PendingValue&) = delete;

    /** Any thread. */
    void post (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release); // the value above is seen by the reader of the flag
    }

    /** Reader thread: true, with the latest value, when one was posted since the last take. */
    bool take (T& latest) noexcept
    {
        if (! pending.load (std::memory_order_relaxed) || ! pending.exchange (false, std::memory_order_acquire))
            return false;
        latest = value.load (std::memory_order_relaxed);
        return true;
    }

    bool isPending() const noexcept { return pending.load (std::memory_order_acquire); }

    /** The last value posted, whether taken or not. Any thread. */
    T getLatest() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    std::atomic<T> value;
    std::atomic<bool> pending { false };
};

} // namespace Corvane
