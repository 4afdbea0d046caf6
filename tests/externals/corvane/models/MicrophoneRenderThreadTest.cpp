// The microphone worker sleeps while nothing is asked of it and comes back when a client asks.

#include <models/MicrophoneRenderThread.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using Corvane::MicrophoneRenderThread;

namespace
{
/** Counts the worker's passes; renders (returns true) once when told there is something to render. */
struct CountingClient : MicrophoneRenderThread::Client
{
    std::atomic<int> passes { 0 };
    std::atomic<bool> pending { false };

    bool renderPendingChanges() override
    {
        passes.fetch_add (1);
        return pending.exchange (false);
    }
};

void waitFor (const std::atomic<int>& counter, int atLeast)
{
    for (int i = 0; i < 500 && counter.load() < atLeast; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}
} // namespace

TEST (MicrophoneRenderThreadTest, SleepsWhileQuietAndAWakeFromTheAudioThreadBringsAPass)
{
    CountingClient client;
    MicrophoneRenderThread::add (client);
    std::this_thread::sleep_for (std::chrono::milliseconds (600)); // past the busy half second

    // Quiet: half a second brings a look or two (one each quarter second), not one every few milliseconds.
    const int before = client.passes.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    EXPECT_LE (client.passes.load() - before, 5);

    for (int round = 0; round < 3; ++round)
    {
        const int seen = client.passes.load();
        client.pending.store (true);
        std::size_t heapOperations = 1;
        std::thread audio ([&] {
            Corvane::Testing::AllocationCounter counter;
            MicrophoneRenderThread::wake();
            MicrophoneRenderThread::wake(); // a second request before the pass adds nothing
            heapOperations = counter.heapOperations();
        });
        audio.join();
        EXPECT_EQ (heapOperations, 0u);
        waitFor (client.passes, seen + 1);
        EXPECT_GT (client.passes.load(), seen);
        EXPECT_FALSE (client.pending.load()) << "the pass rendered what was asked";
    }
    MicrophoneRenderThread::remove (client);
}
