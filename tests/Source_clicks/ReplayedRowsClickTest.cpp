// Rows of the click table whose figure sits near the floor of what a duck or a fade may add: a clean
// note has its own treble near -110 dBFS, so the shape of a gain, the ringing of the resampling filters
// around the amplifier or a reverberator taking up the note abruptly reads over the bound on it. The rows
// are replayed whole and in their order in the table (what a row leaves playing is where the next one
// starts), in the run where they rose highest, and every change must stay within +3 dB on both channels.
#include "ClickPlayer.h"
#include "ClickTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct ReplayedRows
{
    int run; ///< index into ClickTable::runs()
    std::vector<const char*> rows;
};

void PrintTo (const ReplayedRows& r, std::ostream* os) { *os << "run " << r.run << ": " << r.rows.front() << " .. " << r.rows.back(); }

class ReplayedTableRows : public testing::TestWithParam<ReplayedRows>
{
};

TEST_P (ReplayedTableRows, EveryChangeStaysWithinThreeDecibelsOnBothChannels)
{
    const ClickRun shape = ClickTable::runs()[size_t (GetParam().run)];
    ClickPlayer player (shape.signal, shape.rate, shape.cabinetOnWorker);
    const ClickRun run = ClickTable (player.get()).full()[size_t (GetParam().run)];
    for (const char* name : GetParam().rows)
    {
        const auto row = std::find_if (run.rows.begin(), run.rows.end(), [name] (const ClickRow& r) { return r.name == name; });
        ASSERT_NE (row, run.rows.end()) << name;
        for (const auto& result : player.play (*row))
            EXPECT_FALSE (result.fails()) << result.describe();
    }
}

const ReplayedRows cases[] = {
    // Amp Status off on model 4 (sine): the duck's start and the resampling filters' ringing after it.
    { 0, { "Amp Status (model 4), routing Mono, cabinet off", "Amp Status (model 4), routing Mono/Stereo, cabinet off" } },
    // Reverb Time 1 -> 0 (sine): the standby reverberator taking up the note as a step.
    { 0,
      { "Reverb Time, routing Mono, cabinet off", "Reverb Time, routing Mono, cabinet on", "Reverb Time, routing Mono/Stereo, cabinet off",
        "Reverb Time, routing Mono/Stereo, cabinet on", "Reverb Time, routing Stereo, cabinet off", "Reverb Time, routing Stereo, cabinet on" } },
    // Amp 6 UltraLow moved and toggled every block (sine): the circuit restarted from rest at each duck's
    // silent point, heard before its twin-T has settled.
    { 0, { "Amp6 UltraLow, routing Mono, cabinet on", "Amp6 UltraLow, routing Stereo, cabinet on" } },
    // Presets that take the routing from Mono to Stereo with a delay echoing after the cabinet (sine,
    // "02 -> 06"): the reverb after it took the step of its input at the switch into its lines and
    // played it back once the sound came up again.
    { 0, { "bank Brannock, routing free" } },
    // "Ardmoor" 16 -> 15 -> 14 one block apart (bass) takes the routing to Stereo while the right
    // amplifier, kept current unheard, still holds 14's model for its cabinet: the right channel played
    // 15's model through 14's chain until the cabinet faded, and the delay after the cabinet kept it and
    // played it back in 14 -> 13 -> 14 (+8.7 dB on the right).
    { 4, { "bank Ardmoor, routing free" } },
};

INSTANTIATE_TEST_SUITE_P (Table, ReplayedTableRows, testing::ValuesIn (cases));

// A row of the run with the cabinet on its worker, replayed up to the move named with the cabinet rendered
// after every block (the same moves, in a fraction of the time): "Ardmoor" 04 -> 25 (sine) takes the
// routing back to Stereo long after the chain last played stereo. The right amplifier restarted from the
// operating point it was built at, and the resampling filters around it rang out what it played then
// (+21.3 dB on the right; +22.2 replayed so). What was left, on both channels alike, was the routing's
// 5 ms fall on 04's clean note, whose own treble lies near -118 dBFS (+3.0 on the worker, +2.99 replayed
// so; +0.3 with the 10 ms fall).
TEST (ReplayedWorkerRows, ArdmoorRandomPairBackToStereoStaysWithinThreeDecibelsOnBothChannels)
{
    ClickPlayer player (ClickSignal::sine, 48000.0, false);
    ClickRun run;
    for (const auto& r : ClickTable (player.get()).full())
        if (r.cabinetOnWorker && r.signal == ClickSignal::sine)
            run = r;
    const auto row = std::find_if (run.rows.begin(), run.rows.end(), [] (const ClickRow& r) { return r.name == "bank Ardmoor, routing free"; });
    ASSERT_NE (row, run.rows.end());
    ClickRow played = *row;
    const auto last = std::find_if (played.moves.begin(), played.moves.end(),
                                    [] (const ClickMove& m) { return m.name.rfind ("04 QJ Amp 4 -> 25 ", 0) == 0; });
    ASSERT_NE (last, played.moves.end());
    played.moves.erase (last + 1, played.moves.end());
    // The moves before it are played for the state they leave (some of them are other changes' rows).
    for (const auto& result : player.play (played))
        if (result.move == last->name)
            EXPECT_FALSE (result.fails()) << result.describe();
}
} // namespace
