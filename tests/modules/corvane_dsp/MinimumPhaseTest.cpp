// Minimum-phase conversion and compensation, checked against the spectra of the results.
#include <corvane_dsp/ImpulseResponseFunctions.h>
#include <corvane_dsp/OouraFFTProcessor.h>
#include <corvane_dsp/SpectrumFunctions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
// Magnitudes of bins 0 .. n/2 by a direct DFT (independent of the FFT under test).
std::vector<double> magnitudes (const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> m (n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> s = 0;
        for (size_t j = 0; j < n; ++j)
            s += (double)x[j] * std::polar (1.0, -2.0 * M_PI * (double)((j * k) % n) / (double)n);
        m[k] = std::abs (s);
    }
    return m;
}

std::vector<float> decayingNoise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> d;
    std::vector<float> x (n, 0.0f);
    for (size_t i = 0; i < n / 2; ++i)
        x[i] = d (rng) * std::exp (-(float)i / 40.0f);
    return x;
}
} // namespace

TEST (MinimumPhase, CompensatingAResponseToItselfGivesUnitMagnitudeExceptDc)
{
    const int n = 256;
    const auto x = decayingNoise (n, 1);
    std::vector<float> out (n);
    Corvane::ImpulseResponseFunctions::compensateToMinimumPhase (out.data(), x.data(), x.data(), n);
    const auto m = magnitudes (out);
    EXPECT_NEAR (m[0], 0.0, 1e-5);
    for (int k = 1; k <= n / 2; ++k)
        EXPECT_NEAR (m[(size_t)k], 1.0, 1e-4) << k;
    // Minimum phase of a flat magnitude: nearly the unit impulse without its DC part (the DC bin of the
    // log spectrum is the halved mean magnitude, which leaves a small decaying residue).
    EXPECT_NEAR (out[0], 1.0f, 0.01f);
    for (int j = 1; j < n; ++j)
        EXPECT_LT (std::fabs (out[(size_t)j]), 0.01f) << j;
}

TEST (MinimumPhase, CompensationMatchesTheMagnitudeRatioWithEnergyUpFront)
{
    const int n = 512;
    const auto reference = decayingNoise (n, 2);
    // Target: the reference circularly convolved with a short minimum-phase filter (a first-order low
    // pass truncated at 64 taps), so the magnitude ratio is exactly the filter's.
    std::vector<float> h (64), target (n, 0.0f);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = 0.2f * std::pow (0.8f, (float)i);
    for (size_t i = 0; i < (size_t)n; ++i)
        for (size_t k = 0; k < h.size(); ++k)
            target[i] += h[k] * reference[(i + (size_t)n - k) % (size_t)n];

    std::vector<float> out (n);
    Corvane::ImpulseResponseFunctions::compensateToMinimumPhase (out.data(), reference.data(), target.data(), n);
    const auto got = magnitudes (out), mr = magnitudes (reference), mt = magnitudes (target);
    for (int k = 1; k <= n / 2; ++k)
        EXPECT_NEAR (got[(size_t)k], mt[(size_t)k] / mr[(size_t)k], 1e-3 * (1.0 + mt[(size_t)k] / mr[(size_t)k])) << k;

    double total = 0.0, front = 0.0;
    for (int j = 0; j < n; ++j)
    {
        total += (double)out[(size_t)j] * out[(size_t)j];
        if (j < n / 8)
            front += (double)out[(size_t)j] * out[(size_t)j];
    }
    EXPECT_GT (front / total, 0.9); // the rest is the removed DC spread over the block
}

TEST (MinimumPhase, ZeroReferenceMagnitudeNeverGivesANonFiniteFilter)
{
    const int n = 64;
    std::vector<float> reference (n, 0.0f), target (n, 0.0f), out (n);
    reference[0] = reference[1] = 1.0f; // 1 + z^-1: exactly zero at Nyquist
    target[0] = 1.0f;
    Corvane::ImpulseResponseFunctions::compensateToMinimumPhase (out.data(), reference.data(), target.data(), n);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));

    std::vector<float> silent (n, 0.0f);
    Corvane::ImpulseResponseFunctions::compensateToMinimumPhase (out.data(), silent.data(), target.data(), n);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
    Corvane::ImpulseResponseFunctions::compensateToMinimumPhase (out.data(), reference.data(), silent.data(), n);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
}

TEST (MinimumPhase, ConversionZeroesDcAndTakesSubFloorPhasesFromTheFloor)
{
    const int n = 128;
    std::vector<float> a (n + 2, 0.0f);
    for (int k = 0; k <= n / 2; ++k)
        a[(size_t)(2 * k)] = 1.0f / (1.0f + 0.05f * (float)k);
    a[0] = 7.0f;
    auto b = a;
    a[40] = 1e-5f; // both far below the 60 dB floor
    b[40] = 1e-7f;

    std::vector<float> outA (n + 2), outB (n + 2);
    Corvane::SpectrumFunctions::convertToMinimumPhase (outA.data(), a.data(), n, 60.0f);
    Corvane::SpectrumFunctions::convertToMinimumPhase (outB.data(), b.data(), n, 60.0f);
    EXPECT_EQ (outA[0], 0.0f);
    EXPECT_EQ (outA[1], 0.0f);
    for (int k = 1; k <= n / 2; ++k)
    {
        const float phaseA = std::atan2 (outA[(size_t)(2 * k + 1)], outA[(size_t)(2 * k)]);
        const float phaseB = std::atan2 (outB[(size_t)(2 * k + 1)], outB[(size_t)(2 * k)]);
        EXPECT_NEAR (phaseA, phaseB, 1e-4f) << k;
        EXPECT_NEAR (std::hypot (outA[(size_t)(2 * k)], outA[(size_t)(2 * k + 1)]), a[(size_t)(2 * k)], 1e-4f);
    }

    // In place and all-zero input.
    auto inPlace = a;
    Corvane::SpectrumFunctions::convertToMinimumPhase (inPlace.data(), inPlace.data(), n, 60.0f);
    for (int i = 0; i < n + 2; ++i)
        EXPECT_NEAR (inPlace[(size_t)i], outA[(size_t)i], 1e-6f);
    std::vector<float> zeros (n + 2, 0.0f), out (n + 2, 1.0f);
    Corvane::SpectrumFunctions::convertToMinimumPhase (out.data(), zeros.data(), n, 60.0f);
    for (float v : out)
        EXPECT_EQ (v, 0.0f);
}
