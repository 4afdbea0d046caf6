// Rows of the click table whose figure sits near the floor of what a duck or a fade may add: a clean
// model's note has its own treble near -110 dBFS, so the shape of a gain, the ringing of the resampling
// filters around the amplifier or a circuit started from rest reads over the bound on it. Each row is
// replayed whole, in the run of the table where it rose highest, and every change of it must stay within
// +3 dB on both channels.
#include "ClickPlayer.h"
#include "ClickTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
struct ReplayedRow
{
    int run; ///< index into ClickTable::runs()
    const char* row;
};

void PrintTo (const ReplayedRow& r, std::ostream* os) { *os << "run " << r.run << ": " << r.row; }

class ReplayedRows : public testing::TestWithParam<ReplayedRow>
{
};

TEST_P (ReplayedRows, EveryChangeStaysWithinThreeDecibelsOnBothChannels)
{
    const ClickRun shape = ClickTable::runs()[size_t (GetParam().run)];
    ClickPlayer player (shape.signal, shape.rate, shape.cabinetOnWorker);
    const ClickRun run = ClickTable (player.get()).full()[size_t (GetParam().run)];
    const auto row = std::find_if (run.rows.begin(), run.rows.end(), [] (const ClickRow& r) { return r.name == GetParam().row; });
    ASSERT_NE (row, run.rows.end());
    for (const auto& result : player.play (*row))
        EXPECT_FALSE (result.fails()) << result.describe();
}

// Amp Status off on model 4 (sine): the duck's start and the resampling filters' ringing after it.
const ReplayedRow rows[] = {
    { 0, "Amp Status (model 4), routing Mono, cabinet off" },
    { 0, "Amp Status (model 4), routing Mono/Stereo, cabinet off" },
};

INSTANTIATE_TEST_SUITE_P (Table, ReplayedRows, testing::ValuesIn (rows));
} // namespace
