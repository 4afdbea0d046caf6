#include <corvane_audio/processors/AudioProcessor.h>

#include <gtest/gtest.h>

#include <atomic>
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
