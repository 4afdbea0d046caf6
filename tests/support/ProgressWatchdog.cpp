/*
 * A background thread polls one step counter per watched thread and ends the process once a
 * counter stays unchanged for longer than the patience. Watched threads write only atomics, so
 * they never wait for the poller; the mutex and condition variable serve shutdown alone. The
 * constructor fills in the names before it starts the poller, and the destructor stops and joins
 * it while the shared members still exist.
 */
#include "ProgressWatchdog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Corvane
{
namespace Testing
{

ProgressWatchdog::ProgressWatchdog (std::initializer_list<const char*> threadNames,
                                    std::chrono::milliseconds patienceToUse)
    : threads (new Watched[threadNames.size()])
    , count (static_cast<int> (threadNames.size()))
    , patience (patienceToUse)
{
    int i = 0;
    for (const char* name : threadNames)
        threads[static_cast<std::size_t> (i++)].name = name;
    watcher = std::thread ([this] { watch(); });
}

ProgressWatchdog::~ProgressWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Set under the mutex because the flag is a plain bool that the poller reads in its wait
        // predicate.
        stopping = true;
    }
    wake.notify_all();
    // The lock must be released by now: the poller retakes the mutex to leave its wait, so joining
    // while holding it would deadlock.
    watcher.join();
}

void ProgressWatchdog::step (int thread, const char* what) noexcept
{
    auto& watched = threads[static_cast<std::size_t> (thread)];
    watched.lastStep.store (what, std::memory_order_relaxed);
    watched.steps.fetch_add (1, std::memory_order_relaxed);
}

void ProgressWatchdog::finished (int thread) noexcept
{
    threads[static_cast<std::size_t> (thread)].done.store (true, std::memory_order_relaxed);
}

void ProgressWatchdog::watch()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<std::uint64_t> seen (static_cast<std::size_t> (count), 0);
    // Counting from the start means a thread that never calls step() is reported too.
    std::vector<Clock::time_point> since (static_cast<std::size_t> (count), start);
    // A tenth of the patience, kept within 1 to 100 ms: 20 s gives 100 ms, 500 ms gives 50 ms, and
    // 5 ms rounds down to 0 and is raised to 1, which avoids a busy loop.
    const auto poll =
        std::max (std::chrono::milliseconds (1), std::min (patience / 10, std::chrono::milliseconds (100)));

    std::unique_lock<std::mutex> lock (mutex);
    while (! wake.wait_for (lock, poll, [this] { return stopping; }))
    {
        const auto now = Clock::now();
        for (int i = 0; i < count; ++i)
        {
            const auto index = static_cast<std::size_t> (i);
            const auto steps = threads[index].steps.load (std::memory_order_relaxed);
            if (steps != seen[index] || threads[index].done.load (std::memory_order_relaxed))
            {
                seen[index] = steps;
                since[index] = now;
            }
            else if (now - since[index] > patience)
            {
                reportHangAndExit (i);
            }
        }
    }
}

void ProgressWatchdog::reportHangAndExit (int stalled) const
{
    // _Exit need not flush stdio buffers, so pending test output is written out first.
    std::fflush (stdout);
    std::fprintf (stderr, "\nProgressWatchdog: the %s thread made no progress for %lld ms (a deadlock or a hang).\n",
                  threads[static_cast<std::size_t> (stalled)].name, static_cast<long long> (patience.count()));
    for (int i = 0; i < count; ++i)
    {
        const auto& watched = threads[static_cast<std::size_t> (i)];
        std::fprintf (stderr, "  %s thread: %s, last step \"%s\" (step %llu)\n", watched.name,
                      watched.done.load (std::memory_order_relaxed) ? "finished" : "running",
                      watched.lastStep.load (std::memory_order_relaxed),
                      static_cast<unsigned long long> (watched.steps.load (std::memory_order_relaxed)));
    }
    std::fflush (stderr);
    // The stalled threads may hold locks the normal exit path needs: leave at once.
    std::_Exit (EXIT_FAILURE);
}

} // namespace Testing
} // namespace Corvane
