// A model change that brings its own cabinet, played in stereo: both amplifiers must hold the new model
// until the new cabinet starts fading in and then change together, whichever block falls between the
// steps that hand the change over, so the two channels never play different models and neither plays
// the new model through the old cabinet.
#include "StereoClickRig.h"
#include "TestHome.h"

#include <gtest/gtest.h>

using Corvane::Testing::StereoClickRig;
using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
constexpr int holdBlock = 256;
constexpr double holdRate = 48000.0;

float holdModelValue (int model) { return (float (model) + 0.5f) / 6.0f; }

/** Stereo routing; the amplifier and the cabinet locked to it on; the gate, the overdrive and the effects
    off, so both channels run the same chain on the same note. */
void setUpStereoChain (StereoClickRig& rig)
{
    ASSERT_TRUE (rig.get().setMetadataValue (M::Routing, Variant ("Stereo")).isOK());
    for (int index : { P::NoiseGateStatus, P::NoiseGateThreshold, P::OdStatus, P::DelayStatus, P::ReverbStatus })
        rig.setHost (index, 0.0f);
    rig.setHost (P::AmpStatus, 1.0f);
    rig.setHost (P::CabStatus, 1.0f);
    rig.setHost (P::AmpModel, holdModelValue (1));
    ASSERT_TRUE (rig.get().setMetadataValue (M::AmpCabinetLocked, Variant (true)).isOK());
    rig.get().getCabSimulator().renderPendingChanges();
}

/** rms(left - right) / rms(left) over the last 100 ms. */
double channelDifference (const StereoClickRig& rig)
{
    double d = 0.0, l = 0.0;
    for (long long i = rig.now() - rig.millis (100.0); i < rig.now(); ++i)
    {
        const double x = rig.channel (0)[size_t (i)], y = rig.channel (1)[size_t (i)];
        d += (x - y) * (x - y);
        l += x * x;
    }
    return std::sqrt (d / std::max (l, 1e-30));
}

/** After each block: neither amplifier may start its fade before the cabinet's has begun. */
struct ModelAfterCabinet
{
    QRVVelmoraQJAudioApplication& p;
    bool cabinetHeard = false;

    void operator()()
    {
        cabinetHeard = cabinetHeard || p.getCabSimulator().isCabinetFading();
        for (int i = 0; i < 2; ++i)
            if (! cabinetHeard && p.getAmpSimulator (i).isFadingBetweenModels())
                ADD_FAILURE() << "amplifier " << i << " fades before its cabinet";
    }
};

// The message thread's steps for a model change with the cabinet locked, replayed one at a time with a
// block after each (the hold, the left amplifier's model, the right one's, the cabinet), the cabinet then
// rendered some blocks later. After a second both channels play the new model alike.
TEST (ModelCabinetHold, StereoAmplifiersWaitForTheCabinetWhateverBlockFallsBetweenTheSteps)
{
    StereoClickRig rig (holdRate, holdBlock);
    setUpStereoChain (rig);
    auto& p = rig.get();
    rig.playMillis (1000.0);
    ASSERT_LT (channelDifference (rig), 1e-4) << "the two channels differ before any change";
    const double steady = rig.steadyWindow();

    const int to = 4;
    const long long at = rig.now();
    ModelAfterCabinet check { p };
    {
        const ModelCabinetHold::Ticket ticket (p.getModelCabinetHold());
        p.getModelCabinetHold().holdNextSelections();
        rig.play (1, std::ref (check));
        p.getAmpSimulator (0).setParameterValue (AmpSimulator::AmpModel, holdModelValue (to));
        rig.play (1, std::ref (check));
        p.getAmpSimulator (1).setParameterValue (AmpSimulator::AmpModel, holdModelValue (to));
        rig.play (1, std::ref (check));
        auto& cab = p.getCabSimulator();
        const Variant cabinet (Corvane::String (("Cab " + std::to_string (to + 1)).c_str()));
        cab.setMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel, cabinet);
        cab.setMetadataValue (CabSimulatorKeys::Cab2InternalCabinetModel, cabinet);
        rig.play (1, std::ref (check));
    }
    rig.play (6, std::ref (check)); // the cabinet is rendered by hand only from here on
    for (int b = 0; b < int (holdRate / holdBlock); ++b)
    {
        p.getCabSimulator().renderPendingChanges();
        rig.play (1, std::ref (check));
    }

    EXPECT_TRUE (check.cabinetHeard);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (p.getAmpSimulator (i).getCurrentAmplifierModelNumber(), to) << "amplifier " << i;
        EXPECT_FALSE (p.getAmpSimulator (i).hasHeldSelection()) << "amplifier " << i;
    }
    EXPECT_LT (channelDifference (rig), 1e-4) << "the channels play different models";
    EXPECT_LT (StereoClickRig::riseDb (rig.changeWindow (at, at + 4 * holdBlock), std::max (steady, rig.steadyWindow())), 3.0);
}

// The change as the application makes it (the host's model value, the cabinet following it), with the
// cabinet rendered by the renderer's own thread while blocks come at the pace of a device.
TEST (ModelCabinetHold, StereoModelChangesFollowTheCabinetRenderedOnItsOwnThread)
{
    StereoClickRig rig (holdRate, holdBlock, StereoClickRig::Cabinets::ownThread);
    setUpStereoChain (rig);
    auto& p = rig.get();
    rig.playMillis (500.0);
    for (int to : { 4, 2, 5 })
    {
        SCOPED_TRACE ("to model " + std::to_string (to));
        const double steady = rig.steadyWindow();
        const long long at = rig.now();
        ModelAfterCabinet check { p };
        rig.setHost (P::AmpModel, holdModelValue (to));
        rig.play (int (0.5 * holdRate / holdBlock), std::ref (check));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (p.getAmpSimulator (i).getCurrentAmplifierModelNumber(), to) << "amplifier " << i;
        EXPECT_LT (channelDifference (rig), 1e-4);
        EXPECT_LT (StereoClickRig::riseDb (rig.changeWindow (at, at), std::max (steady, rig.steadyWindow())), 3.0);
    }
}
} // namespace
