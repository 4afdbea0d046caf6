#include <support/ProgressWatchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using Corvane::Testing::ProgressWatchdog;
using namespace std::chrono_literals;

TEST (ProgressWatchdogDeathTest, AStalledThreadEndsTheProcessWithEveryThreadsLastStep)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The audio thread stops after its first step while the message thread keeps stepping: the watchdog
    // must fail the process and say where both stood.
    EXPECT_EXIT (
        {
            ProgressWatchdog watchdog ({ "audio", "message" }, 300ms);
            watchdog.step (0, "processBlock");
            for (int i = 0; i < 2000; ++i)
            {
                watchdog.step (1, "turning a knob");
                std::this_thread::sleep_for (5ms);
            }
            std::exit (0);
        },
        ::testing::ExitedWithCode (EXIT_FAILURE),
        "the audio thread made no progress for 300 ms.*audio thread: running, last step \"processBlock\" \\(step 1\\)"
        ".*message thread: running, last step \"turning a knob\"");
}

TEST (ProgressWatchdog, ThreadsThatKeepSteppingOrHaveFinishedAreNoHang)
{
    // One thread finished long ago, the other keeps stepping: the process must carry on (reaching the end
    // of this test is the check), and the destructor must stop the watcher promptly.
    ProgressWatchdog watchdog ({ "audio", "message" }, 1000ms);
    watchdog.step (1, "loading a preset");
    watchdog.finished (1);
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < end)
    {
        watchdog.step (0, "processBlock");
        std::this_thread::sleep_for (5ms);
    }
}
