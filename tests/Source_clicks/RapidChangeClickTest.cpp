// Changes that come faster than the fades they start, played in stereo with both channels measured: none
// may click.
#include "StereoClickRig.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Corvane::Testing::StereoClickRig;
using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
constexpr int rapidBlock = 256;
constexpr double rapidAllowedDb = 3.0;


/** A row: presets of one bank, each selected `apart` blocks after the one before, with the routing locked
    to `lockedRouting` or, when it is null, free (each preset bringing its own, as the application runs by
    default). */
struct PresetRun
{
    const char* name;
    const char* bank;
    std::vector<int> presets; // indices in the bank
    int apart;
    const char* lockedRouting = "Stereo";
    /** How long the first preset plays before the run (long enough for a delay's echoes to be heard). */
    double settleMillis = 500.0;
    /** The last preset switches the delay after the cabinet on: the run's first echo, a delay later, is
        held against that preset's own playing too (the delay must not keep what the presets before it
        sounded like while they were left). */
    bool echoed = false;
};

void PrintTo (const PresetRun& run, std::ostream* os) { *os << run.name; }

int bankIndex (QRVVelmoraQJAudioApplication& p, const char* name)
{
    auto& banks = p.getProgramBanks();
    for (int b = 0; b < banks.size(); ++b)
        if (banks[b].getName().equals (name))
            return b;
    return -1;
}

class PresetsInQuickSuccession : public testing::TestWithParam<PresetRun>
{
};

// Each preset of the run is first played alone for the reference; then the run starts from the first
// one. Small blocks put the changes inside the model's and the cabinet's fades.
TEST_P (PresetsInQuickSuccession, StayWithinThreeDecibelsOfSteadyPlaying)
{
    const PresetRun run = GetParam();
    for (int block : { 64, 128 })
        for (double rate : { 44100.0, 48000.0 })
        {
            StereoClickRig rig (rate, block);
            if (run.lockedRouting != nullptr)
            {
                ASSERT_TRUE (rig.get().setMetadataValue (M::Routing, Variant (run.lockedRouting)).isOK());
                ASSERT_TRUE (rig.get().setSessionMetadataValue (M::Session::RoutingLocked, Variant (run.lockedRouting)).isOK());
            }
            const int bank = bankIndex (rig.get(), run.bank);
            ASSERT_GE (bank, 0);
            double reference = 0.0;
            for (int preset : run.presets)
            {
                rig.selectPreset (bank, preset);
                rig.playMillis (500.0);
                reference = std::max (reference, rig.steadyWindow());
            }
            rig.selectPreset (bank, run.presets.front());
            rig.playMillis (run.settleMillis);
            const long long at = rig.now();
            long long last = at;
            for (size_t i = 1; i < run.presets.size(); ++i)
            {
                last = rig.now();
                rig.selectPreset (bank, run.presets[i]);
                rig.play (run.apart);
            }
            rig.playMillis (300.0);
            EXPECT_LT (StereoClickRig::riseDb (rig.changeWindow (at, last), reference), rapidAllowedDb)
                << run.name << ", " << block << "-sample blocks at " << rate << " Hz: dB over steady playing";
            if (! run.echoed)
                continue;
            // The last preset as it plays once its cabinet has faded in, before the first echo comes.
            const long long delay = rig.get().getDelay (2).getAppliedDelaySamples();
            ASSERT_GT (delay, rig.millis (400.0));
            rig.play (int ((last + delay + rig.millis (60.0) - rig.now()) / block) + 1);
            const double incoming = rig.loudestWindow (last + rig.millis (300.0), last + delay - rig.millis (10.0));
            EXPECT_LT (StereoClickRig::riseDb (rig.changeWindow (at + delay, last + delay), incoming), rapidAllowedDb)
                << run.name << ", " << block << "-sample blocks at " << rate << " Hz: dB of the echo over the last preset";
        }
}

INSTANTIATE_TEST_SUITE_P (Rows, PresetsInQuickSuccession,
                          testing::Values (PresetRun { "OneBlockApart_04_05_06", "Ardmoor", { 3, 4, 5 }, 1 },
                                           PresetRun { "OneBlockApart_05_06_07", "Ardmoor", { 4, 5, 6 }, 1 },
                                           PresetRun { "Consecutive_03_04", "Ardmoor", { 2, 3 }, 1 },
                                           PresetRun { "TwoBlocksApart_04_03_04", "Ardmoor", { 3, 2, 3 }, 2 },
                                           // Mono/Stereo with the post delay on, to Mono without it.
                                           PresetRun { "RoutingFree_06_05_04", "Ardmoor", { 5, 4, 3 }, 1, nullptr, 2000.0 },
                                           // From a high-gain preset without a delay to a clean one with a
                                           // long one after the cabinet.
                                           PresetRun { "EchoOfOneBlockApart_01_13_12", "Quarvel", { 0, 12, 11 }, 1, "Mono/Stereo", 500.0, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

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
