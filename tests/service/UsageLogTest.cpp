/*
 * Checks that repeated log lines are limited by text and time, using explicit time points instead
 * of waiting. The first test drives UsageLog directly, and the second goes through the retry
 * helper and reads standard output.
 */
#include "usage_reporting/RetryWithExceptionHandling.h"
#include "usage_reporting/UsageLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace
{
// Counts newlines, so an unterminated last line would not count.
int linesIn (const std::string& text)
{
    return static_cast<int> (std::count (text.begin(), text.end(), '\n'));
}
} // namespace

TEST (UsageLog, RepeatsAreHeldBackAndCountedPerLine)
{
    using namespace std::chrono_literals;
    std::ostringstream out;
    const auto t0 = UsageLog::Clock::now();
    {
        UsageLog log (out, 3, 30s);
        // The writes span 13 s, inside the 30 s window: 3 pass and 12997 are held back.
        for (int i = 0; i < 13000; ++i) // a minute of a full disk, as it was logged before
            log.write ("database or disk is full", t0 + i * 1ms);
        log.write ("another message", t0 + 1s);
        EXPECT_EQ (out.str(), "database or disk is full\ndatabase or disk is full\ndatabase or disk is full\n"
                              "another message\n");

        out.str ("");
        // Past the window, so the line appears again and carries the held-back count.
        log.write ("database or disk is full", t0 + 31s);
        EXPECT_EQ (out.str(), "database or disk is full (repeated 12997 more times)\n");
        log.write ("database or disk is full", t0 + 32s);
        // Clearing here leaves only what the destructor writes, which must be nothing.
        out.str ("");
    }
    EXPECT_EQ (out.str(), "") << "nothing was held back at the end";

    // Many different lines are all written; counts of lines that are forgotten are not lost.
    std::ostringstream many;
    {
        UsageLog log (many, 1, 30s);
        log.write ("held", t0);
        log.write ("held", t0);
        for (int i = 0; i < 200; ++i)
            log.write ("line " + std::to_string (i), t0 + 40s);
    }
    // 202 is the first "held", its repeat summary and the 200 different lines.
    EXPECT_EQ (linesIn (many.str()), 202);
    EXPECT_NE (many.str().find ("held (repeated 1 more times)\n"), std::string::npos);
}

TEST (UsageLog, ARetryStormOfOneFailureIsAFewLines)
{
    ::testing::internal::CaptureStdout();
    EXPECT_THROW (runWithRetriesAndExceptionHandling ([]() -> int { throw std::runtime_error ("storm: disk is full"); },
                                                      100, 0, "storm-op"),
                  std::runtime_error);
    const auto out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ (linesIn (out), UsageLog::defaultBurst);
}
