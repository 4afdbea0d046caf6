// Resamplers prepared for the same rates share one converter; several threads converting through it at
// once each get exactly what the one-shot conversion gives, and the converter goes with its last user.
#include <corvane_dsp/ImpulseResponseResampler.h>
#include <corvane_dsp/OneShotResampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using Corvane::ImpulseResponseResampler;
using Corvane::OneShotResampler;

namespace
{
// The seed sets the pitch, 0.05 * (seed + 1) radians per sample: 0.05 for thread 0 and 0.2 for
// thread 3. A thread that received samples belonging to another would thus show a mismatch.
std::vector<float> response (int n, int seed)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = std::exp (-0.004f * float (i)) * std::sin (0.05f * float (i * (seed + 1)));
    return x;
}
} // namespace

TEST (ImpulseResponseResampler, ResamplersOfOneRatePairShareAConverterAcrossThreads)
{
    constexpr float from = 44100.0f, to = 48000.0f;
    // 2048 * 48000 / 44100 is 2229.1, rounded up to 2230.
    constexpr int sourceLength = 2048, destinationLength = 2230;
    constexpr int threads = 4, rounds = 25;

    // The expected results are worked out before any thread starts.
    std::vector<std::vector<float>> sources, expected;
    for (int t = 0; t < threads; ++t)
    {
        sources.push_back (response (sourceLength, t));
        std::vector<float> out (static_cast<size_t> (destinationLength));
        ASSERT_TRUE (OneShotResampler::resample (sources.back().data(), sourceLength, out.data(), destinationLength, from, to));
        expected.push_back (out);
    }

    std::vector<ImpulseResponseResampler> resamplers (threads);
    // Each thread uses its own resampler and its own counter, so the test needs no lock and the
    // converter is what they share.
    std::vector<int> mismatches (threads, 0);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back ([&, t] {
            auto& r = resamplers[static_cast<size_t> (t)];
            std::vector<float> out (static_cast<size_t> (destinationLength));
            for (int round = 0; round < rounds; ++round)
            {
                // Rounds 0, 10 and 20 move to another rate pair and back, so this resampler gives
                // up the shared converter and takes it again while other threads may be inside it.
                if (round % 10 == 0) // prepared again and again while the others convert
                {
                    r.prepare (from, 96000.0f);
                    r.prepare (from, to);
                }
                if (! r.resample (sources[static_cast<size_t> (t)].data(), sourceLength, out.data(), destinationLength, from, to)
                    || out != expected[static_cast<size_t> (t)])
                    ++mismatches[static_cast<size_t> (t)];
            }
        });
    // The counters may be read only after the threads have been joined.
    for (auto& t : running)
        t.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ (mismatches[static_cast<size_t> (t)], 0) << "thread " << t;
    for (const auto& r : resamplers)
        EXPECT_TRUE (r.isPreparedFor (from, to));
}
