#include <corvane_core/tempo/TapTempoCalculator.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using Corvane::TapTempoCalculator;

namespace
{
// Wall-clock milliseconds of a plausible moment, so the zero-filled history never looks like a recent tap.
constexpr long long kEpoch = 1765000000000LL;

struct Tap
{
    long long offset;
    bool accepted;
    double interval; // after the tap
    double bpm;
};

struct Series
{
    const char* name;
    std::vector<Tap> taps;
};

class TapSeries : public ::testing::TestWithParam<Series>
{
};
} // namespace

TEST_P (TapSeries, FollowsTheHistory)
{
    TapTempoCalculator calc (3, 3000, 2.0, 960.0);
    for (const auto& t : GetParam().taps)
    {
        SCOPED_TRACE (t.offset);
        EXPECT_EQ (calc.tapAsync (kEpoch + t.offset), t.accepted);
        EXPECT_DOUBLE_EQ (calc.getTapRateMillis(), t.interval);
        EXPECT_NEAR (calc.getBpm(), t.bpm, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P (
    TapTempo, TapSeries,
    ::testing::Values (
        // The reference series: a pause longer than the timeout needs a whole new history.
        Series{"reference",
               {{1000, false, -1, 2},
                {1500, false, -1, 2},
                {2000, true, 500, 120},
                {6000, false, 500, 120},
                {6400, false, 500, 120},
                {6800, true, 400, 150}}},
        // An interval equal to the timeout still counts; one millisecond more does not.
        Series{"timeoutInclusive", {{0, false, -1, 2}, {3000, false, -1, 2}, {6000, true, 3000, 20}}},
        Series{"timeoutExceeded",
               {{0, false, -1, 2},
                {3000, false, -1, 2},
                {6001, false, -1, 2},
                {9001, false, -1, 2},
                {12001, true, 3000, 20}}},
        Series{"boundedAbove", {{0, false, -1, 2}, {10, false, -1, 2}, {20, true, 10, 960}}},
        Series{"slow", {{0, false, -1, 2}, {2999, false, -1, 2}, {5998, true, 2999, 60000.0 / 2999}}}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TapTempoCalculator, ZeroHistoryLooksLikeTapsAtTimeZero)
{
    // Time stamps near zero fall within the timeout of the zero-filled history, so the very first tap already
    // completes a "series" with the two zero stamps.
    TapTempoCalculator calc (3, 3000, 2.0, 960.0);
    EXPECT_TRUE (calc.tapAsync (1000));
    EXPECT_DOUBLE_EQ (calc.getTapRateMillis(), 500.0);
}

TEST (TapTempoCalculator, WallClockTapsAndHistoryOfTwo)
{
    TapTempoCalculator calc (2, 3000, 2.0, 960.0);
    EXPECT_FALSE (calc.tap()); // the zero history is decades old
    const long long now = TapTempoCalculator::currentTimeMillis();
    EXPECT_GT (now, kEpoch - 1000LL * 3600 * 24 * 365 * 2);
    EXPECT_TRUE (calc.tapAsync (now + 250));
    EXPECT_GE (calc.getTapRateMillis(), 0.0);
}

TEST (TapTempoCalculator, DegenerateInputsStayDefined)
{
    TapTempoCalculator tiny (1, 3000, 2.0, 960.0); // raised to a history of two
    EXPECT_FALSE (tiny.tapAsync (kEpoch));
    EXPECT_TRUE (tiny.tapAsync (kEpoch + 500));
    EXPECT_DOUBLE_EQ (tiny.getBpm(), 120.0);

    // Stamps at the ends of the 64-bit range overflow the interval: treated as beyond the timeout.
    TapTempoCalculator calc (3, 3000, 2.0, 960.0);
    EXPECT_FALSE (calc.tapAsync (LLONG_MAX));
    EXPECT_FALSE (calc.tapAsync (LLONG_MIN));
    EXPECT_FALSE (calc.tapAsync (LLONG_MIN + 10));
    EXPECT_DOUBLE_EQ (calc.getTapRateMillis(), -1.0);
    EXPECT_DOUBLE_EQ (calc.getBpm(), 2.0);
}
