/*
 * Covers mode, routing and setting changes of a processor and the routine each one leads to for a
 * block. A mode change rebuilds a table of routines that the process calls look up, and hooks run
 * around the rebuild; a master mode other than Active overrides the own mode, apart from a tail
 * left to ring out. The probe doubles its input and logs its hooks as text, so tests clear the
 * log, make a change and compare the whole list. In that log 10 is Active, 11 Bypass and 12 Mute.
 */
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Corvane::AudioProcessor;
using Corvane::Testing::ProcessorProbe;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;
using Strings = std::vector<std::string>;

TEST (AudioProcessor, NewProcessorDefaults)
{
    ProcessorProbe p (2, 2, 48000.0f);
    EXPECT_EQ (p.getMasterProcessingMode(), Mode::Active);
    EXPECT_EQ (p.getProcessingMode(), Mode::Active);
    EXPECT_EQ (p.getRoutingMode(), Routing::Mono);
    EXPECT_EQ (p.getBpm(), 120.0f);
    EXPECT_EQ (p.getBlockSize(), 0);
    // The default is 250 ms, so 48000 * 0.25 = 12000 samples.
    EXPECT_EQ (p.getTemporaryDurationSamples(), 12000);
    EXPECT_EQ (p.getAfterTemporaryProcessingMode(), Mode::Active);

    // The base class's own latency hooks answer 0.
    struct Plain : AudioProcessor
    {
        using AudioProcessor::AudioProcessor;
    } plain (1, 1, 44100.0f);
    EXPECT_EQ (plain.getLatency(), 0.0f);
}

// Own and master modes: what a mono block of ones becomes (the probe's hook doubles).
TEST (AudioProcessor, ModesSelectTheRoutineOfABlock)
{
    struct Case
    {
        Mode::Value master;
        Mode::Value own;
        float expected;
        bool hookRuns;
    };
    // A master mode other than Active wins over the own one: Bypass over Mute gives 1, Mute over
    // Bypass gives 0. In this table only Active and TemporaryPostMute under an Active master reach
    // the hook, and the latter discards its output.
    const Case cases[] = {
        { Mode::Active, Mode::Active, 2.0f, true },  { Mode::Active, Mode::Bypass, 1.0f, false },
        { Mode::Active, Mode::Mute, 0.0f, false },   { Mode::Active, Mode::TemporaryPostMute, 0.0f, true },
        { Mode::Mute, Mode::Active, 0.0f, false },   { Mode::Bypass, Mode::Active, 1.0f, false },
        { Mode::Bypass, Mode::Mute, 1.0f, false },   { Mode::Mute, Mode::Bypass, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.master) + "/" + std::to_string (c.own));
        ProcessorProbe p (1, 1, 44100.0f);
        p.setProcessingMode (c.own);
        p.setMasterProcessingMode (c.master, false);

        std::vector<float> f (8, 1.0f);
        p.processMono (f.data(), f.data(), 8);
        std::vector<double> d (8, 1.0);
        p.processMono (d.data(), d.data(), 8);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (f[(size_t) i], c.expected);
            EXPECT_EQ (d[(size_t) i], c.expected);
        }
        // The float block and the double block each reach the hook once, hence 2.
        EXPECT_EQ (p.hookSampleCounts.size(), c.hookRuns ? 2u : 0u);

        // Back to Active everywhere runs the hook again.
        p.setMasterProcessingMode (Mode::Active, true);
        p.setProcessingMode (Mode::Active);
        EXPECT_EQ (p.runMono ({ 3.0f })[0], 6.0f);
    }
}

TEST (AudioProcessor, MuteAndBypassRoutinesCoverEveryRouting)
{
    ProcessorProbe p (2, 2, 44100.0f);
    std::vector<float> inL { 1, 2, 3 }, inR { 4, 5, 6 };
    // Each process call has its own routine, so the routings can be run one after another without
    // setRoutingMode. The outputs start at 9, which would show a channel that was not written.
    auto run = [&] (int routing) {
        std::vector<float> outL (3, 9.0f), outR (3, 9.0f);
        switch (routing)
        {
            case Routing::MonoToDualMono: p.processMonoToDualMono (inL.data(), outL.data(), outR.data(), 3); break;
            case Routing::MonoToStereo: p.processMonoToStereo (inL.data(), outL.data(), outR.data(), 3); break;
            case Routing::Stereo: p.processStereo (inL.data(), inR.data(), outL.data(), outR.data(), 3); break;
            default: p.processStereoToDualMono (inL.data(), inR.data(), outL.data(), outR.data(), 3); break;
        }
        return std::make_pair (outL, outR);
    };

    p.setProcessingMode (Mode::Bypass);
    // Both loops rely on the routing values running without gaps from MonoToDualMono to
    // StereoToDualMono.
    for (int r = Routing::MonoToDualMono; r <= Routing::StereoToDualMono; ++r)
    {
        const auto [l, rr] = run (r);
        EXPECT_EQ (l, inL);
        // A mono input goes to both outputs, so the right one equals inL; the two stereo routings
        // copy inR.
        EXPECT_EQ (rr, r >= Routing::Stereo ? inR : inL);
    }
    p.setProcessingMode (Mode::Mute);
    for (int r = Routing::MonoToDualMono; r <= Routing::StereoToDualMono; ++r)
    {
        const auto [l, rr] = run (r);
        EXPECT_EQ (l, std::vector<float> (3, 0.0f));
        EXPECT_EQ (rr, std::vector<float> (3, 0.0f));
    }
    EXPECT_TRUE (p.hookSampleCounts.empty());
}

TEST (AudioProcessor, ProcessingModeChangeNotifiesAroundTheRebuiltTable)
{
    ProcessorProbe p (1, 1, 44100.0f);
    // Makes the probe run a block inside its change hook, with the result in the event text:
    // 1.000000 after the switch to Bypass shows that the table is already rebuilt when that hook
    // runs.
    p.probeOnModeChange = true;
    p.events.clear();

    p.setProcessingMode (Mode::Active);
    EXPECT_TRUE (p.events.empty());

    p.setProcessingMode (Mode::Bypass);
    EXPECT_EQ (p.events, (Strings { "aboutToChange 11", "change 11 gives 1.000000" }));

    p.events.clear();
    p.setProcessingMode (Mode::Active);
    // Entering Active also sends a routing step, between the two mode hooks.
    EXPECT_EQ (p.events, (Strings { "aboutToChange 10", "routing 0", "change 10 gives 2.000000" }));
}

TEST (AudioProcessor, MasterModeNotifiesAndOverridesOwnMode)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.events.clear();
    p.setMasterProcessingMode (Mode::Mute, true);
    EXPECT_EQ (p.events, (Strings { "masterAboutToChange 12 forced", "masterChange 12" }));
    EXPECT_EQ (p.runMono ({ 1.0f })[0], 0.0f);

    p.events.clear();
    p.setMasterProcessingMode (Mode::Mute, false);
    EXPECT_TRUE (p.events.empty());

    p.setMasterProcessingMode (Mode::Active, false);
    EXPECT_EQ (p.runMono ({ 1.0f })[0], 2.0f);
}

TEST (AudioProcessor, RoutingStepFollowsTheOwnMode)
{
    ProcessorProbe p (2, 2, 44100.0f);
    p.setProcessingMode (Mode::Bypass);
    p.events.clear();

    // While bypassed the new routing is only stored; the hook learns of it with the switch to
    // Active.
    p.setRoutingMode (Routing::Stereo);
    EXPECT_EQ (p.getRoutingMode(), Routing::Stereo);
    EXPECT_TRUE (p.events.empty());

    p.setProcessingMode (Mode::Active);
    EXPECT_EQ (p.events, (Strings { "aboutToChange 10", "routing 3", "change 10" }));

    // Own mode Active: the same routing notifies again, also under a master Mute.
    p.events.clear();
    p.setMasterProcessingMode (Mode::Mute, false);
    p.events.clear();
    p.setRoutingMode (Routing::Stereo);
    EXPECT_EQ (p.events, (Strings { "routing 3" }));
}

TEST (AudioProcessor, MultichannelFollowsTheRouting)
{
    ProcessorProbe p (2, 2, 44100.0f);
    std::vector<float> in0 { 1, 1 }, in1 { 3, 3 }, out0 (2, 9.0f), out1 (2, 9.0f);
    float* ins[] = { in0.data(), in1.data() };
    float* outs[] = { out0.data(), out1.data() };

    p.setRoutingMode (Routing::Stereo);
    p.processMultichannel (ins, outs, 2, 2, 2);
    EXPECT_EQ (out0, (std::vector<float> { 2, 2 }));
    EXPECT_EQ (out1, (std::vector<float> { 6, 6 }));

    p.setRoutingMode (Routing::MonoToStereo);
    p.processMultichannel (ins, outs, 2, 2, 2);
    // The right output now comes from the first input, 1 * 2 = 2, where Stereo gave 3 * 2 = 6.
    EXPECT_EQ (out1, (std::vector<float> { 2, 2 }));

    // A routing outside 0..4 silences every output.
    p.setRoutingMode (static_cast<Routing::Value> (9));
    p.processMultichannel (ins, outs, 2, 2, 2);
    EXPECT_EQ (out0, (std::vector<float> { 0, 0 }));
    EXPECT_EQ (out1, (std::vector<float> { 0, 0 }));

    // A master Mute reaches the multichannel entry without the routing step.
    p.setRoutingMode (Routing::Stereo);
    p.setMasterProcessingMode (Mode::Mute, false);
    // Refilled with 9, as the zeros left by the unknown routing would pass the check by
    // themselves.
    out0 = { 9, 9 };
    p.processMultichannel (ins, outs, 2, 2, 2);
    EXPECT_EQ (out0, (std::vector<float> { 0, 0 }));
}

// Input i is copied to output i only as far as both exist. A spare input is ignored and a spare
// output keeps what was in it, so a caller who wants silence there has to clear it; bypassed
// MonoToStereo differs, as it fills both outputs.
TEST (AudioProcessor, MultichannelBypassCopiesMatchingChannelsOnly)
{
    {
        ProcessorProbe p (2, 1, 44100.0f);
        p.setProcessingMode (Mode::Bypass);
        std::vector<double> in0 { 1, 2 }, in1 { 3, 4 }, out0 (2, 9.0);
        double* ins[] = { in0.data(), in1.data() };
        double* outs[] = { out0.data() };
        p.processMultichannel (ins, outs, 2, 1, 2);
        EXPECT_EQ (out0, in0);
    }
    {
        ProcessorProbe p (1, 2, 44100.0f);
        p.setProcessingMode (Mode::Bypass);
        std::vector<double> in0 { 1, 2 }, out0 (2, 9.0), out1 (2, 9.0);
        double* ins[] = { in0.data() };
        double* outs[] = { out0.data(), out1.data() };
        p.processMultichannel (ins, outs, 1, 2, 2);
        EXPECT_EQ (out0, in0);
        EXPECT_EQ (out1, (std::vector<double> { 9, 9 }));
    }
}

TEST (AudioProcessor, UnknownProcessingModeIsStoredButKeepsTheTable)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.setProcessingMode (Mode::Mute);
    // There is no routine for 42, so the table built for Mute stays in use and the block is still
    // silenced.
    p.setProcessingMode (static_cast<Mode::Value> (42));
    EXPECT_EQ (p.getProcessingMode(), 42);
    EXPECT_EQ (p.runMono ({ 1.0f })[0], 0.0f);
}

// The default for one input and two outputs runs the mono hook for the left channel and copies the
// result to the right, so a subclass with only a mono hook still fills both.
TEST (AudioProcessor, DefaultMonoToTwoHooksDuplicateTheMonoHook)
{
    ProcessorProbe p (1, 2, 44100.0f);
    std::vector<double> in { 1, 2, 3 }, l (3), r (3);
    p.processMonoToStereo (in.data(), l.data(), r.data(), 3);
    EXPECT_EQ (l, (std::vector<double> { 2, 4, 6 }));
    EXPECT_EQ (r, l);
    p.processMonoToDualMono (in.data(), l.data(), r.data(), 3);
    EXPECT_EQ (r, l);
}

TEST (AudioProcessor, RoutingSupportFromChannelCounts)
{
    struct Case
    {
        int ins, outs;
        std::vector<bool> supported; // Mono .. StereoToDualMono, then one value outside the range
    };
    // Having enough channels suffices, an exact match is not needed: 2/2 supports Mono too, while
    // 1/1 lacks the second output and 2/0 has no output at all.
    const Case cases[] = {
        { 1, 2, { true, true, true, false, false, false } },
        { 1, 1, { true, false, false, false, false, false } },
        { 2, 2, { true, true, true, true, true, false } },
        { 2, 0, { false, false, false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        ProcessorProbe p (c.ins, c.outs, 44100.0f);
        for (int r = 0; r <= 5; ++r)
            EXPECT_EQ (p.isRoutingModeSupported (static_cast<Routing::Value> (r)), c.supported[(size_t) r])
                << c.ins << "/" << c.outs << " routing " << r;
    }
}

TEST (AudioProcessor, LatencyWhenEitherModeIsBypass)
{
    ProcessorProbe p (1, 1, 44100.0f);
    // The probe answers 5 as its normal latency and 1 as its bypass latency; Mute keeps the normal
    // one.
    EXPECT_EQ (p.getLatency(), 5.0f);
    p.setMasterProcessingMode (Mode::Bypass, false);
    EXPECT_EQ (p.getLatency(), 1.0f);
    p.setMasterProcessingMode (Mode::Active, false);
    p.setProcessingMode (Mode::Bypass);
    EXPECT_EQ (p.getLatency(), 1.0f);
    p.setProcessingMode (Mode::Mute);
    EXPECT_EQ (p.getLatency(), 5.0f);
}

TEST (AudioProcessor, BpmNotifiesOnlyOnChange)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.events.clear();
    p.setBpm (120.0f);
    EXPECT_TRUE (p.events.empty());
    p.setBpm (90.0f);
    EXPECT_EQ (p.events, (Strings { "bpm 90" }));
    EXPECT_EQ (p.getBpm(), 90.0f);
}

TEST (AudioProcessor, SampleRateChangeIsRequestedThenNotified)
{
    ProcessorProbe p (1, 1, 44100.0f);
    EXPECT_EQ (p.getTemporaryDurationSamples(), 11025);
    p.events.clear();

    p.setSampleRate (44100.0f);
    EXPECT_TRUE (p.events.empty());

    p.setSampleRate (96000.0f);
    // The request comes first because it can be refused; the new rate, then the pair of old and
    // new rate, follow once it is accepted.
    EXPECT_EQ (p.events, (Strings { "rateRequested 96000", "rate 96000", "rate 44100 -> 96000" }));
    EXPECT_EQ (p.getSampleRate(), 96000.0f);
    // The duration keeps its length in time: 250 ms is 11025 samples at 44100 Hz and 24000 at
    // 96000 Hz.
    EXPECT_EQ (p.getTemporaryDurationSamples(), 24000);

    // A refused change keeps the rate and notifies nothing; the duration follows the asked rate anyway.
    p.refuseChanges = true;
    p.events.clear();
    p.setSampleRate (48000.0f);
    EXPECT_EQ (p.events, (Strings { "rateRequested 48000" }));
    EXPECT_EQ (p.getSampleRate(), 96000.0f);
    EXPECT_EQ (p.getTemporaryDurationSamples(), 12000);
}

TEST (AudioProcessor, BlockSizeChangeIsRefusable)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.events.clear();
    p.setBlockSize (256);
    EXPECT_EQ (p.events, (Strings { "blockRequested 256", "block 256", "block 0 -> 256" }));

    p.events.clear();
    p.setBlockSize (256);
    EXPECT_TRUE (p.events.empty());

    // From here the probe turns requests down: the request is still logged, but the size stays 256
    // and no further hook follows.
    p.refuseChanges = true;
    p.setBlockSize (512);
    EXPECT_EQ (p.events, (Strings { "blockRequested 512" }));
    EXPECT_EQ (p.getBlockSize(), 256);
}

TEST (AudioProcessor, ZeroRateProcessorKeepsADefaultDurationWhenRated)
{
    // Without a usable rate the duration has no length in milliseconds to keep: it takes the default.
    ProcessorProbe p (1, 1, 0.0f);
    EXPECT_EQ (p.getTemporaryDurationSamples(), 0);
    p.setSampleRate (44100.0f);
    // 44100 * 0.25 = 11025, the same as for a processor created at that rate.
    EXPECT_EQ (p.getTemporaryDurationSamples(), 11025);
}
