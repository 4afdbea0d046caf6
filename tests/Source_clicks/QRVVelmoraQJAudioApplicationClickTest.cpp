// Changes under steady playing, through the whole application processor as shipped (two inputs and two
// outputs, routing unlocked): none may click on either output. The figure: the energy above 4 kHz
// (4th-order high-pass) of 5 ms windows, from 5 ms before a change to 30 ms after it, against the loudest
// such window of steady playing of every setting the change passes through; within +3 dB. One change is
// accepted over it and still shown: the gate threshold from 1 to 0, the gate opening by its own attack law.
//
// The rows are a seeded sample of the click table (ClickTable), which is made from the processor's own
// parameters, routings and factory banks: every parameter, every routing pair and every bank is in it.
// The whole table runs in the benchmark set (app_click_table).
#include "ClickPlayer.h"
#include "ClickTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace
{
/** The sample's seed: a fixed one, so a failure is the same row on every run. */
constexpr unsigned sampleSeed = 51;

class ClickTableSample : public testing::TestWithParam<int>
{
};

// One run of the sample (a signal at a rate, its rows played on one processor) per test, so CTest runs
// them side by side.
TEST_P (ClickTableSample, EveryChangeStaysWithinThreeDecibelsOfSteadyPlaying)
{
    const ClickRun shape = ClickTable::runs()[size_t (GetParam())];
    ClickPlayer player (shape.signal, shape.rate, shape.cabinetOnWorker);
    const ClickRun run = ClickTable (player.get()).sample (sampleSeed)[size_t (GetParam())];
    ASSERT_FALSE (run.rows.empty());

    std::ostringstream failures;
    int changes = 0, failed = 0;
    double worst = -1000.0;
    for (const auto& row : run.rows)
        for (const auto& result : player.play (row))
        {
            ++changes;
            worst = std::max (worst, result.exception.empty() ? result.riseDb : worst);
            if (! result.fails())
                continue;
            ++failed;
            failures << "  " << result.describe() << "\n";
        }
    EXPECT_EQ (failed, 0) << run.describe() << ": " << failed << " of " << changes << " changes (rows x channels) over +"
                          << ClickResult::allowedRiseDb << " dB of steady playing, worst " << std::fixed
                          << std::setprecision (1) << std::showpos << worst << " dB:\n"
                          << failures.str();
}

std::string nameOf (const testing::TestParamInfo<int>& info)
{
    const ClickRun run = ClickTable::runs()[size_t (info.param)];
    return std::string (nameOf (run.signal)) + "_" + std::to_string (int (run.rate)) + (run.cabinetOnWorker ? "_CabinetOnWorker" : "");
}

INSTANTIATE_TEST_SUITE_P (Sample, ClickTableSample, testing::Range (0, int (ClickTable::runs().size()) - 1), nameOf);
} // namespace
