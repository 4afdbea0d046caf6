#include <corvane_components/MessageThreadSignal.h>

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Corvane
{
namespace juce_ext
{

MessageThreadSignal::MessageThreadSignal (std::function<void()> callback)
    : state (std::make_shared<State>())
{
    state->callback = std::move (callback);
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    descriptor = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor < 0)
        return;
    juce::LinuxEventLoop::registerFdCallback (descriptor, [s = state] (int fd) {
        if (! s->alive)
            return;
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = read (fd, &count, sizeof (count));
        // Cleared before the callback: whatever is signalled from here on wakes the loop again.
        s->pending.store (false, std::memory_order_release);
        if (s->callback)
            s->callback();
    });
    connected = true;
}

MessageThreadSignal::~MessageThreadSignal()
{
    state->alive = false;
    if (connected)
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
    if (descriptor >= 0)
        close (descriptor);
}

void MessageThreadSignal::signal() noexcept
{
    if (! connected || state->pending.exchange (true, std::memory_order_acq_rel))
        return;
    const std::uint64_t one = 1;
    // Non-blocking: a full counter (never reached here) would only mean the loop is already woken.
    [[maybe_unused]] const auto written = write (descriptor, &one, sizeof (one));
}

} // namespace juce_ext
} // namespace Corvane
