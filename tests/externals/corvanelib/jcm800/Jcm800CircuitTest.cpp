// Behaviour of the JCM800 model that only a circuit simulation shows and a memoryless waveshaper cannot
// produce: even harmonics without DC, distortion that follows the gain knob, compression with a memory
// of what came before, the output tubes' type and bias in the spectrum, converging per-sample solves.
#include <jcm800/Jcm800.h>

#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using CorvaneLib::Jcm800;

constexpr double twoPi = 6.283185307179586;
constexpr float rate = 176400.0f;

struct Spectrum
{
    double harmonic[6] = {}; // amplitude of harmonics 1..5
    double dc = 0;

    double relativeDb (int h) const { return 20.0 * std::log10 (harmonic[h] / harmonic[1]); }
    double thd() const
    {
        double sum = 0;
        for (int h = 2; h <= 5; ++h)
            sum += harmonic[h] * harmonic[h];
        return std::sqrt (sum) / harmonic[1];
    }
};

/** Steady-state spectrum of the model's answer to a sine (from reset; the last 0.1 s is analysed). */
Spectrum measure (Jcm800& model, double amplitude, double hz = 500.0)
{
    model.onMemoryReset();
    const int count = int (rate * 0.3), window = int (rate * 0.1);
    std::vector<double> x (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        x[size_t (i)] = amplitude * std::sin (twoPi * hz * i / rate);
    model.processMono (x.data(), x.data(), count);

    Spectrum s;
    for (int h = 1; h <= 5; ++h)
    {
        std::complex<double> sum = 0.0;
        for (int i = count - window; i < count; ++i)
            sum += x[size_t (i)] * std::polar (1.0, -twoPi * hz * h * i / rate);
        s.harmonic[h] = 2.0 * std::abs (sum) / window;
    }
    for (int i = count - window; i < count; ++i)
        s.dc += x[size_t (i)] / window;
    return s;
}

/** Lets a gain glide finish on silence. */
void settle (Jcm800& model)
{
    std::vector<double> silence (size_t (rate * 0.05), 0.0);
    for (int k = 0; k < 4; ++k)
        model.processMono (silence.data(), silence.data(), int (silence.size()));
}

TEST (Jcm800CircuitTest, ModerateDriveGivesSecondHarmonicWithoutDc)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    struct Case
    {
        float mode;
        double amplitude;
    };
    for (const auto& c : {Case{1.0f, 0.002}, Case{0.0f, 0.1}})
    {
        Jcm800 model (rate);
        model.setParameterValue (Jcm800::modeRow, c.mode);
        const auto s = measure (model, c.amplitude);
        EXPECT_GT (s.relativeDb (2), -45.0) << "mode " << c.mode;
        EXPECT_LT (s.thd(), 0.05) << "mode " << c.mode; // moderate: below 5 % distortion
        // A static curve with this much even distortion would shift the mean; the coupling
        // capacitors and the output transformer keep it at zero.
        EXPECT_LT (std::abs (s.dc), 1e-4 * s.harmonic[1]) << "mode " << c.mode;
    }
}

TEST (Jcm800CircuitTest, DistortionRisesWithTheGainKnob)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Jcm800 model (rate);
    double previous = 0;
    for (float gain : {0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
    {
        model.setParameterValue (Jcm800::gainRow, gain);
        settle (model);
        const double thd = measure (model, 0.01).thd();
        EXPECT_GT (thd, previous * 1.2) << "gain " << gain;
        previous = thd;
    }
    EXPECT_GT (previous, 0.2);
}

TEST (Jcm800CircuitTest, CompressesAtHighDriveAndRemembersALoudBurst)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Jcm800 model (rate);
    auto stepDb = [&] (double low) {
        return 20.0 * std::log10 (measure (model, 10.0 * low).harmonic[1] / measure (model, low).harmonic[1]);
    };
    EXPECT_NEAR (stepDb (1e-4), 20.0, 0.5); // small signals pass linearly
    EXPECT_LT (stepDb (0.01), 4.0);         // +20 dB of drive: a few dB more output at most

    // A quiet 1 kHz tone under a loud 110 Hz burst: right after the burst the tone comes out louder
    // than before (the stages' operating points are still moving back), then returns to it.
    auto toneAfterBurst = [&] (double burst, double delaySeconds) {
        model.onMemoryReset();
        const int burstEnd = int (rate * 0.1), start = burstEnd + int (rate * delaySeconds), window = int (rate * 0.005);
        std::vector<double> x (size_t (start + window));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (int (i) < burstEnd ? burst * std::sin (twoPi * 110.0 * double (i) / rate) : 0.0)
                   + 5e-4 * std::sin (twoPi * 1000.0 * double (i) / rate);
        model.processMono (x.data(), x.data(), int (x.size()));
        std::complex<double> sum = 0.0;
        for (int i = start; i < start + window; ++i)
            sum += x[size_t (i)] * std::polar (1.0, -twoPi * 1000.0 * i / rate);
        return std::abs (sum);
    };
    const double steady = toneAfterBurst (0.0, 0.0);
    EXPECT_GT (toneAfterBurst (1.0, 0.0), 1.05 * steady);
    EXPECT_NEAR (toneAfterBurst (1.0, 0.15), steady, 0.005 * steady);
}

TEST (Jcm800CircuitTest, OutputTubeTypeAndBiasShapeTheSpectrum)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Jcm800 model (rate);
    auto spectrumWith = [&] (int row, float value) {
        const float before = model.getParameterValue (row);
        model.setParameterValue (row, value);
        const auto s = measure (model, 0.003);
        model.setParameterValue (row, before);
        return s;
    };
    const auto el34 = spectrumWith (Jcm800::pentodesTypeRow, 0.0f);
    const auto sixL6 = spectrumWith (Jcm800::pentodesTypeRow, 0.5f);
    const auto kt88 = spectrumWith (Jcm800::pentodesTypeRow, 1.0f);
    EXPECT_GT (std::abs (el34.relativeDb (3) - sixL6.relativeDb (3)), 3.0);
    EXPECT_GT (std::abs (el34.relativeDb (3) - kt88.relativeDb (3)), 3.0);
    EXPECT_GT (std::abs (sixL6.relativeDb (3) - kt88.relativeDb (3)), 3.0);

    const auto hot = spectrumWith (Jcm800::biasMainRow, 0.5f);
    const auto cold = spectrumWith (Jcm800::biasMainRow, 0.0f);
    EXPECT_GT (hot.harmonic[1], 3.0 * cold.harmonic[1]); // a colder pair has less gain at its crossover
    EXPECT_GT (cold.thd(), 1.5 * hot.thd());

    // Unbalancing the pair lets even harmonics through the output transformer.
    model.setParameterValue (Jcm800::biasMainRow, 0.27f);
    const auto balanced = spectrumWith (Jcm800::biasPushRow, 0.5f);
    const auto unbalanced = spectrumWith (Jcm800::biasPushRow, 0.8f);
    EXPECT_GT (unbalanced.relativeDb (2), balanced.relativeDb (2) + 6.0);
}

TEST (Jcm800CircuitTest, FirstTriodeSolvesConvergeEverySample)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    for (double amplitude : {1e-3, 0.1, 2.0})
    {
        Jcm800 model (rate);
        model.clearNewtonStatistics();
        measure (model, amplitude, 300.0);
        const auto& stats = model.getNewtonStatistics();
        EXPECT_EQ (stats.samples, int (rate * 0.3));
        EXPECT_GE (stats.mean(), 1.0) << amplitude;
        EXPECT_GE (stats.maxIterations, 2) << amplitude; // a real correction step, then the tolerance test
        EXPECT_LT (stats.maxIterations, CorvaneLib::HDFullyBypassedCathodeTriodeStage::newtonSteps) << amplitude;
        EXPECT_EQ (stats.capHits, 0) << amplitude;
    }
}

} // namespace
