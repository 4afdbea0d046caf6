// A minute of hard use at the oversampled rate: random knob automation (every row, NaN and out-of-range
// values included), channel and tube switching, memory resets and a hostile input (silence, loud
// bursts, steps, non-finite samples). Every output sample stays finite and bounded, and nothing on the
// processing side touches the heap.
#include "ModelSignals.h"

#include <support/AllocationCounter.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace CorvaneLib;
using namespace BassmanTesting;

TEST (BassmanSoak, MinuteOfRandomAutomationStaysFiniteBoundedAndAllocationFree)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    std::mt19937 rng (1959);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    std::uniform_int_distribution<int> row (1, Bassman::numRows - 1);

    constexpr int blockSize = 256;
    const long totalBlocks = static_cast<long> (60.0 * rate) / blockSize;
    std::vector<double> block (blockSize);
    double largest = 0;
    long nonFinite = 0;
    double phase = 0;

    Corvane::Testing::AllocationCounter allocations;
    for (long b = 0; b < totalBlocks; ++b)
    {
        // A few knob moves per block; now and then a value no knob should send.
        for (int k = 0; k < 3; ++k)
        {
            const int r = row (rng);
            const int special = static_cast<int> (rng() % 50);
            const float value = special == 0   ? std::numeric_limits<float>::quiet_NaN()
                                : special == 1 ? 4.0f
                                : special == 2 ? -2.0f
                                               : knob (rng);
            model.setParameterValue (r, value);
        }
        if (b % 2000 == 1999)
            model.onMemoryReset();

        // Input: guitar-like tone whose level wanders from silence to far beyond any pickup, with
        // steps and the odd non-finite sample.
        const int scene = static_cast<int> ((b / 200) % 6);
        const double level = scene == 0 ? 0.0 : scene == 1 ? 0.05 : scene == 2 ? 0.5 : scene == 3 ? 3.0 : scene == 4 ? 30.0 : 300.0;
        for (int i = 0; i < blockSize; ++i)
        {
            phase += 2 * pi * (80.0 + 40.0 * double (scene)) / rate;
            block[size_t (i)] = level * (0.7 * std::sin (phase) + 0.3 * std::sin (3.01 * phase)) + 0.01 * level * unit (rng);
        }
        if (scene == 5 && b % 7 == 0)
            block[17] = std::numeric_limits<double>::infinity();
        if (scene == 4 && b % 11 == 0)
            block[3] = std::numeric_limits<double>::quiet_NaN();

        model.processMono (block.data(), block.data(), blockSize);
        for (double y : block)
        {
            if (! std::isfinite (y))
                ++nonFinite;
            else
                largest = std::max (largest, std::abs (y));
        }
    }
    EXPECT_EQ (allocations.heapOperations(), 0u);
    EXPECT_EQ (nonFinite, 0);
    // The power stage's output is a difference of two plate voltages (each between 0 and 432 V).
    EXPECT_LT (largest, Bassman::outputGain * 2 * 432.0);
    EXPECT_GT (largest, 1e-3);
}
