// Preset sequences of the click table that rose over the bound in its whole runs, played on their own as
// explicit rows (ClickTable::presetMovesRow), in the runs where they rose: every change must stay within
// +3 dB of steady playing on both channels.
#include "ClickPlayer.h"
#include "ClickTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
struct PresetSequence
{
    const char* name;
    int run; ///< index into ClickTable::runs()
    const char* bank;
    const char* routing; ///< locked to it; empty: as the presets carry it
    std::vector<std::vector<int>> moves; ///< preset places from 0, as presetMovesRow takes them
    bool leftInputOnly = false;
};

void PrintTo (const PresetSequence& s, std::ostream* os) { *os << s.name; }

class PresetSequences : public testing::TestWithParam<PresetSequence>
{
};

TEST_P (PresetSequences, EveryChangeStaysWithinThreeDecibelsOnBothChannels)
{
    const PresetSequence& s = GetParam();
    const ClickRun shape = ClickTable::runs()[size_t (s.run)];
    ClickPlayer player (shape.signal, shape.rate, shape.cabinetOnWorker);
    ClickRow row = ClickTable (player.get()).presetMovesRow (s.bank, s.routing, s.moves);
    ASSERT_FALSE (row.moves.empty());
    row.leftInputOnly = s.leftInputOnly;
    for (const auto& result : player.play (row))
        EXPECT_FALSE (result.fails()) << result.describe();
}

const PresetSequence sequences[] = {
    // "16 -> 15 -> 14" one block apart (sine), the routing free: Mono to Stereo with a model held for
    // its cabinet. The left amplifier took the last model at once in place of the fade it had not let be
    // heard yet, the right one (not run in Mono) held it, so the right channel came into play on the
    // outgoing model and kept it until the cabinet's fade.
    { "Ardmoor_16_15_14_RoutingFree", 0, "Ardmoor", "", { { 15, 14, 13 } } },
    // "08 -> 07 -> 06" one block apart (sine), the routing locked to Stereo: the reverb after the cabinet
    // switched on with the first, while the outgoing high-gain model played on for two blocks and its
    // cross-fade (the second preset's model replacing the first's before it was heard); the reverb took
    // that sound up within 10 ms, the two together louder than either preset.
    { "Ardmoor_08_07_06_Stereo_44k", 0, "Ardmoor", "Stereo", { { 7, 6, 5 } } },
    { "Ardmoor_08_07_06_Stereo_48k", 1, "Ardmoor", "Stereo", { { 7, 6, 5 } } },
};

INSTANTIATE_TEST_SUITE_P (Rows, PresetSequences, testing::ValuesIn (sequences),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
