#include <corvane_audio/processors/AudioProcessor.h>
#include <support/ProgressWatchdog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using Corvane::AudioProcessor;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

namespace
{
class Doubler : public AudioProcessor
{
public:
    using AudioProcessor::AudioProcessor;

protected:
    void onProcessMono (float* in, float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * 2.0f;
    }
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        onProcessMono (inL, outL, n);
        onProcessMono (inR, outR, n);
    }
};
} // namespace

// The message thread switches modes and routings while the audio thread processes. Every block reads
// its dispatch entry once, so a block is wholly processed by one routine: its samples are uniform.
TEST (AudioProcessorStress, ModeChangesDuringProcessingKeepEachBlockWhole)
{
    Doubler p (2, 2, 48000.0f);
    p.setTemporaryProcessingModeSettings (1.0f, Mode::Active, false);
    std::atomic<bool> running { true };
    std::atomic<int> badBlocks { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        std::vector<float> l (64), r (64);
        float* ins[] = { l.data(), r.data() };
        while (running.load())
        {
            std::fill (l.begin(), l.end(), 1.0f);
            std::fill (r.begin(), r.end(), 1.0f);
            p.processMultichannel (ins, ins, 2, 2, 64);
            for (float x : l)
                if (x != l[0] || (x != 0.0f && x != 1.0f && x != 2.0f))
                    badBlocks.fetch_add (1);
            blocks.fetch_add (1);
        }
    });

    const Mode::Value modes[] = { Mode::Active, Mode::Bypass, Mode::Mute, Mode::TemporaryPostMute };
    for (int i = 0; i < 20000; ++i)
    {
        p.setProcessingMode (modes[i % 4]);
        p.setMasterProcessingMode (modes[(i / 3) % 3], (i % 5) == 0);
        p.setRoutingMode ((i % 2) != 0 ? Routing::Stereo : Routing::Mono);
        p.setBpm (static_cast<float> (60 + i % 100));
        if (i % 1000 == 0)
            std::this_thread::yield();
    }
    while (blocks.load() < 1000)
        std::this_thread::yield();
    running.store (false);
    audio.join();

    EXPECT_EQ (badBlocks.load(), 0);
}

// Rounds of "switch to Active while a tail ends in Bypass" with two writers: a controller on the audio
// thread switches the processor into its tail (as MIDI does, between blocks), the window then switches
// it to Active while the tail, one block long, ends. After each round the mode set last (Active) is in
// force and is the routine that runs (the block doubles). ThreadSanitizer runs this too.
TEST (AudioProcessorStress, ModeSetByTheWindowWhileAControllersTailEndsIsNeverLost)
{
    const int rounds = 2000;
    Doubler p (1, 1, 48000.0f);
    p.setTemporaryProcessingModeSettings (1.0f, Mode::Bypass, false); // 48 samples: the next block ends it
    enum Thread { audioThread, windowThread };
    Corvane::Testing::ProgressWatchdog watchdog ({ "audio", "window" }, std::chrono::seconds (60));
    std::atomic<int> round { -1 };
    std::atomic<int> tailSetIn { -1 };
    std::atomic<int> blocks { 0 };
    std::atomic<float> lastRatio { 0.0f };
    std::atomic<bool> running { true };

    std::thread audio ([&] {
        std::vector<float> block (64);
        while (running.load())
        {
            const int r = round.load();
            if (r >= 0 && tailSetIn.load() != r)
            {
                watchdog.step (audioThread, "a controller switches to the tail");
                p.setProcessingMode (Mode::TemporaryTail);
                tailSetIn.store (r);
            }
            watchdog.step (audioThread, "processing a block");
            std::fill (block.begin(), block.end(), 0.5f);
            p.processMono (block.data(), block.data(), 64);
            lastRatio.store (block[0] / 0.5f);
            blocks.fetch_add (1);
        }
        watchdog.finished (audioThread);
    });

    int lost = 0, disagreements = 0;
    for (int r = 0; r < rounds; ++r)
    {
        watchdog.step (windowThread, "waiting for the controller's tail");
        round.store (r);
        while (tailSetIn.load() != r)
            std::this_thread::yield();
        for (int spin = r % 7; spin > 0; --spin) // now before, now during, now after the tail's end
            std::this_thread::yield();
        watchdog.step (windowThread, "setting Active");
        p.setProcessingMode (Mode::Active);
        watchdog.step (windowThread, "waiting for two blocks");
        const int target = blocks.load() + 2;
        while (blocks.load() < target)
            std::this_thread::yield();
        lost += p.getProcessingMode() != Mode::Active;
        disagreements += (p.getProcessingMode() == Mode::Active) != (lastRatio.load() == 2.0f);
    }
    running.store (false);
    audio.join();
    watchdog.finished (windowThread);
    EXPECT_EQ (lost, 0);
    EXPECT_EQ (disagreements, 0);
}
