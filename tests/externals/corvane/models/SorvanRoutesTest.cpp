#include "TestFiles.h"

#include <models/Sorvan.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

using namespace Corvane;

namespace
{
const String key ("IRPath0");
constexpr int blockSize = 512;

std::vector<float> decayingResponse (int frames)
{
    std::vector<float> s (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t> (i)] = 0.6f * std::exp (-0.01f * float (i)) * std::cos (0.3f * float (i));
    return s;
}

std::vector<float> noise (unsigned seed, size_t n)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> normal (0.0f, 0.3f);
    std::vector<float> x (n);
    for (auto& s : x)
        s = normal (random);
    return x;
}

/** gain x (input convolved with kernel), shifted by delay samples: the direct sum, in double. */
std::vector<double> convolved (const std::vector<float>& input, const std::vector<float>& kernel, double gain, int delay)
{
    std::vector<double> y (input.size(), 0.0);
    for (size_t i = static_cast<size_t> (delay); i < input.size(); ++i)
    {
        double sum = 0.0;
        const size_t t = i - static_cast<size_t> (delay);
        for (size_t k = 0; k < kernel.size() && k <= t; ++k)
            sum += double (kernel[k]) * double (input[t - k]);
        y[i] = gain * sum;
    }
    return y;
}

/** The largest difference between a route's output and the expected samples, relative to their peak. */
double relativeError (const std::vector<float>& out, const std::vector<double>& expected)
{
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        peak = std::max (peak, std::fabs (expected[i]));
        worst = std::max (worst, std::fabs (double (out[i]) - expected[i]));
    }
    return peak > 0.0 ? worst / peak : worst;
}

/** Runs a two-output route over whole blocks (in place, as the cabinet block runs it). */
template <typename Route>
void runBlocks (size_t n, Route&& route)
{
    for (size_t done = 0; done < n; done += blockSize)
        route (done, static_cast<int> (std::min<size_t> (blockSize, n - done)));
}
} // namespace

TEST (SorvanRoutes, MonoToStereoAndStereoSplitTheChainsWithThePanWithAndWithoutTheDelay)
{
    TestFiles::TemporaryFolder folder;
    const std::string path = folder.write ("ir.wav", TestFiles::wav16 (decayingResponse (700), 44100));
    constexpr size_t n = 4096;
    const auto first = noise (3, n), second = noise (11, n);

    enum Road
    {
        monoToStereo,
        stereo
    };
    struct Case
    {
        Road road;
        float pan;   // normalised "Panning": the right output's share
        float delay; // normalised "Delay": 0 is off, 0.5 is 2 ms
    };
    const Case cases[] = { { monoToStereo, 0.5f, 0.0f }, { monoToStereo, 0.0f, 0.0f }, { monoToStereo, 1.0f, 0.0f },
                           { monoToStereo, 0.25f, 0.5f }, { monoToStereo, 0.8f, 0.3f }, { stereo, 0.5f, 0.0f },
                           { stereo, 0.2f, 0.0f }, { stereo, 1.0f, 0.5f } };
    for (const auto& c : cases)
    {
        Sorvan convolver ("Convolver1L", 44100.0f);
        convolver.setBlockSize (blockSize);
        ASSERT_TRUE (convolver.setMetadataValue (key, Variant (String (path))).isOK());
        convolver.setParameterValue (Sorvan::Panning, c.pan);
        convolver.setParameterValue (Sorvan::Delay, c.delay);
        int delaySamples = 0;
        if (c.delay > 0.0f)
        {
            // The delay line holds whole samples: the milliseconds at the rate, rounded up.
            delaySamples = static_cast<int> (std::ceil (convolver.getParameterValueInRange (Sorvan::Delay) * 44.1f));
            // Each chain applies the queued delay with a crossfade when it next runs: let both run it out.
            std::vector<float> l (n, 0.0f), r (n, 0.0f);
            runBlocks (n, [&] (size_t at, int count) {
                convolver.processStereo (l.data() + at, r.data() + at, l.data() + at, r.data() + at, count);
            });
        }
        convolver.resetMemory();

        std::vector<float> left (first);
        std::vector<float> right (c.road == monoToStereo ? std::vector<float> (n, 0.0f) : second);
        runBlocks (n, [&] (size_t at, int count) {
            if (c.road == monoToStereo)
                convolver.processMonoToStereo (left.data() + at, left.data() + at, right.data() + at, count);
            else
                convolver.processStereo (left.data() + at, right.data() + at, left.data() + at, right.data() + at, count);
        });

        // Each chain: unit input gain, no resonance, both filters off, output level 0.5.
        const auto& kernel = convolver.getLoadedKernel();
        const auto expectedLeft = convolved (first, kernel, 0.5 * (1.0 - c.pan), delaySamples);
        const auto expectedRight = convolved (c.road == monoToStereo ? first : second, kernel, 0.5 * c.pan, delaySamples);
        const char* road = c.road == monoToStereo ? "mono to stereo" : "stereo";
        EXPECT_LT (relativeError (left, expectedLeft), 1e-4) << road << " pan " << c.pan << " delay " << c.delay;
        EXPECT_LT (relativeError (right, expectedRight), 1e-4) << road << " pan " << c.pan << " delay " << c.delay;
        if (c.pan == 0.0f)
        {
            EXPECT_EQ (*std::max_element (right.begin(), right.end()), 0.0f);
        }
        if (c.pan == 1.0f)
        {
            EXPECT_EQ (*std::max_element (left.begin(), left.end()), 0.0f);
        }
    }
}

TEST (SorvanRoutes, RateChangeReloadsTheFileForTheNewRateAndKeepsTheKernelWhenTheFileHasGone)
{
    TestFiles::TemporaryFolder folder;
    const auto source = decayingResponse (1000);
    const std::string path = folder.write ("ir48k.wav", TestFiles::wav16 (source, 48000));
    Sorvan convolver ("Convolver1L", 44100.0f);
    convolver.setBlockSize (blockSize);
    ASSERT_TRUE (convolver.setMetadataValue (key, Variant (String (path))).isOK());

    auto impulseOut = [&] {
        std::vector<float> in (2048, 0.0f), left (2048), right (2048);
        in[0] = 1.0f;
        convolver.resetMemory();
        runBlocks (in.size(), [&] (size_t at, int count) {
            convolver.processMonoToStereo (in.data() + at, left.data() + at, right.data() + at, count);
        });
        return left;
    };

    struct Step
    {
        float rate;
        size_t length; // floor (1000 x host / 48000) + 1 when resampled; the frames when the rates match
    };
    const Step steps[] = { { 48000.0f, 1000 }, { 96000.0f, 2001 }, { 44100.0f, 919 } };
    for (const auto& step : steps)
    {
        convolver.setSampleRate (step.rate);
        const auto& kernel = convolver.getLoadedKernel();
        EXPECT_EQ (kernel.size(), step.length) << step.rate;
        // The chains play the kernel made for the new rate (output level 0.5, panned fully left by default).
        const auto out = impulseOut();
        for (size_t i = 0; i < step.length; i += 61)
            EXPECT_NEAR (out[i], 0.5 * kernel[i], 1e-6) << step.rate << " " << i;
    }

    // The file is gone: the change request refuses it again and the kernel of the old rate stays.
    const auto before = convolver.getLoadedKernel();
    std::filesystem::remove (path);
    convolver.setSampleRate (48000.0f);
    EXPECT_EQ (convolver.getLoadedKernel(), before);
    EXPECT_EQ (convolver.getMetadataValue (key).stringValue(), String (path));
    const auto out = impulseOut();
    for (size_t i = 0; i < before.size(); i += 61)
        EXPECT_NEAR (out[i], 0.5 * before[i], 1e-6) << i;
}
