// Changes that come faster than the fades they start, played in stereo with both channels measured: none
// may click.
#include "StereoClickRig.h"
#include "TestHome.h"

#include <gtest/gtest.h>

using Corvane::Testing::StereoClickRig;
using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
constexpr int rapidBlock = 256;
constexpr double rapidAllowedDb = 3.0;


// Amp 4's mode switch toggled every block for half a second: no restart transient while it toggles, the
// model is heard meanwhile (not ducked throughout), and it plays its final state within one duck (out
// and in again) after the last toggle.
TEST (SwitchToggledEveryBlock, LeavesNoTransientAndPlaysTheFinalStateWithinOneDuck)
{
    constexpr int amp4Mode = 45;
    for (double rate : { 44100.0, 48000.0 })
    {
        StereoClickRig rig (rate, rapidBlock);
        rig.selectPreset (0, 0);
        ASSERT_TRUE (rig.get().setMetadataValue (M::Routing, Variant ("Stereo")).isOK());
        for (int index : { P::OdStatus, P::StompsStatus, P::DelayStatus, P::ReverbStatus })
            rig.setHost (index, 0.0f);
        rig.setHost (P::AmpStatus, 1.0f);
        rig.setHost (P::AmpModel, 3.5f / 6.0f);
        double steady[2] = {};
        for (int mode : { 1, 0 })
        {
            rig.setHost (amp4Mode, float (mode));
            rig.playMillis (500.0);
            steady[mode] = rig.steadyWindow();
        }
        const long long at = rig.now();
        const int toggles = int (0.5 * rate / rapidBlock) | 1; // ends on mode 1
        for (int t = 0; t < toggles; ++t)
        {
            rig.setHost (amp4Mode, t % 2 == 0 ? 1.0f : 0.0f);
            rig.play (1);
        }
        const long long last = rig.now() - rapidBlock; // the block that took the last toggle
        rig.playMillis (400.0);
        const double rise = StereoClickRig::riseDb (rig.changeWindow (at, last), std::max (steady[0], steady[1]));
        const double level = rig.rms (rig.now() - rig.millis (100.0), rig.now());
        // Up to one duck for the fade-in under way, one for the last toggle.
        const long long settled = last + rig.millis (2.0 * 1000.0 * (AmpSimulator::switchDuckOutSeconds
                                                                     + AmpSimulator::switchDuckInSeconds));
        const double afterLast = 20.0 * std::log10 (rig.rms (settled, settled + rig.millis (20.0)) / level);
        long long duckedMillis = 0;
        for (long long w = at; w + rig.millis (5.0) <= last; w += rig.millis (5.0))
            duckedMillis += rig.rms (w, w + rig.millis (5.0)) < 0.1 * level ? 5 : 0;
        EXPECT_LT (rise, rapidAllowedDb) << rate << " Hz: dB over steady playing";
        EXPECT_LT (duckedMillis, 50) << rate << " Hz: ms below -20 dB while toggled";
        EXPECT_NEAR (afterLast, 0.0, 0.5) << rate << " Hz: dB against the final state";
    }
}
} // namespace
