// A minute of the two-channel amplifier at four times 44.1 kHz under random knob automation: every
// sample finite and bounded, and no heap traffic while processing, changing knobs or resetting.


#include <plexi1987/Plexi1987.h>

#include <framework/ScopedFlushToZero.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace CorvaneLib;

TEST (Plexi1987Soak, OneMinuteOfRandomAutomationStaysFiniteBoundedAndAllocationFree)
{
    ScopedFlushToZero flushToZero;
    const float rate = 176400.0f;
    Plexi1987 model (rate);

    std::mt19937 rng (20260117);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_int_distribution<int> row (1, Plexi1987::numRows - 1);
    std::uniform_real_distribution<double> level (0.0, 4.0);
    std::normal_distribution<double> noise (0.0, 1.0);

    const int block = 64;
    const int blocks = int (rate) * 60 / block;
    std::vector<double> buffer (block);
    double phase = 0, amplitude = 0.5, peak = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    Corvane::Testing::AllocationCounter counter;
    for (int b = 0; b < blocks; ++b)
    {
        // A knob move every block; now and then an odd value, a new input level or a reset.
        const int r = row (rng);
        const int dice = int (rng() % 1000);
        model.setParameterValue (r, dice == 0 ? std::numeric_limits<float>::quiet_NaN()
                                              : dice == 1 ? 7.0f : knob (rng));
        if (b % 2000 == 0)
            amplitude = level (rng);
        if (dice == 2)
            model.onMemoryReset();

        for (int i = 0; i < block; ++i)
        {
            phase += 2.0 * 3.14159265358979323846 * 220.0 / rate;
            buffer[size_t (i)] = amplitude * std::sin (phase) + 0.05 * noise (rng);
        }
        if (dice == 3)
            buffer[7] = nan;
        model.processMono (buffer.data(), buffer.data(), block);
        for (int i = 0; i < block; ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer[size_t (i)])) << "block " << b << " sample " << i;
            peak = std::max (peak, std::abs (buffer[size_t (i)]));
        }
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    // 5e-4 times the plate-to-plate swing of a 450 V output pair: well under 1.
    EXPECT_LT (peak, 1.0);
    EXPECT_GT (peak, 1e-3);
}
