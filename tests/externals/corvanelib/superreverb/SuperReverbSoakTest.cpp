// Long random automation, hostile inputs and real-time safety of the model.

#include "ModelFixture.h"

#include <support/AllocationCounter.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace SuperReverbTesting;
using CorvaneLib::SuperReverb;

TEST (SuperReverbSoak, SixtySecondsOfRandomAutomationStayFiniteBoundedAndAllocationFree)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    constexpr float rate = 176400.0f;
    constexpr int block = 256;
    auto model = makeModel (rate);
    std::mt19937 rng (1818);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_int_distribution<int> row (0, SuperReverb::numRows - 1);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<double> buffer (block);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    double peak = 0.0, phase = 0.0;
    long long nonFinite = 0;
    Corvane::Testing::AllocationCounter counter;
    const int blocks = static_cast<int> (60.0 * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        // A few knob moves a block, now and then a value outside 0..1 or NaN; the status row stays on.
        for (int moves = b % 3; moves > 0; --moves)
        {
            const int r = 1 + row (rng) % (SuperReverb::numRows - 1);
            const int pick = static_cast<int> (rng() % 64);
            model->setParameterValue (r, pick == 0 ? nan : pick == 1 ? 3.0f : pick == 2 ? -1.0f : knob (rng));
        }
        // Input: a swept sine whose level changes every second (up to 20 V peak) plus noise bursts.
        const double level = 20.0 * std::pow (knob (rng) > 0.5f ? 1.0 : 0.01, (b / 689) % 3 == 0 ? 1.0 : 0.5);
        for (int i = 0; i < block; ++i)
        {
            phase += 6.283185307179586 * (80.0 + 40.0 * (b % 100)) / rate;
            buffer[static_cast<size_t> (i)] = level * std::sin (phase) + ((b / 345) % 4 == 0 ? noise (rng) : 0.0);
        }
        model->processMono (buffer.data(), buffer.data(), block);
        for (double y : buffer)
        {
            nonFinite += std::isfinite (y) ? 0 : 1;
            peak = std::max (peak, std::abs (y));
        }
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_EQ (nonFinite, 0);
    EXPECT_LT (peak, 2.0); // 5e-4 times a few hundred volts of transformer swing, whatever the input
    const auto& stats = model->getNewtonStatistics();
    EXPECT_GT (stats.samples, 0);
    RecordProperty ("newton_mean", std::to_string (double (stats.iterations) / double (stats.samples)));
    RecordProperty ("newton_max", stats.maxIterations);
    RecordProperty ("newton_cap_hits", std::to_string (stats.capHits));
}

TEST (SuperReverbSoak, HostileInputsRateChangesAndInPlaceProcessing)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = makeModel (44100.0f);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> in = {0.1, nan, 1e300, -inf, inf, -1e12, 0.5, 0.0};
    std::vector<double> out (in.size());
    model->processMono (in.data(), out.data(), static_cast<int> (in.size()));
    for (double y : out)
        EXPECT_TRUE (std::isfinite (y));

    // Rate changes keep the operating point: silence stays silence at every rate; a zero or NaN rate
    // is refused.
    model->onMemoryReset();
    for (float r : {176400.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 88200.0f, 44100.0f})
    {
        model->sampleRate = r;
        model->onSampleRateChange (r);
        std::vector<double> silence (4410, 0.0);
        model->processMono (silence.data(), silence.data(), 4410);
        EXPECT_LT (peakOf (silence), 1e-6) << r;
    }

    // In place and out of place give the same samples.
    auto a = makeModel (44100.0f), b = makeModel (44100.0f);
    std::vector<double> x (2048), y (2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.8 * std::sin (0.05 * double (i));
    a->processMono (x.data(), y.data(), 2048);
    b->processMono (x.data(), x.data(), 2048);
    EXPECT_EQ (x, y);

    // Bypass copies the input through.
    a->setParameterValue (0, 0.0f);
    std::vector<double> z = {0.25, -0.5};
    a->processMono (z.data(), z.data(), 2);
    EXPECT_EQ (z, (std::vector<double>{0.25, -0.5}));
}
