/*
 * Queues small jobs on a TaskGroup and checks what holds once run() returns: each job ran exactly
 * once, the jobs overlapped, they used the caller's rounding mode, and a failure came back as an
 * exception. The jobs write to locals of the test, each vector slot belonging to one job. The
 * tests read those locals without a lock after run(), which works only because run() waits for its
 * jobs.
 */
#include <corvane_core/threads/TaskGroup.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using Corvane::TaskGroup;

TEST (TaskGroup, RunsEveryJobOnceAndReturnsWhenAllAreDone)
{
    for (int count : { 0, 1, 2, 7 })
    {
        TaskGroup group;
        std::vector<std::atomic<int>> runs (static_cast<size_t> (count));
        for (int i = 0; i < count; ++i)
            group.add ([&runs, i] {
                // Sleeps of 0, 1 and 2 ms make the jobs end at different times, so a run() that
                // returned early would leave some counters at 0.
                std::this_thread::sleep_for (std::chrono::milliseconds (i % 3));
                runs[static_cast<size_t> (i)].fetch_add (1);
            });
        EXPECT_EQ (group.size(), count);
        group.run();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ (runs[static_cast<size_t> (i)].load(), 1) << "job " << i << " of " << count;
        // The jobs are spent: a second run does nothing.
        EXPECT_EQ (group.size(), 0);
        group.run();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ (runs[static_cast<size_t> (i)].load(), 1);
    }
}

TEST (TaskGroup, JobsRunAtTheSameTimeAndTheFirstOnTheCallingThread)
{
    // Each job waits for all the others to have started: run() only returns if they overlap.
    constexpr int count = 4;
    std::atomic<int> started { 0 };
    std::vector<std::thread::id> threads (count);
    TaskGroup group;
    for (int i = 0; i < count; ++i)
        group.add ([&, i] {
            threads[static_cast<size_t> (i)] = std::this_thread::get_id();
            started.fetch_add (1);
            // The limit ends the wait of a job that has no partners running, so a group without
            // overlap cannot hang the test.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (started.load() < count && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
        });
    group.run();
    EXPECT_EQ (started.load(), count);
    EXPECT_EQ (threads[0], std::this_thread::get_id());
    EXPECT_EQ (std::set<std::thread::id> (threads.begin(), threads.end()).size(), size_t (count));
}

TEST (TaskGroup, JobsRunInTheCallingThreadsFloatingPointMode)
{
    // A job on a helper thread computes what it would on the calling thread.
    for (const int mode : { FE_DOWNWARD, FE_TONEAREST })
    {
        ASSERT_EQ (std::fesetround (mode), 0);
        constexpr int count = 3;
        std::vector<int> seen (count, -1);
        std::vector<double> thirds (count, 0.0);
        TaskGroup group;
        for (int i = 0; i < count; ++i)
            group.add ([&seen, &thirds, i] {
                seen[static_cast<size_t> (i)] = std::fegetround();
                // volatile keeps the compiler from folding 1/3 at build time, so the division
                // happens in the mode of the running thread.
                volatile double one = 1.0, three = 3.0;
                thirds[static_cast<size_t> (i)] = one / three;
            });
        group.run();
        volatile double one = 1.0, three = 3.0;
        const double here = one / three;
        // Restored after the caller's own division but before the checks, so the changed mode does
        // not reach later code.
        std::fesetround (FE_TONEAREST);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ (seen[static_cast<size_t> (i)], mode) << i;
            EXPECT_EQ (thirds[static_cast<size_t> (i)], here) << i;
        }
    }
}

TEST (TaskGroup, RethrowsTheFirstFailureAfterEveryJobHasFinished)
{
    std::atomic<int> finished { 0 };
    TaskGroup group;
    group.add ([&] { finished.fetch_add (1); });
    group.add ([] { throw std::runtime_error ("second"); });
    group.add ([&] {
        // Likely still asleep when the others throw: finished reaches 2 only if run() waits for
        // this job before rethrowing.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        finished.fetch_add (1);
    });
    group.add ([] { throw std::logic_error ("fourth"); });
    try
    {
        group.run();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // The order of adding decides which failure is reported, even if the fourth job throws
        // earlier in time.
        EXPECT_STREQ (e.what(), "second");
    }
    EXPECT_EQ (finished.load(), 2);
}
