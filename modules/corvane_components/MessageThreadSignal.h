#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Corvane
{
namespace juce_ext
{

/** Wakes the message thread from any thread, the audio thread included, and runs a callback there.

    signal() never allocates, locks or waits: the first signal after the callback last ran writes once to
    an event descriptor that the message loop watches; later signals before the callback runs only find
    the flag already set. The callback runs on the message thread, at least once after every signal; it
    clears the flag before it is called, so a signal that arrives while it runs brings it back.

    So a producer that queues work for the message thread costs nothing while it queues nothing, instead
    of a timer polling an empty queue.

    The callback needs the message loop that was running when the signal was made (a JUCE message
    manager on this Linux platform); without one, isConnected() is false and signal() does nothing.
    Make and destroy it on the message thread. */
class MessageThreadSignal
{
public:
    explicit MessageThreadSignal (std::function<void()> callback);
    ~MessageThreadSignal();

    /** Any thread, real-time safe. */
    void signal() noexcept;

    /** False when no message loop was running at construction (nothing would ever call back). */
    bool isConnected() const noexcept { return connected; }

private:
    /** Shared with the loop's copy of the descriptor callback, which may still be called once in the loop
        pass during which this object goes. */
    struct State
    {
        std::function<void()> callback;
        std::atomic<bool> pending { false };
        bool alive = true; // message thread
    };

    std::shared_ptr<State> state;
    int descriptor = -1;
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadSignal)
};

} // namespace juce_ext
} // namespace Corvane
