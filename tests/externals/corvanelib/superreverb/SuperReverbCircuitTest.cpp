// Behaviour of the model as a circuit: what a static waveshaper with filters cannot do.

#include "ModelFixture.h"

#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

using namespace SuperReverbTesting;

namespace
{
constexpr float rate = 176400.0f;
constexpr double hz = 441.0;               // 400 samples a period
// 40000 samples at 400 a period is exactly 100 periods, which harmonic() needs for an exact
// projection. A change to rate or hz must keep this a whole number, or the fundamental leaks into
// the harmonics.
constexpr int settle = 88200, keep = 40000; // 0.5 s to settle, 100 whole periods analysed
} // namespace

// Each gain is the output fundamental divided by the input peak, so a linear circuit would give a
// ratio of 1 between the 0.01 V and 2 V runs.
TEST (SuperReverbCircuit, CompressesLargeInputs)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = makeModel (rate);
    model->setParameterValue (8, 0.8f);
    const double small = harmonic (runSine (*model, hz, 0.01, rate, settle, keep), hz, 1, rate) / 0.01;
    // The same model serves both runs, so its state is reset to keep the first from affecting the
    // second.
    model->onMemoryReset();
    const double large = harmonic (runSine (*model, hz, 2.0, rate, settle, keep), hz, 1, rate) / 2.0;
    EXPECT_GT (small / large, 4.0); // gain falls by more than 12 dB
}

// Each Gain step must raise THD by at least a fifth over the step before. The first only has to
// exceed zero, because previous starts at 0.
TEST (SuperReverbCircuit, SingleEndedPreampMakesEvenHarmonicsAndThdRisesWithGain)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    double previous = 0.0;
    for (float gain : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
    {
        auto model = makeModel (rate);
        model->setParameterValue (2, gain);
        const auto y = runSine (*model, hz, 0.3, rate, settle, keep);
        const double distortion = thd (y, hz, rate);
        EXPECT_GT (distortion, previous * 1.2) << "Gain " << gain;
        previous = distortion;
        // Exact comparison works here because gain is a copy of the same float literal.
        if (gain == 0.6f)
        {
            // A symmetric curve makes no second harmonic; the triodes' asymmetric one does.
            EXPECT_GT (harmonic (y, hz, 2, rate) / harmonic (y, hz, 1, rate), 1e-3);
        }
    }
    // After the loop previous holds the THD at Gain 1.0, which must exceed 5 %.
    EXPECT_GT (previous, 0.05);
}

TEST (SuperReverbCircuit, OutputCarriesNoDC)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = makeModel (rate);
    model->setParameterValue (2, 1.0f);
    // Settles for 3 s instead of 0.5 s, so slow bias shifts can die away. Over whole periods the
    // sine and its harmonics average to zero, leaving only DC in the mean.
    const auto y = runSine (*model, hz, 1.0, rate, 3 * static_cast<int> (rate), keep);
    EXPECT_LT (std::abs (mean (y)), 1e-3 * harmonic (y, hz, 1, rate));
}

TEST (SuperReverbCircuit, TubeTypeAndBiasChangeTheSpectrum)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    // Power-stage distortion: full Volume, moderate drive.
    auto spectrum = [] (float type, float biasMain, float biasPush) {
        auto model = makeModel (rate);
        model->setParameterValue (8, 1.0f);
        model->setParameterValue (12, type);
        model->setParameterValue (9, biasMain);
        model->setParameterValue (10, biasPush);
        model->onMemoryReset();
        const auto y = runSine (*model, hz, 0.2, rate, settle, keep);
        std::vector<double> h;
        // The tiny offset keeps the logarithm finite if a harmonic is exactly zero.
        for (int k = 1; k <= 5; ++k)
            h.push_back (20.0 * std::log10 (harmonic (y, hz, k, rate) + 1e-300));
        return h;
    };
    // Largest change in dB of harmonics 2 to 5, each taken relative to its own fundamental. A
    // plain level change cancels: if every harmonic rises by 6 dB, the result is 0.
    auto differs = [] (const std::vector<double>& a, const std::vector<double>& b) {
        double largest = 0.0;
        for (size_t k = 1; k < a.size(); ++k) // harmonics relative to their fundamentals
            largest = std::max (largest, std::abs ((a[k] - a[0]) - (b[k] - b[0])));
        return largest;
    };
    const auto el34 = spectrum (0.0f, 0.5f, 0.5f);
    const auto sixL6 = spectrum (0.5f, 0.5f, 0.5f);
    const auto kt88 = spectrum (1.0f, 0.5f, 0.5f);
    EXPECT_GT (differs (el34, sixL6), 1.0);
    EXPECT_GT (differs (sixL6, kt88), 1.0);
    EXPECT_GT (differs (sixL6, spectrum (0.5f, 0.0f, 0.5f)), 1.0); // colder bias
    EXPECT_GT (differs (sixL6, spectrum (0.5f, 0.5f, 1.0f)), 1.0); // push side 10 V hotter: imbalance
}
