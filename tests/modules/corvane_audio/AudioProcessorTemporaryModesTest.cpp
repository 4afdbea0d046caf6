/*
 * Follows the two temporary modes through whole blocks: the tail, which adds the hook's response
 * to silence onto the dry input, and the post-mute, which runs the hook on the real input but
 * outputs silence. Each processed block adds its length to an elapsed count; once that reaches the
 * duration, the processor changes its own mode to the configured after-mode through the normal
 * change sequence. The probe doubles its input by default, or emits a running count when its
 * response flag is set, so outputs can be predicted exactly.
 */
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using Corvane::AudioProcessor;
using Corvane::Testing::ProcessorProbe;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

namespace
{
// Gives start, start + 1 and so on, so no two samples are equal and a shifted or swapped chunk
// shows up; the values used here are exact in float.
std::vector<float> ramp (int n, float start)
{
    std::vector<float> v ((size_t) n);
    std::iota (v.begin(), v.end(), start);
    return v;
}
} // namespace

// The tail feeds the hook silence in chunks of 32 and adds its response over the dry input.
TEST (AudioProcessorTemporaryModes, TailCallsTheHookPerChunkAndAddsItsResponse)
{
    struct Case
    {
        int n;
        std::vector<int> hookCounts;
    };
    const Case cases[] = {
        { 100, { 32, 32, 32, 4 } },
        { 20, { 20 } },
        { 64, { 32, 32 } },
        { 32, { 32 } },
        { 1, { 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.n);
        ProcessorProbe p (1, 1, 44100.0f);
        p.response = true; // hook output: 1, 2, 3 ... over all its calls
        p.setProcessingMode (Mode::TemporaryTail);

        const auto dry = ramp (c.n, 1000.0f);
        std::vector<float> out ((size_t) c.n, -1.0f);
        auto in = dry;
        p.processMono (in.data(), out.data(), c.n);

        EXPECT_EQ (p.hookSampleCounts, c.hookCounts);
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ (out[(size_t) i], dry[(size_t) i] + (float) (i + 1)) << "sample " << i;
        // The hook was fed silence, never the caller's input.
        for (float x : p.lastHookInput)
            EXPECT_EQ (x, 0.0f);
    }
}

TEST (AudioProcessorTemporaryModes, TailWorksInPlaceAndOnEveryRouting)
{
    ProcessorProbe p (2, 2, 44100.0f);
    p.response = true;
    p.setProcessingMode (Mode::TemporaryTail);

    // In place, stereo: each output gets its own dry input plus its own hook response.
    auto l = ramp (40, 100.0f), r = ramp (40, 500.0f);
    const auto dryL = l, dryR = r;
    p.processStereo (l.data(), r.data(), l.data(), r.data(), 40);
    // Forty samples make chunks of 32 and 8, and the stereo hook logs one count per channel for
    // each chunk.
    EXPECT_EQ (p.hookSampleCounts, (std::vector<int> { 32, 32, 8, 8 }));
    // The probe's stereo hook counts through the left chunk, then the right one.
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (l[(size_t) i], dryL[(size_t) i] + (float) (i + 1));
        EXPECT_EQ (r[(size_t) i], dryR[(size_t) i] + (float) (i + 33));
    }
    // The probe's counter runs on across channels and chunks: left takes 1 to 32, right 33 to 64,
    // then left 65 to 72 and right 73 to 80, so the last samples gain 72 and 80.
    EXPECT_EQ (l[39], dryL[39] + 72.0f);
    EXPECT_EQ (r[39], dryR[39] + 80.0f);

    // Mono to stereo: the default hook copies its first output into the second.
    std::vector<double> in (5, 1.0), outL (5), outR (5);
    // Without this reset the response would go on from 81 instead of 1.
    p.counter = 0.0f;
    p.processMonoToStereo (in.data(), outL.data(), outR.data(), 5);
    EXPECT_EQ (outL, (std::vector<double> { 2, 3, 4, 5, 6 }));
    EXPECT_EQ (outR, outL);
}

TEST (AudioProcessorTemporaryModes, IdentityHookGivesTheDryInput)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.gain = 1.0f;
    p.setProcessingMode (Mode::TemporaryTail);
    const auto dry = ramp (77, -3.0f);
    auto block = dry;
    p.processMono (block.data(), block.data(), 77);
    // With unit gain silence stays silence, so the tail adds nothing and the input comes back
    // unchanged, over chunks of 32, 32 and 13.
    EXPECT_EQ (block, dry);
}

TEST (AudioProcessorTemporaryModes, PostMuteRunsTheHookOnTheRealInputAndSilences)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.setProcessingMode (Mode::TemporaryPostMute);
    for (int block = 0; block < 3; ++block)
    {
        const auto in = ramp (16, (float) block);
        auto buffer = in;
        p.processMono (buffer.data(), buffer.data(), 16);
        EXPECT_EQ (buffer, std::vector<float> (16, 0.0f));
        // The buffer is processed in place, so the hook must have read it before it was silenced.
        EXPECT_EQ (p.lastHookInput, in);
    }
    EXPECT_EQ (p.hookSampleCounts.size(), 3u);
    EXPECT_EQ (p.getTemporaryElapsedSamples(), 48);
}

TEST (AudioProcessorTemporaryModes, DurationSettings)
{
    ProcessorProbe p (1, 1, 44100.0f);
    struct Case
    {
        float millis;
        int samples;
    };
    // Durations round up to whole samples: 1 ms at 44100 Hz is 44.1 samples and becomes 45, 2 ms
    // is 88.2 and becomes 89; a negative time counts as 0.
    for (const auto c : { Case { 1.0f, 45 }, Case { 250.0f, 11025 }, Case { 0.0f, 0 }, Case { -5.0f, 0 },
                          Case { 2.0f, 89 } })
    {
        p.setTemporaryProcessingModeSettings (c.millis, Mode::Bypass, false);
        EXPECT_EQ (p.getTemporaryDurationSamples(), c.samples) << c.millis;
    }
    EXPECT_EQ (p.getAfterTemporaryProcessingMode(), Mode::Bypass);
    // Settings change neither mode.
    EXPECT_EQ (p.getProcessingMode(), Mode::Active);
}

// At 44100 Hz the default 250 ms are 11025 samples: 21 blocks of 512 make 10752, 22 make 11264.
TEST (AudioProcessorTemporaryModes, SwitchesAtTheEndOfTheBlockThatReachesTheDuration)
{
    for (const auto mode : { Mode::TemporaryTail, Mode::TemporaryPostMute })
    {
        ProcessorProbe p (1, 1, 44100.0f);
        p.setProcessingMode (mode);
        std::vector<float> block (512, 1.0f);
        int blocks = 0;
        while (p.getProcessingMode() == mode && blocks < 100)
        {
            p.processMono (block.data(), block.data(), 512);
            ++blocks;
        }
        EXPECT_EQ (blocks, 22);
        EXPECT_EQ (p.getProcessingMode(), Mode::Active);
        EXPECT_EQ (p.runMono ({ 1.0f })[0], 2.0f);
    }
}

TEST (AudioProcessorTemporaryModes, SwitchRunsTheModeChangeSequence)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.setTemporaryProcessingModeSettings (1.0f, Mode::Bypass, false); // 45 samples
    p.setProcessingMode (Mode::TemporaryTail);
    // Drops the events of the switch into the tail, so only the switch at its end is compared.
    p.events.clear();
    std::vector<float> block (45, 1.0f);
    p.processMono (block.data(), block.data(), 45);
    EXPECT_EQ (p.events, (std::vector<std::string> { "aboutToChange 11", "change 11" }));
    EXPECT_EQ (p.getProcessingMode(), Mode::Bypass);
}

TEST (AudioProcessorTemporaryModes, RestartDuringTheTailCountsFromZero)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.setProcessingMode (Mode::TemporaryTail);
    std::vector<float> block (512, 0.0f);
    for (int i = 0; i < 20; ++i)
        p.processMono (block.data(), block.data(), 512);
    EXPECT_EQ (p.getTemporaryElapsedSamples(), 10240);

    // The last argument asks for a restart. Without it the count would go on from 10240 and end
    // the tail two blocks later, at 11264; from 0 it takes 22 blocks again.
    p.setTemporaryProcessingModeSettings (250.0f, Mode::Active, true);
    EXPECT_EQ (p.getTemporaryElapsedSamples(), 0);
    int blocks = 0;
    while (p.getProcessingMode() == Mode::TemporaryTail && blocks < 100)
    {
        p.processMono (block.data(), block.data(), 512);
        ++blocks;
    }
    EXPECT_EQ (blocks, 22);
}

// The after-mode is Active and the own mode is Active already, so the end of the duration has
// nothing to change and the master's tail runs on past 11025 samples.
TEST (AudioProcessorTemporaryModes, MasterTemporaryModeWithMatchingAfterModeNeverEnds)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.setMasterProcessingMode (Mode::TemporaryTail, false);
    std::vector<float> block (512, 0.0f);
    for (int i = 0; i < 100; ++i)
        p.processMono (block.data(), block.data(), 512);
    EXPECT_EQ (p.getMasterProcessingMode(), Mode::TemporaryTail);
    EXPECT_EQ (p.getProcessingMode(), Mode::Active);
    EXPECT_EQ (p.getTemporaryElapsedSamples(), 51200);
    // Each block of 512 makes 16 chunks of 32, so 100 blocks give 1600 hook calls.
    EXPECT_EQ (p.hookSampleCounts.size(), 1600u);
}

TEST (AudioProcessorTemporaryModes, MasterBypassWithoutForceLetsTheTailRingOut)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.setProcessingMode (Mode::TemporaryTail);
    p.setMasterProcessingMode (Mode::Bypass, false);

    std::vector<float> block (512, 0.0f);
    // The tail keeps running the hook for all 22 blocks it takes to reach 11025 samples, though
    // the master mode is already Bypass.
    for (int i = 0; i < 22; ++i)
    {
        p.hookSampleCounts.clear();
        p.processMono (block.data(), block.data(), 512);
        EXPECT_EQ (p.hookSampleCounts.size(), 16u) << "block " << i;
    }
    // The switch applied the stored master Bypass.
    EXPECT_EQ (p.getProcessingMode(), Mode::Active);
    EXPECT_EQ (p.runMono ({ 3.0f })[0], 3.0f);
    EXPECT_EQ (p.getLatency(), 1.0f);

    // With force the table follows the master at once.
    ProcessorProbe q (1, 1, 44100.0f);
    q.setProcessingMode (Mode::TemporaryTail);
    q.setMasterProcessingMode (Mode::Bypass, true);
    EXPECT_EQ (q.runMono ({ 3.0f })[0], 3.0f);
    EXPECT_TRUE (q.hookSampleCounts.empty());
}

TEST (AudioProcessorTemporaryModes, ForcedRefreshRestartsTheCount)
{
    ProcessorProbe p (1, 1, 44100.0f);
    p.setProcessingMode (Mode::TemporaryPostMute);
    std::vector<float> block (100, 0.0f);
    p.processMono (block.data(), block.data(), 100);
    EXPECT_EQ (p.getTemporaryElapsedSamples(), 100);
    p.setMasterProcessingMode (Mode::TemporaryTail, true);
    // The forced change starts the count again although a temporary mode was already running.
    EXPECT_EQ (p.getTemporaryElapsedSamples(), 0);
}
