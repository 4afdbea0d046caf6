/*
 * Checks the linearized power amp filter through its coefficients, first against stored reference
 * values and then against itself. The Laplace coefficients are compared with a table and evaluated
 * on the imaginary axis for magnitude and phase. The zeta coefficients must then reproduce that
 * analog response at bilinear-warped frequencies, at two sample rates and over varied knob
 * settings.
 */
#include "FilterResponse.h"

#include <superreverb/SuperReverbLinearizedPowerAmpWithPresence.h>

#include <gtest/gtest.h>

#include <random>

using namespace SuperReverbTesting;
using CorvaneLib::SuperReverbLinearizedPowerAmpWithPresence;

namespace
{

constexpr double secondStageImpedance = 38461.538461538461;

Complex analog (const SuperReverbLinearizedPowerAmpWithPresence& f, double hz)
{
    return analogResponse (f.getLaplaceNumerator(), f.getLaplaceDenominator(), 4, twoPi * hz);
}

void apply (SuperReverbLinearizedPowerAmpWithPresence& f, float volume, float presence)
{
    f.setParameter (SuperReverbLinearizedPowerAmpWithPresence::volume, volume, true);
    f.setParameter (SuperReverbLinearizedPowerAmpWithPresence::presence, presence, true);
}

} // namespace

TEST (SuperReverbLinearizedPowerAmpWithPresence, CoefficientsAtTheDefaultSetting)
{
    // The coefficients span about twenty decades, so each is divided by its reference and compared
    // with 1, which also checks the sign. The numerator's constant term is zero and cannot be a
    // divisor, so it is compared exactly.
    SuperReverbLinearizedPowerAmpWithPresence f (44100.0f, secondStageImpedance);
    const double D[5] = {-1.97905e+27, -1.293894e+25, -1.808017e+21, -1.614121e+15, -1.923405e+8};
    const double N[5] = {0.0, 1.189562e+25, 2.161285e+21, 2.97718e+14, -1223134.0};
    for (int k = 0; k <= 4; ++k)
    {
        EXPECT_NEAR (f.getLaplaceDenominator()[k] / D[k], 1.0, 1e-5) << "s^" << k;
        if (k == 0)
            EXPECT_EQ (f.getLaplaceNumerator()[0], 0.0);
        else
            EXPECT_NEAR (f.getLaplaceNumerator()[k] / N[k], 1.0, 1e-5) << "s^" << k;
    }
}

TEST (SuperReverbLinearizedPowerAmpWithPresence, MagnitudeTableAndInversion)
{
    struct Row
    {
        float volume, presence;
        double dB[8];
    };
    const double hz[8] = {10, 25, 50, 100, 1000, 2000, 5000, 10000};
    const Row rows[] = {
        {0.5f, 0.5f, {-9.11, -3.53, -1.49, -0.78, 0.54, 1.17, 1.52, 1.57}},
        {0.5f, 0.0f, {-9.10, -3.50, -1.46, -0.75, -0.49, -0.49, -0.49, -0.49}},
        {0.5f, 1.0f, {-9.13, -3.60, -1.60, -0.86, 3.34, 6.38, 8.70, 9.19}},
        {0.0f, 0.5f, {-38.86, -33.27, -31.23, -30.50, -29.19, -28.55, -28.21, -28.14}},
        {1.0f, 0.5f, {7.11, 12.68, 14.72, 15.43, 16.75, 17.38, 17.72, 17.78}},
    };
    SuperReverbLinearizedPowerAmpWithPresence f (44100.0f, secondStageImpedance);
    for (const auto& row : rows)
    {
        apply (f, row.volume, row.presence);
        // The table is rounded to 0.01 dB, so the tolerance leaves little beyond rounding.
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (decibels (analog (f, hz[i])), row.dB[i], 0.011)
                << row.volume << ", " << row.presence << " at " << hz[i] << " Hz";
    }
    // The last row left volume at 1, so the middle setting is restored before the phase check.
    apply (f, 0.5f, 0.5f);
    // At -172 degrees the output is nearly inverted, yet far enough from the wrap at 180 for a
    // plain comparison.
    EXPECT_NEAR (std::arg (analog (f, 1000.0)) * 180.0 / 3.141592653589793, -172.0, 0.5);
}

TEST (SuperReverbLinearizedPowerAmpWithPresence, DigitalIsAnalogAtWarpedFrequencyAndNoDCAnywhere)
{
    // A fixed seed repeats the same knob settings on every run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    for (float rate : {44100.0f, 176400.0f})
    {
        SuperReverbLinearizedPowerAmpWithPresence f (rate, secondStageImpedance);
        for (int trial = 0; trial < 10; ++trial)
        {
            // The first trial pins the corner of zero volume and full presence, which random draws
            // would hardly hit.
            apply (f, trial == 0 ? 0.0f : knob (rng), trial == 0 ? 1.0f : knob (rng));
            EXPECT_EQ (f.getLaplaceNumerator()[0], 0.0);
            // All test frequencies must stay below half the rate, where the warping tangent
            // diverges. At 44.1 kHz, 18 kHz already maps to about 47.3 kHz analog.
            expectDigitalIsWarpedAnalog (f, 4, rate, {20.0, 400.0, 4000.0, 18000.0}, 1e-7);
        }
    }
}
