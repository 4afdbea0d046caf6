// A change withdrawn while the duck goes down (presets one block apart that take the routing away and
// back): the gain must not bend where its slope is steepest. Turned back up half way, the kink in a clean
// note's gain read +27 dB above 4 kHz ("Quarvel" 12 -> 11 -> 12 with the routing's 10 ms fall).
#include "application/SwitchDuck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double duckTestRate = 48000.0;

/** The gain of a duck asked to go down for `waiting` samples and then let go, sample by sample, until it
    is open again. */
std::vector<float> gainWithdrawnAfter (int waiting, int block)
{
    SwitchDuck duck;
    duck.setLengths (0.010, 0.012, duckTestRate);
    std::vector<float> gain;
    for (int played = 0; played < int (duckTestRate); played += block)
    {
        std::vector<float> ones (size_t (block), 1.0f);
        duck.apply (played < waiting, ones.data(), nullptr, block);
        gain.insert (gain.end(), ones.begin(), ones.end());
        if (played >= waiting && duck.isOpen())
            break;
    }
    return gain;
}

TEST (SwitchDuck, AChangeWithdrawnOnTheWayDownFallsToSilenceAndRisesWithoutABend)
{
    const double fall = 0.010 * duckTestRate, rise = 0.012 * duckTestRate;
    // The steepest slope of either half is 2 / length per sample; its change from one sample to the next
    // on the curve itself is a tiny fraction of that.
    const double allowedBend = 0.05 * 2.0 / fall;
    for (int block : { 64, 256 })
        for (double share : { 0.25, 0.5, 0.75 })
        {
            const auto gain = gainWithdrawnAfter (int (share * fall), block);
            ASSERT_GT (gain.size(), 2u);
            double bend = 0.0;
            for (size_t i = 2; i < gain.size(); ++i)
                bend = std::max (bend, std::abs (double (gain[i]) - 2.0 * gain[i - 1] + gain[i - 2]));
            EXPECT_LT (bend, allowedBend) << "withdrawn after " << share << " of the fall, blocks of " << block;
            EXPECT_EQ (*std::min_element (gain.begin(), gain.end()), 0.0f) << share << ", " << block;
            EXPECT_NEAR (double (gain.size()), fall + rise, double (block) + 2.0) << share << ", " << block;
        }
}
} // namespace
