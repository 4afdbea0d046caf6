// Matched second-order filter: reference responses against the analog prototypes' magnitudes.
#include <corvane_dsp/VicanekFilter.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Filter = Corvane::VicanekFilter<float>;

// The fields do nothing until updateCoefficients() derives the coefficients from them, so it must
// come last. The default q is 1/sqrt(2), which puts a low or high pass at -3.01 dB at its corner.
// The gain is a linear factor: 3.981072 is 12 dB, 0.2511886 is -12 dB and 4 is 12.0412 dB.
Filter design (int kind, float frequency, float q = 0.70710677f, float gain = 1.0f, float rate = 44100.0f)
{
    Filter f;
    f.sampleRate = rate;
    f.frequency = frequency;
    f.q = q;
    f.gain = gain;
    f.kind = kind;
    f.updateCoefficients();
    return f;
}

// Evaluates the transfer function on the unit circle from the coefficients alone, with the leading
// denominator coefficient taken as 1. At frequency 0 both powers of z are 1, so the result is the
// DC gain (b0 + b1 + b2) / (1 + a1 + a2).
double decibels (const Filter& f, double frequency)
{
    const double w = 2.0 * M_PI * frequency / f.sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto h = (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

// Steady-state gain measured by running a sine through the filter (checks the processing, not only the
// coefficients).
double measuredDecibels (Filter f, double frequency)
{
    const int n = 20000;
    std::vector<float> x (n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = (float)std::sin (2.0 * M_PI * frequency * i / f.sampleRate);
    f.process (x.data(), n);
    double peak = 0.0;
    // Only the second half is searched for the peak, so the start-up transient has had 10000
    // samples to die away. The input has amplitude 1, so the peak is the gain itself.
    for (int i = n / 2; i < n; ++i)
        peak = std::max (peak, (double)std::fabs (x[(size_t)i]));
    return 20.0 * std::log10 (peak);
}

// Analog Butterworth magnitudes: the oracle for the matched low and high pass.
double butterworthLowPassDb (double f, double fc)
{
    // Second order, hence the fourth power: at f = fc it gives -10 log10(2) = -3.0103 dB, an
    // octave above -10 log10(17) = -12.30 dB.
    return -10.0 * std::log10 (1.0 + std::pow (f / fc, 4.0));
}
} // namespace

TEST (VicanekFilter, ReferenceResponses)
{
    struct Case
    {
        const char* what;
        Filter filter;
        double frequency, expectedDb, tolerance;
    };
    // The 22049 Hz row lies 1 Hz below Nyquist, where a bilinear design would fall towards zero
    // but a matched one stays near the analog -3.03 dB. The two peak kinds get the same settings
    // an octave below centre and must give 4.0 and 7.5 dB, far enough apart that swapped kinds
    // fail.
    const Case cases[] = {
        {"low pass corner", design (Filter::LowPass, 1000.0f), 1000.0, -3.0103, 0.01},
        {"low pass octave above", design (Filter::LowPass, 1000.0f), 2000.0, butterworthLowPassDb (2000, 1000), 0.02},
        {"low pass one decade above", design (Filter::LowPass, 1000.0f), 10000.0, butterworthLowPassDb (1e4, 1e3), 0.2},
        {"high pass corner", design (Filter::HighPass, 10.0f), 10.0, -3.0103, 0.01},
        {"high pass octave below", design (Filter::HighPass, 10.0f), 5.0, -12.30, 0.02},
        {"low pass 22 kHz corner", design (Filter::LowPass, 22000.0f), 22000.0, -3.0103, 0.01},
        {"low pass 22 kHz near Nyquist", design (Filter::LowPass, 22000.0f), 22049.0, -3.02, 0.05},
        {"peak centre", design (Filter::Peak, 1000.0f, 1.0f, 3.981072f), 1000.0, 12.0, 0.01},
        {"peak octave below", design (Filter::Peak, 1000.0f, 1.0f, 3.981072f), 500.0, 4.0, 0.3},
        {"symmetric peak octave below", design (Filter::SymmetricPeak, 1000.0f, 1.0f, 3.981072f), 500.0, 7.5, 0.3},
        {"symmetric cut centre", design (Filter::SymmetricPeak, 1000.0f, 1.0f, 0.2511886f), 1000.0, -12.0, 0.01},
        {"band pass centre", design (Filter::BandPass, 2000.0f, 2.0f), 2000.0, 0.0, 0.01},
        {"low shelf DC", design (Filter::LowShelf, 300.0f, 5.0f, 4.0f), 0.0, 12.0412, 0.01},
        {"low shelf high", design (Filter::LowShelf, 300.0f, 5.0f, 4.0f), 18000.0, 0.0, 0.1},
        {"high shelf DC", design (Filter::HighShelf, 300.0f, 0.3f, 4.0f), 0.0, 0.0, 0.01},
        {"high shelf high", design (Filter::HighShelf, 300.0f, 0.3f, 4.0f), 18000.0, 12.0412, 0.1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (decibels (c.filter, c.frequency), c.expectedDb, c.tolerance) << c.what;

    // The processing path gives the same gain as the coefficients.
    EXPECT_NEAR (measuredDecibels (design (Filter::LowPass, 1000.0f), 2000.0), -12.30, 0.05);
    EXPECT_NEAR (measuredDecibels (design (Filter::Peak, 1000.0f, 1.0f, 3.981072f), 1000.0), 12.0, 0.05);
}

TEST (VicanekFilter, ClampsFrequencyShelvesIgnoreQAndOutputGainScales)
{
    // 0.7 of the rate is 30870 Hz; a request for 40000 Hz must end up with exactly the same
    // coefficients.
    const auto high = design (Filter::LowPass, 40000.0f), clamped = design (Filter::LowPass, 0.7f * 44100.0f);
    EXPECT_EQ (high.a1, clamped.a1);
    EXPECT_EQ (high.b0, clamped.b0);

    const auto shelfA = design (Filter::LowShelf, 300.0f, 0.5f, 4.0f),
               shelfB = design (Filter::LowShelf, 300.0f, 9.0f, 4.0f);
    EXPECT_EQ (shelfA.b0, shelfB.b0);
    EXPECT_EQ (shelfA.a1, shelfB.a1);

    auto louder = design (Filter::LowPass, 1000.0f);
    // A changed output gain needs a new updateCoefficients() call. As decibels() reads only
    // coefficients, the factor 2 must be contained in them to show up as 6.0206 dB.
    louder.outputGain = 2.0f;
    louder.updateCoefficients();
    EXPECT_NEAR (decibels (louder, 100.0) - decibels (design (Filter::LowPass, 1000.0f), 100.0), 6.0206, 1e-3);
}

TEST (VicanekFilter, MixZeroPassesInputWhileMemoryFollowsAndProcessingAllocatesNothing)
{
    auto wet = design (Filter::LowPass, 500.0f);
    // Copied before a sample has run, so both filters start with equal coefficients and memory and
    // differ only in mix.
    auto dry = wet;
    dry.mix = 0.0f;
    std::vector<float> x (256), a (256), b (256);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)std::sin (0.3 * (double)i);

    // Created after the vectors, so that their own allocations are not counted.
    Corvane::Testing::AllocationCounter counter;
    wet.process (x.data(), a.data(), 256);
    dry.process (x.data(), b.data(), 256);
    EXPECT_EQ (counter.heapOperations(), 0u);
    // Exact equality: at mix 0 the output must be the input itself, not an approximation of it.
    EXPECT_EQ (b, x);
    EXPECT_EQ (dry.y1, wet.y1); // the memory follows the filtered signal
    EXPECT_EQ (dry.x1, wet.x1);
    dry.resetMemory();
    EXPECT_EQ (dry.y1, 0.0);
}
