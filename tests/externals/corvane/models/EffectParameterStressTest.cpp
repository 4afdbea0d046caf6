// Parameter changes from a second thread while the audio thread processes: every hand-over (atomic
// settings taken over at block start, the reverb's crossfade queue, the delay's published length) must
// stay free of torn values and data races (this file also runs under ThreadSanitizer).

#include <corvane_audio/dsp/PingPongDelayEffect.h>
#include <models/LongPlateReverb.h>
#include <models/NoiseGate.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using Corvane::AudioProcessor;

TEST (EffectParameterStressTest, ChangesFromAnotherThreadWhileProcessing)
{
    Corvane::PingPongDelayEffect<double> delay ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f);
    Corvane::NoiseGate gate ("Noise Gate", 44100.0f);
    Corvane::LongPlateReverb reverb ("Long Plate Reverb", 44100.0f);
    const int n = 128;
    for (AudioProcessor* p : std::initializer_list<AudioProcessor*> { &delay, &gate, &reverb })
        p->setBlockSize (n);
    delay.setRoutingMode (AudioProcessor::RoutingMode::Stereo);
    reverb.setRoutingMode (AudioProcessor::RoutingMode::Stereo);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    bool finite = true;
    std::thread audio ([&] {
        std::vector<double> l (n), r (n);
        for (int b = 0; running.load() || b < 50; ++b)
        {
            for (int i = 0; i < n; ++i)
            {
                l[size_t (i)] = 0.3 * std::sin (0.01 * (b * n + i));
                r[size_t (i)] = 0.2 * std::sin (0.013 * (b * n + i));
            }
            gate.processMono (l.data(), l.data(), n);
            delay.setBpm (b % 2 == 0 ? 120.0f : 90.0f); // tempo changes reach the delay on this thread
            delay.processStereo (l.data(), r.data(), l.data(), r.data(), n);
            reverb.processStereo (l.data(), r.data(), l.data(), r.data(), n);
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (l[size_t (i)]) && std::isfinite (r[size_t (i)]);
            blocks.fetch_add (1);
        }
    });

    for (int k = 0; k < 3000 && blocks.load() < 2000; ++k)
    {
        const float v = float (k % 17) / 16.0f;
        delay.setParameterValue (k % 8 == 0 ? 3 : 1, v);
        delay.setParameterValue (2, 1.0f - v);
        delay.setParameterValue (4, v * 0.9f);
        gate.setParameterValue (1 + k % 3, v);
        reverb.setParameterValue (3 + k % 10, v);
        if (k % 50 == 0)
            std::this_thread::yield();
    }
    running.store (false);
    audio.join();
    EXPECT_TRUE (finite);
    EXPECT_GT (blocks.load(), 0);
}
