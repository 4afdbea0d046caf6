// A delay after the amplifier keeps what its input carried while a routing change had the output ducked,
// and plays it again one, two and three echoes later, when nothing ducks it: what the chain puts out
// during the duck must be as smooth as steady playing, or the echoes click. The rows replayed here, in
// their order in the click table, put the right cabinet half to work in stereo with the cabinet on,
// leave it standing through mono-to-stereo playing, then switch to stereo with the cabinet fading off.
#include "ClickPlayer.h"
#include "ClickTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST (RoutingEcho, EchoesOfARoutingChangeStayWithinThreeDecibelsOnBothChannels)
{
    ClickPlayer player (ClickSignal::sine, 44100.0, false);
    const ClickRun run = ClickTable (player.get()).full()[0];
    const char* const replayed[] = { "Delay BPM Sync, routing Stereo, cabinet on", "Delay Feedback, routing Mono, cabinet on",
                                     "Delay Feedback, routing Mono/Stereo, cabinet on",
                                     "Delay Feedback, routing Stereo, cabinet off" };
    for (const char* name : replayed)
    {
        const auto row = std::find_if (run.rows.begin(), run.rows.end(), [name] (const ClickRow& r) { return r.name == name; });
        ASSERT_NE (row, run.rows.end()) << name;
        for (const auto& result : player.play (*row))
            EXPECT_FALSE (result.fails()) << result.describe();
    }
}
