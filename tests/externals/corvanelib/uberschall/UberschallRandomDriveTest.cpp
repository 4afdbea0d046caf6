/*
 * Drives the whole model with a minute of noise at changing levels while knobs and switches move
 * at random, then checks that the output stayed finite and bounded and that the loop did not touch
 * the heap. One generator with a fixed seed supplies both noise and knob moves, so a run can be
 * repeated.
 */
#include <uberschall/Uberschall.h>

#include <support/AllocationCounter.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace CorvaneLib;

TEST (UberschallRandomDrive, SixtySecondsOfNoiseAndKnobMovesStayFiniteBoundedAndAllocationFree)
{
    constexpr float fs = 176400.0f;
    constexpr int block = 64;
    Corvane::Testing::ScopedFlushDenormals flush;
    Uberschall model (fs);
    std::mt19937 random (1616);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<double> buffer (block);

    double level = 0.1, largest = 0.0;
    long nonFinite = 0;
    // 60 s at 176.4 kHz in blocks of 64 samples makes 165375 blocks.
    const long blocks = static_cast<long> (60.0 * fs / block);
    // Created after the model and the buffer, so their own allocations are not counted.
    Corvane::Testing::AllocationCounter counter;
    for (long b = 0; b < blocks; ++b)
    {
        // A move every 512 samples. About one in ten goes to 0 and one in ten to 1; the others
        // take a fresh random value.
        if (b % 8 == 0)
        {
            // a knob row among 2..18 (channel and tube type included), now and then an extreme
            const int row = 1 + static_cast<int> (unit (random) * 17.999f);
            const float r = unit (random);
            model.setParameterValue (row, r < 0.1f ? 0.0f : (r > 0.9f ? 1.0f : unit (random)));
        }
        // Also true for the first block, so the initial level of 0.1 is replaced before any sample
        // is made.
        if (b % 2000 == 0)
            level = std::pow (10.0, -3.0 + 3.5 * unit (random)); // 1 mV .. 3 V
        for (auto& x : buffer)
            x = level * noise (random);
        model.processMono (buffer.data(), buffer.data(), block);
        for (double y : buffer)
        {
            if (! std::isfinite (y))
                ++nonFinite;
            else
                largest = std::max (largest, std::abs (y));
        }
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_EQ (nonFinite, 0);
    // Push-pull plate swing (at most twice the 525 V supply) times the output gain, with margin.
    EXPECT_LT (largest, 2.0 * 525.0 * Uberschall::outputGain * 2.0);
    // A model that had fallen silent would pass the upper limit, so some output is required too.
    EXPECT_GT (largest, 1e-3);
}
