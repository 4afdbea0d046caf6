// One-shot resampling: exact length, in-band sines kept in amplitude and phase, aliases rejected.
#include <corvane_dsp/OneShotResampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using Corvane::OneShotResampler;

namespace
{
std::vector<float> sine (double frequency, double rate, int n, double phase = 0.0)
{
    std::vector<float> x ((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = (float)std::sin (2.0 * M_PI * frequency * i / rate + phase);
    return x;
}

// Complex amplitude of a frequency over [from, to) by correlation with a Hann window (the oracle).
std::complex<double> probe (const std::vector<float>& y, double frequency, double rate, size_t from, size_t to)
{
    std::complex<double> sum = 0;
    double weight = 0;
    for (size_t n = from; n < to; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double)(n - from) / (double)(to - from));
        sum += w * (double)y[n] * std::polar (1.0, -2.0 * M_PI * frequency * (double)n / rate);
        weight += w;
    }
    return 2.0 * sum / weight * std::complex<double> (0, 1); // sin reference: amplitude, phase 0
}
} // namespace

TEST (OneShotResampler, ExactLengthAndInBandSinesKeepAmplitudeAndPhase)
{
    struct Case
    {
        double from, to, frequency;
    };
    const Case cases[] = {{48000, 44100, 1000},  {44100, 48000, 1000}, {44100, 96000, 15000},
                          {96000, 44100, 19000}, {22050, 44100, 500},  {44100, 32000, 12000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.from << " -> " << c.to << " @ " << c.frequency);
        const int n = (int)c.from;
        const auto x = sine (c.frequency, c.from, n, 0.3);
        const int m = (int)(n * (c.to / c.from)) + 1;
        std::vector<float> y ((size_t)m + 10, 123.0f);
        ASSERT_TRUE (OneShotResampler::resample (x.data(), n, y.data(), m, (float)c.from, (float)c.to));
        EXPECT_EQ (y[(size_t)m], 123.0f); // nothing written past the requested length

        const auto a = probe (y, c.frequency, c.to, (size_t)m / 4, (size_t)m * 3 / 4);
        EXPECT_NEAR (std::abs (a), 1.0, 1e-3);
        double phaseError = std::arg (a) - 0.3;
        phaseError = std::remainder (phaseError, 2.0 * M_PI);
        EXPECT_NEAR (phaseError, 0.0, 1e-3); // time-aligned: no delay
    }
}

TEST (OneShotResampler, AliasProbeIsSuppressedByMoreThan100Decibels)
{
    const int n = 48000;
    const auto x = sine (23000.0, 48000.0, n);
    const int m = 44100;
    std::vector<float> y ((size_t)m);
    ASSERT_TRUE (OneShotResampler::resample (x.data(), n, y.data(), m, 48000.0f, 44100.0f));
    // 23 kHz would fold to 44100 - 23000 = 21100 Hz; the whole middle of the output must be near silence.
    double peak = 0.0;
    for (size_t i = 2000; i < (size_t)m - 2000; ++i)
        peak = std::max (peak, (double)std::fabs (y[i]));
    EXPECT_LT (20.0 * std::log10 (peak + 1e-30), -100.0);
    EXPECT_LT (20.0 * std::log10 (std::abs (probe (y, 21100.0, 44100.0, 2000, (size_t)m - 2000)) + 1e-30), -100.0);
}

TEST (OneShotResampler, EdgeCases)
{
    std::vector<float> x (100, 0.5f), y (120, 9.0f);
    EXPECT_TRUE (OneShotResampler::resample (x.data(), 100, y.data(), 120, 44100.0f, 44100.0f)); // copy, zero tail
    EXPECT_EQ (y[99], 0.5f);
    EXPECT_EQ (y[100], 0.0f);

    EXPECT_FALSE (OneShotResampler::resample (x.data(), 100, y.data(), 120, 0.0f, 44100.0f));
    EXPECT_FALSE (OneShotResampler::resample (x.data(), 100, y.data(), 120, 44100.0f, NAN));
    for (float v : y)
        EXPECT_EQ (v, 0.0f);

    std::fill (y.begin(), y.end(), 9.0f);
    EXPECT_TRUE (OneShotResampler::resample (x.data(), 0, y.data(), 120, 48000.0f, 44100.0f));
    EXPECT_EQ (y[0], 0.0f);

    // A unit impulse keeps its position (time-aligned) and its DC gain, scaled by the rate ratio.
    std::vector<float> impulse (2048, 0.0f), out (4096);
    impulse[1000] = 1.0f;
    ASSERT_TRUE (OneShotResampler::resample (impulse.data(), 2048, out.data(), 4096, 44100.0f, 88200.0f));
    const auto peakAt = std::max_element (out.begin(), out.end()) - out.begin();
    EXPECT_EQ (peakAt, 2000);
    double sum = 0.0;
    for (float v : out)
        sum += v;
    EXPECT_NEAR (sum, 2.0, 1e-3);
}
