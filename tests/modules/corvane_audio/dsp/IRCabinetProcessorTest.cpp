/*
 * Checks a speaker cabinet convolver by feeding it impulses and comparing the output with the
 * kernel, delay or resonance response it should reproduce. Both filters are set up the same way
 * first, so that the output can be compared directly with those references. Settings are made
 * between blocks and take effect through processing, which is why some tests run extra blocks or
 * call resetMemory before measuring. The last test uses a sine instead, to show that a change
 * glides.
 */
#include <corvane_audio/dsp/IRCabinetProcessor.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Cabinet = Corvane::IRCabinetProcessor<float, Corvane::InstructionSetSSE2>;

namespace
{
// Processes the input in consecutive blocks, the last one shorter: 600 samples become 256, 256 and
// 88. The vector is taken by value because processMono wants a non-const pointer.
std::vector<float> run (Cabinet& c, std::vector<float> input, int block = 256)
{
    std::vector<float> out (input.size());
    for (size_t done = 0; done < input.size(); done += size_t (block))
    {
        const int n = int (std::min<size_t> (size_t (block), input.size() - done));
        c.processMono (input.data() + done, out.data() + done, n);
    }
    return out;
}

std::vector<float> impulse (size_t n, size_t at = 0)
{
    std::vector<float> x (n, 0.0f);
    x[at] = 1.0f;
    return x;
}
} // namespace

TEST (IRCabinetProcessor, DelayStartsBypassedAndCrossfadesToWholeSamples)
{
    Cabinet cabinet (44100.0f);
    cabinet.setHighPass (10.0f, false);
    cabinet.setLowPass (22000.0f, false);
    auto out = run (cabinet, impulse (600));
    EXPECT_FLOAT_EQ (out[0], 1.0f); // unit-impulse kernel, no delay

    cabinet.setDelayInMillis (1.0f);
    EXPECT_NEAR (cabinet.getDelay().getStandbyInstance().getDelayMillis(), 10.0f, 0.1f); // queued, not yet applied
    // 2048 samples of silence are far more than the crossfade's 441, which is 10 ms at 44.1 kHz.
    run (cabinet, std::vector<float> (2048, 0.0f)); // the 441-sample crossfade runs out
    EXPECT_EQ (cabinet.getDelay().getCrossfadeLength(), 441);
    // 1 ms is 44.1 samples; the expected delay is the next whole sample, 45, or about 1.0204 ms.
    EXPECT_NEAR (cabinet.getDelay().getActiveInstance().getDelayMillis(), 45.0f / 44.1f, 1e-4f);
    cabinet.resetMemory();
    out = run (cabinet, impulse (600));
    EXPECT_NEAR (out[45], 1.0f, 1e-6f);
    EXPECT_NEAR (out[44], 0.0f, 1e-6f);

    cabinet.setDelayInMillis (0.0f); // bypass at once
    cabinet.resetMemory();
    out = run (cabinet, impulse (600));
    EXPECT_FLOAT_EQ (out[0], 1.0f);
}

TEST (IRCabinetProcessor, KernelTrimPolarityResonanceAndBlockSize)
{
    Cabinet cabinet (44100.0f);
    cabinet.setHighPass (10.0f, false);
    cabinet.setLowPass (22000.0f, false);
    std::vector<float> kernel (3000, 0.0f);
    // The added 1e-3 keeps the first 2000 samples clearly above zero, so only the 1000 trailing
    // zeros can be trimmed.
    for (int i = 0; i < 2000; ++i)
        kernel[size_t (i)] = 0.5f * std::exp (-0.002f * float (i)) + 1e-3f;
    cabinet.setKernel (kernel.data(), 3000);
    EXPECT_EQ (cabinet.getKernel().size(), 2000u);

    cabinet.setPhaseInverted (true);
    // The second call shows that the flag is set and not toggled: the output stays inverted.
    cabinet.setPhaseInverted (true);
    cabinet.setInputGain (2.0f); // the polarity is applied on top of the gain
    auto out = run (cabinet, impulse (2500));
    // These positions fall into blocks 0, 2 and 7 of the run, so the kernel's tail is checked
    // across block borders as well.
    for (int i : { 0, 700, 1999 })
        EXPECT_NEAR (out[size_t (i)], -2.0f * kernel[size_t (i)], 1e-5f) << i;

    // A new block size goes on convolving with the same kernel.
    cabinet.setBlockSize (512);
    cabinet.setBlockSize (256);
    cabinet.resetMemory();
    const auto again = run (cabinet, impulse (2500), 256);
    for (int i : { 0, 700, 1999 })
        EXPECT_NEAR (again[size_t (i)], out[size_t (i)], 1e-5f);

    // Resonance 1 is the resonance-filtered signal; its first sample is the filter's own b0 (oracle: the
    // filter's digital impulse response).
    Corvane::SpeakerResonanceFilter<double> reference (44100.0f);
    double h[4];
    reference.getDigitalImpulseResponse (h, 4, 44100.0f);
    Cabinet resonant (44100.0f);
    resonant.setHighPass (10.0f, false);
    resonant.setLowPass (22000.0f, false);
    resonant.setResonance (1.0f);
    out = run (resonant, impulse (64));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (out[size_t (i)], h[i], 1e-6);
    resonant.setResonance (0.5f);
    resonant.resetMemory();
    out = run (resonant, impulse (64));
    // Half resonance mixes equal parts: the dry impulse adds 0.5 at sample 0 and nothing at sample
    // 3.
    EXPECT_NEAR (out[0], 0.5 * h[0] + 0.5, 1e-6);
    EXPECT_NEAR (out[3], 0.5 * h[3], 1e-6);

    std::vector<float> steady (256, 0.1f);
    resonant.processMono (steady.data(), steady.data(), 256); // takes the published kernel over
    Corvane::Testing::AllocationCounter counter;
    for (int i = 0; i < 8; ++i)
        resonant.processMono (steady.data(), steady.data(), 256);
    EXPECT_EQ (counter.heapOperations(), 0u);
}

TEST (IRCabinetProcessor, LevelGainPolarityAndResonanceChangesGlideWithoutAStep)
{
    // A 220 Hz sine through the unit kernel: each change between two blocks must leave the output as
    // smooth as steady playing before and after it (a jumping gain is a step of the output).
    struct Row
    {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*change) (Cabinet&);
    };
    const Row rows[] = {
        { "output level", [] (Cabinet& c) { c.setOutputGain (1.6f); } },
        { "input gain", [] (Cabinet& c) { c.setInputGain (0.4f); } },
        { "polarity", [] (Cabinet& c) { c.setPhaseInverted (true); } },
        { "resonance", [] (Cabinet& c) { c.setResonance (0.8f); } },
    };
    // Largest absolute second difference in [from, to); from must be at least 2, since x[i - 2] is
    // read. At unit gain the sine gives about 0.1 * (2 * pi * 220 / 44100)^2 = 0.0001, while a
    // gain jump from 1 to 1.6 near its peak would give about 0.06.
    auto secondDifference = [] (const std::vector<float>& x, size_t from, size_t to) {
        double largest = 0.0;
        for (size_t i = from; i < to; ++i)
            largest = std::max (largest, std::abs (double (x[i]) - 2.0 * x[i - 1] + x[i - 2]));
        return largest;
    };
    for (const Row& row : rows)
    {
        Cabinet cabinet (44100.0f);
        cabinet.setHighPass (10.0f, false);
        cabinet.setLowPass (22000.0f, false);
        const int n = 256, blocks = 60, changeAt = 40;
        std::vector<float> out (size_t (n * blocks));
        for (int b = 0; b < blocks; ++b)
        {
            if (b == changeAt)
                row.change (cabinet);
            std::vector<float> x (static_cast<size_t> (n));
            // The phase counts on from b * n, so the input itself has no step at a block border.
            for (int i = 0; i < n; ++i)
                x[size_t (i)] = 0.1f * float (std::sin (2.0 * M_PI * 220.0 * (b * n + i) / 44100.0));
            cabinet.processMono (x.data(), out.data() + b * n, n);
        }
        // Takes the larger of blocks 30 to 39 and 50 to 59, because a change of level also scales
        // the steady curvature.
        const double steady = std::max (secondDifference (out, size_t ((changeAt - 10) * n), size_t (changeAt * n)),
                                         secondDifference (out, size_t ((blocks - 10) * n), size_t (blocks * n)));
        // Covers blocks 40 to 43; the first difference reaches back into block 39, so a step right
        // at the border is caught.
        const double change = secondDifference (out, size_t (changeAt * n), size_t ((changeAt + 4) * n));
        EXPECT_LT (change, 1.5 * steady) << row.what;
    }
}
