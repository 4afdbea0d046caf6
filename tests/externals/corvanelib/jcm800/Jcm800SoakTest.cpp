// A minute of guitar-like input at the oversampled rate while random automation moves every row of
// the JCM800 model: every sample finite and bounded, and nothing allocated or freed on the way.
#include <jcm800/Jcm800.h>

#include <support/AllocationCounter.h>
#include <support/GuitarSignal.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using CorvaneLib::Jcm800;

TEST (Jcm800SoakTest, AMinuteOfRandomAutomationStaysFiniteBoundedAndAllocationFree)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    constexpr float rate = 176400.0f;
    constexpr int blockSize = 64;
    const int blocks = int (60.0 * rate) / blockSize;

    const auto guitar = Corvane::Testing::guitarSignal (rate, 1.0, 0.5);
    std::vector<double> buffer (blockSize);
    std::mt19937 random (800);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> row (1, Jcm800::numRows - 1);
    std::uniform_real_distribution<double> level (0.001, 3.0);

    Jcm800 model (rate);
    double peak = 0;
    bool finite = true;
    size_t position = 0;
    double gain = 1.0;

    Corvane::Testing::AllocationCounter counter;
    for (int b = 0; b < blocks && finite; ++b)
    {
        // Most blocks move one knob; some move several, a few send values outside 0..1 or NaN.
        const int moves = unit (random) < 0.2f ? 4 : 1;
        for (int m = 0; m < moves; ++m)
        {
            const float draw = unit (random);
            float value = unit (random);
            if (draw < 0.01f)
                value = std::numeric_limits<float>::quiet_NaN();
            else if (draw < 0.03f)
                value = 4.0f * value - 1.5f;
            model.setParameterValue (row (random), value);
        }
        if (b % 4000 == 0)
            gain = level (random);
        if (b % 50000 == 49999)
            model.onMemoryReset();

        for (auto& x : buffer)
        {
            x = gain * guitar[position];
            position = (position + 1) % guitar.size();
        }
        model.processMono (buffer.data(), buffer.data(), blockSize);
        for (double y : buffer)
        {
            finite = finite && std::isfinite (y);
            peak = std::max (peak, std::abs (y));
        }
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 2.0);
    EXPECT_GT (peak, 0.05);
}

} // namespace
