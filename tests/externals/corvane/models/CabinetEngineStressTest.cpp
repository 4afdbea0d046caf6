// The cabinet engine under two threads: while the audio thread processes, another thread moves the
// microphone, changes the filters, the peaking bands, the polarity and the level, and hands over a new
// correction filter to fade in; the microphone worker renders meanwhile. Every hand-over (the wanted
// position and filter, the ready standby core, the kernel triple buffer, the filter and peak settings)
// must stay free of data races (this file also runs under ThreadSanitizer) and the output finite.

#include "SyntheticGrid.h"

#include <models/Talvik4.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using Corvane::Talvik4;

TEST (CabinetEngineStressTest, SettingsFromAnotherThreadWhileTheWorkerRendersAndTheAudioThreadPlays)
{
    SyntheticGrid g (false);
    // The filters handed over must outlive the engine (the worker may still render with one).
    std::vector<float> filterA (static_cast<size_t> (g.grid.ns), 0.0f), filterB (static_cast<size_t> (g.grid.ns), 0.0f);
    filterA[0] = 1.0f;
    filterB[0] = 0.5f;
    filterB[3] = 0.25f;
    Talvik4 engine (&g.grid, 48000.0f);
    const int n = 64;
    engine.setBlockSize (n);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, crossfades { 0 };
    bool finite = true;
    std::thread audio ([&] {
        std::vector<float> in (n), left (n), right (n);
        bool wasCrossfading = false;
        for (int b = 0; running.load() || b < 100; ++b)
        {
            for (int i = 0; i < n; ++i)
                in[size_t (i)] = 0.3f * std::sin (0.02f * float (b * n + i));
            engine.processMonoToStereo (in.data(), left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (left[size_t (i)]) && std::isfinite (right[size_t (i)]);
            const bool crossfading = engine.getCores().isCrossfading();
            if (crossfading && ! wasCrossfading)
                crossfades.fetch_add (1);
            wasCrossfading = crossfading;
            blocks.fetch_add (1);
            if (b % 16 == 0)
                std::this_thread::yield();
        }
    });

    for (int k = 0; k < 4000 && (blocks.load() < 3000 || crossfades.load() < 3); ++k)
    {
        const float v = float (k % 13) / 12.0f;
        engine.setParameterValue (Talvik4::X + k % 4, v);
        engine.setParameterValue (Talvik4::HPF, v);
        engine.setParameterValue (Talvik4::LPF, 1.0f - v);
        engine.setParameterValue (Talvik4::Peak1Freq + k % 9, v);
        engine.setParameterValue (Talvik4::Phase, k % 2 == 0 ? 1.0f : 0.0f);
        engine.setParameterValue (Talvik4::Level, v);
        if (k % 200 == 0)
            engine.setPostProcessingFilterCrossfaded ((k / 200) % 2 == 0 ? filterA.data() : filterB.data(), g.grid.ns);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    running.store (false);
    audio.join();
    EXPECT_TRUE (finite);
    EXPECT_GE (crossfades.load(), 3); // the worker's renderings reached the audio thread
}
