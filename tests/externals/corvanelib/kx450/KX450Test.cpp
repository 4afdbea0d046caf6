#include <kx450/KX450.h>
#include <kx450/KX450DiodeModels.h>

#include <framework/ZTransform.h>

#include <support/AllocationCounter.h>
#include <support/GuitarSignal.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

using CorvaneLib::KX450;
using CorvaneLib::KX450ToneLevelCircuit;

namespace
{
constexpr float oversampledRate = 176400.0f;

enum Row { status = 0, drive = 1, tone = 2, level = 3, symmetry = 4, gainLegCapacitor = 5 };

std::vector<double> sine (double frequency, double amplitude, int length, double rate = oversampledRate)
{
    std::vector<double> x (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
        x[static_cast<size_t> (n)] = amplitude * std::sin (2.0 * M_PI * frequency * n / rate);
    return x;
}

std::vector<double> run (KX450& model, std::vector<double> x)
{
    model.processMono (x.data(), x.data(), static_cast<int> (x.size()));
    return x;
}

/** Amplitude of the component at `frequency` over the last `length` samples (a whole number of periods). */
double amplitudeAt (const std::vector<double>& y, double frequency, int length, double rate = oversampledRate)
{
    std::complex<double> sum = 0;
    const size_t start = y.size() - static_cast<size_t> (length);
    for (int n = 0; n < length; ++n)
        sum += y[start + static_cast<size_t> (n)] * std::polar (1.0, -2.0 * M_PI * frequency * n / rate);
    return 2.0 * std::abs (sum) / length;
}

/** The model after its tone and level glides have settled on the given settings. */
std::unique_ptr<KX450> settledModel (float driveValue, float toneValue, float levelValue, float symmetryValue = 0.0f,
                                     float capacitorValue = 0.0f)
{
    auto model = std::make_unique<KX450> (oversampledRate);
    model->setParameterValue (drive, driveValue);
    model->setParameterValue (tone, toneValue);
    model->setParameterValue (level, levelValue);
    model->setParameterValue (symmetry, symmetryValue);
    model->setParameterValue (gainLegCapacitor, capacitorValue);
    run (*model, std::vector<double> (static_cast<size_t> (oversampledRate) / 4, 0.0));
    return model;
}
} // namespace

TEST (KX450, IdleOperatingPointIsTheBufferCircuitsOwn)
{
    // Independent solve of the emitter follower at rest: base at the 4.5 V bias, emitter current through
    // 10 kΩ to ground, found by bisection on Is (exp((4.5 - Ve)/VT) - 1) = Ve / 10 kΩ.
    double lo = 3.0, hi = 4.5;
    for (int i = 0; i < 200; ++i)
    {
        const double ve = 0.5 * (lo + hi);
        const double f = KX450::transistorSaturationCurrent * (std::exp ((4.5 - ve) * KX450::inverseThermalVoltage) - 1.0)
                         - ve / 10000.0;
        (f > 0 ? lo : hi) = ve;
    }
    EXPECT_NEAR (lo, 3.8607485, 1e-6);

    Corvane::Testing::ScopedFlushDenormals ftz;
    KX450 model (oversampledRate);
    double x = 0.0;
    model.processMono (&x, &x, 1);
    EXPECT_NEAR (model.getInputEmitterVoltage(), lo, 1e-7);
}

TEST (KX450, ConstructionStateAndRowMappings)
{
    KX450 model (44100.0f);
    // The rows read 0.5 but the circuit starts at drive 0, symmetric clipping and 47 nF.
    EXPECT_EQ (model.getNumParameters(), 6);
    EXPECT_FLOAT_EQ (model.getParameterValue (drive), 0.5f);
    EXPECT_DOUBLE_EQ (model.getFeedbackResistance(), 51000.0);
    EXPECT_TRUE (model.isClippingSymmetric());
    EXPECT_DOUBLE_EQ (model.getGainLegCapacitance(), 4.7e-8);

    struct { float value; double ohms; } drives[] = { {0.0f, 51000.0}, {0.5f, 204846.15}, {1.0f, 1051000.0} };
    for (auto d : drives)
    {
        model.setParameterValue (drive, d.value);
        EXPECT_NEAR (model.getFeedbackResistance(), d.ohms, 0.01 * d.ohms / 1e4) << d.value;
    }
    model.setParameterValue (drive, NAN); // a non-finite knob leaves the circuit as it was
    EXPECT_NEAR (model.getFeedbackResistance(), 1051000.0, 1e-6);

    model.setParameterValue (symmetry, 0.5f);
    EXPECT_FALSE (model.isClippingSymmetric());
    model.setParameterValue (symmetry, 0.49f);
    EXPECT_TRUE (model.isClippingSymmetric());
    model.setParameterValue (gainLegCapacitor, 0.5f);
    EXPECT_DOUBLE_EQ (model.getGainLegCapacitance(), 9.4e-8);
    model.setParameterValue (gainLegCapacitor, NAN);
    EXPECT_DOUBLE_EQ (model.getGainLegCapacitance(), 4.7e-8);
}

TEST (KX450, ToneAndLevelNetworkAtMidSettings)
{
    double a[5], b[5];
    KX450ToneLevelCircuit::computeAnalogCoefficients (0.5, 0.5, a, b);
    const double expectedA[] = {2.2e8, 34638648, 1226759.618, 1712.6494176, 0.27033336};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (a[k], expectedA[k], 1e-9 * std::abs (expectedA[k])) << k;
    EXPECT_DOUBLE_EQ (b[0], 0.0);
    EXPECT_DOUBLE_EQ (b[1], 0.0);
    EXPECT_NEAR (b[2], 510000.0, 1e-6);
    EXPECT_NEAR (b[3], 641.784, 1e-9);
    EXPECT_DOUBLE_EQ (b[4], 0.0);

    struct { double hz, magnitude, tolerance; } points[] = { {100, 0.43, 0.01}, {1000, 0.28, 0.01}, {10000, 0.038, 0.002} };
    for (auto p : points)
    {
        const std::complex<double> s (0, 2 * M_PI * p.hz);
        std::complex<double> num = 0, den = 0, sk = 1;
        for (int k = 0; k < 5; ++k, sk *= s)
        {
            num += b[k] * sk;
            den += a[k] * sk;
        }
        EXPECT_NEAR (std::abs (num / den), p.magnitude, p.tolerance) << p.hz;
    }

    // The filter the model runs: knob 0.5 reaches the same analog set, and the digital response equals
    // the analog one at the bilinear transform's warped frequency.
    KX450ToneLevelCircuit circuit (176400.0f);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (circuit.getLaplaceDenominator()[k], expectedA[k], 1e-9 * expectedA[k]);
    const double fs = 176400.0, f = 3000.0;
    const double warped = 2.0 * fs * std::tan (M_PI * f / fs);
    std::complex<double> num = 0, den = 0, sk = 1, zk = 1;
    const std::complex<double> sw (0, warped), zinv = std::polar (1.0, -2 * M_PI * f / fs);
    std::complex<double> dnum = 0, dden = 0;
    for (int k = 0; k < 5; ++k, sk *= sw, zk *= zinv)
    {
        num += circuit.getLaplaceNumerator()[k] * sk;
        den += circuit.getLaplaceDenominator()[k] * sk;
        dnum += circuit.getZetaNumerator()[k] * zk;
        dden += circuit.getZetaDenominator()[k] * zk;
    }
    EXPECT_NEAR (std::abs (dnum / dden), std::abs (num / den), 1e-9);
}

// The closed-form transform the tone network uses (also while a knob glides) against the general
// expansion of the bilinear transform, over the pots' whole travel and the rates the model runs at:
// every coefficient agrees within rounding of the polynomial's largest one.
TEST (KX450, ToneNetworkClosedFormTransformMatchesTheGeneralExpansion)
{
    // Each coefficient within 1e-13 of the polynomial's largest coefficient.
    auto expectClose = [] (const double* got, const double* expected, const std::string& what) {
        double scale = 0;
        for (int k = 0; k < 5; ++k)
            scale = std::max (scale, std::abs (expected[k]));
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (got[k], expected[k], 1e-13 * scale) << what << ", z^-" << k;
    };

    const float rates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f};
    const double wipers[] = {0.005, 0.02, 0.1, 0.25, 0.5, 0.75, 0.9, 0.98, 0.995};
    for (float rate : rates)
        for (double t : wipers)
            for (double s : wipers)
            {
                double a[5], b[5], expectedA[5], expectedB[5], gotA[5], gotB[5];
                KX450ToneLevelCircuit::computeAnalogCoefficients (t, s, a, b);
                CorvaneLib::BilinearTransform::transform (rate, a, b, expectedA, expectedB, 4);
                KX450ToneLevelCircuit::bilinearTransformFourthOrder (rate, a, b, gotA, gotB);
                const auto what = std::to_string (rate) + " Hz, t " + std::to_string (t) + ", s " + std::to_string (s);
                expectClose (gotA, expectedA, "denominator at " + what);
                expectClose (gotB, expectedB, "numerator at " + what);
            }

    // The circuit itself after a knob change and a rate change.
    KX450ToneLevelCircuit circuit (176400.0f);
    circuit.setParameter (0, 0.3f, true);
    circuit.setSampleRate (96000.0f);
    double expectedA[5], expectedB[5];
    CorvaneLib::BilinearTransform::transform (96000.0f, circuit.getLaplaceDenominator(), circuit.getLaplaceNumerator(),
                                              expectedA, expectedB, 4);
    expectClose (circuit.getZetaDenominator(), expectedA, "circuit denominator");
    expectClose (circuit.getZetaNumerator(), expectedB, "circuit numerator");
}

TEST (KX450, ToneTaperAndLimits)
{
    struct { float p, t; } cases[] = { {0.0f, 0.005f}, {0.5f, 0.5f}, {1.0f, 0.995f}, {0.25f, 0.5f * 0.5f / 3.5f},
                                       {0.75f, 0.5f * (1.0f + 3.0f / 3.5f)}, {NAN, 0.995f} };
    for (auto c : cases)
        EXPECT_FLOAT_EQ (KX450ToneLevelCircuit::toneTaper (c.p), c.t) << c.p;
}

TEST (KX450, SilenceStaysWithinMicrovoltsFromTheFirstSample)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    for (float rate : {44100.0f, 176400.0f})
    {
        KX450 model (rate);
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto y = run (model, std::vector<double> (static_cast<size_t> (rate), 0.0));
            double largest = 0;
            for (double v : y)
                largest = std::max (largest, std::abs (v));
            EXPECT_LT (largest, 5e-6) << rate << " pass " << pass;
            model.onMemoryReset();
        }
    }
}

TEST (KX450, ClippingSymmetryDecidesTheEvenHarmonics)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    const double f0 = 441.0; // 400 samples a period at 176.4 kHz
    const int periods = 40 * 400;
    auto harmonics = [&] (float symmetryValue) {
        auto model = settledModel (0.6f, 0.5f, 0.5f, symmetryValue);
        const auto y = run (*model, sine (f0, 0.2, 8 * 17640));
        return std::vector<double>{amplitudeAt (y, f0, periods), amplitudeAt (y, 2 * f0, periods),
                                   amplitudeAt (y, 3 * f0, periods)};
    };
    const auto sym = harmonics (0.0f);
    const auto asym = harmonics (1.0f);
    // Symmetric diodes: odd harmonics only; the one-against-two pair bends the halves differently.
    EXPECT_GT (sym[2], 0.02 * sym[0]);
    EXPECT_LT (sym[1], 0.002 * sym[0]);
    EXPECT_GT (asym[1], 0.02 * asym[0]);
    EXPECT_GT (asym[1], 20.0 * sym[1]);
}

TEST (KX450, KnobsShapeTheSound)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    const int length = 17640; // 0.1 s: whole periods of every test tone below
    auto levelAt = [&] (KX450& model, double hz, double amplitude) {
        const auto y = run (model, sine (hz, amplitude, 6 * length));
        return amplitudeAt (y, hz, length);
    };

    // The larger gain-leg capacitor lowers the corner of the gain leg: more low end at small signals.
    {
        auto small = settledModel (0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
        auto large = settledModel (0.5f, 0.5f, 0.5f, 0.0f, 1.0f);
        const double a47 = levelAt (*small, 50.0, 0.002), a94 = levelAt (*large, 50.0, 0.002);
        const double h47 = levelAt (*small, 2000.0, 0.002), h94 = levelAt (*large, 2000.0, 0.002);
        EXPECT_GT (a94 / a47, 1.3);
        EXPECT_NEAR (h94 / h47, 1.0, 0.05);
    }

    // Level scales the network's numerator (and loads its divider a little): at small signals the output
    // follows the network's own magnitude ratio for the two wiper positions the glides end on.
    {
        auto quarter = settledModel (0.0f, 0.5f, 0.25f);
        auto full = settledModel (0.0f, 0.5f, 1.0f);
        const double ratio = levelAt (*full, 700.0, 0.001) / levelAt (*quarter, 700.0, 0.001);
        auto networkMagnitude = [] (const KX450& model) {
            double a[5], b[5];
            const auto& circuit = model.getToneLevelCircuit();
            KX450ToneLevelCircuit::computeAnalogCoefficients (KX450ToneLevelCircuit::toneTaper (circuit.getParameter (0)),
                                                              std::clamp (circuit.getParameter (1), 0.005f, 0.995f), a, b);
            const std::complex<double> s (0, 2 * M_PI * 700.0);
            std::complex<double> num = 0, den = 0, sk = 1;
            for (int k = 0; k < 5; ++k, sk *= s)
            {
                num += b[k] * sk;
                den += a[k] * sk;
            }
            return std::abs (num / den);
        };
        EXPECT_NEAR (ratio, networkMagnitude (*full) / networkMagnitude (*quarter), 0.003 * ratio);
        EXPECT_GT (ratio, 3.5);
    }

    // Tone moves the spectral balance of a driven note towards the highs: the energy from the fifth
    // harmonic up, against the fundamental's.
    {
        auto brightness = [&] (float toneValue) {
            auto model = settledModel (0.8f, toneValue, 0.5f);
            const auto y = run (*model, sine (441.0, 0.3, 6 * length));
            double highs = 0;
            for (int h = 5; h <= 30; ++h)
                highs += std::pow (amplitudeAt (y, 441.0 * h, 16000), 2.0); // 40 whole periods
            return highs / std::pow (amplitudeAt (y, 441.0, 16000), 2.0);
        };
        EXPECT_GT (brightness (0.9f), 2.0 * brightness (0.1f));
    }
}

TEST (KX450, DriveCompressesAndBypassPassesThrough)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    const int length = 17640;
    // Output level against input level flattens out: the diodes limit the swing.
    auto model = settledModel (1.0f, 0.5f, 1.0f);
    const double low = amplitudeAt (run (*model, sine (441.0, 0.01, 4 * length)), 441.0, 16000);
    const double high = amplitudeAt (run (*model, sine (441.0, 1.0, 4 * length)), 441.0, 16000);
    EXPECT_LT (high / low, 10.0); // 40 dB more in, far less than 40 dB more out

    model->setParameterValue (status, 0.2f);
    auto x = sine (441.0, 0.3, 1000);
    const auto y = run (*model, x);
    EXPECT_EQ (x, y);
}

TEST (KX450, NonFiniteInputNeverLivesOn)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = settledModel (0.5f, 0.5f, 0.5f);
    std::vector<double> x = sine (441.0, 0.2, 4000);
    x[100] = NAN;
    x[200] = INFINITY;
    const auto y = run (*model, x);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_TRUE (std::isfinite (y[i])) << i;
    const auto after = run (*model, sine (441.0, 0.2, 17640 * 4));
    EXPECT_GT (amplitudeAt (after, 441.0, 16000), 0.05);

    // An absurd input voltage saturates the circuit but never turns its state non-finite.
    std::vector<double> huge (2000, 0.0);
    huge[10] = 1e300;
    huge[11] = -1e300;
    for (double v : run (*model, huge))
        ASSERT_TRUE (std::isfinite (v));
}

// The buffers' solves start from the junction voltage extrapolated from the last two samples and the
// clipper's from its output extrapolated through the last three: on playing input most buffer solves take
// one Newton step and the clipper's well under two, and the buffers' solves on hard steps (a full-scale
// square) still converge well inside the step limit.
TEST (KX450, SolvesStartNearTheRoot)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    struct Case
    {
        float drive;
        double peak;
    };
    for (const auto& c : {Case {0.0f, 0.25}, Case {1.0f, 0.25}, Case {0.5f, 1.0}})
    {
        CorvaneLib::KX450 model (176400.0f);
        model.setParameterValue (1, c.drive);
        double inputSteps = 0, clipperSteps = 0, outputSteps = 0;
        const auto signal = Corvane::Testing::guitarSignal (176400.0, c.peak);
        for (double x : signal)
        {
            model.processMono (&x, &x, 1);
            inputSteps += model.getLastSolveCounts().inputBuffer;
            clipperSteps += model.getLastSolveCounts().clipper;
            outputSteps += model.getLastSolveCounts().outputBuffer;
        }
        const auto n = static_cast<double> (signal.size());
        EXPECT_LT (inputSteps / n, 1.25) << c.drive << " " << c.peak;
        EXPECT_LT (clipperSteps / n, 1.85) << c.drive << " " << c.peak;
        EXPECT_LT (outputSteps / n, 1.25) << c.drive << " " << c.peak;
    }

    CorvaneLib::KX450 model (176400.0f);
    for (int i = 0; i < 4000; ++i)
    {
        double x = (i / 500) % 2 == 0 ? 9.0 : -9.0;
        model.processMono (&x, &x, 1);
        ASSERT_TRUE (std::isfinite (x));
        ASSERT_LT (model.getLastSolveCounts().inputBuffer, 30) << i;
        ASSERT_LT (model.getLastSolveCounts().outputBuffer, 30) << i;
    }
}

TEST (KX450, RandomAutomationSoakIsFiniteBoundedAndAllocationFree)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    KX450 model (oversampledRate);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::normal_distribution<double> noise (0.0, 0.6);
    // What the model sees inside the oversampler: noise band-limited below the host's Nyquist frequency.
    const double pole = std::exp (-2.0 * M_PI * 10000.0 / oversampledRate);
    double lowPass1 = 0, lowPass2 = 0;
    std::vector<double> block (256);
    const int blocks = static_cast<int> (60.0 * oversampledRate / 256.0);
    double largest = 0;
    bool finite = true;
    Corvane::Testing::AllocationCounter counter;
    for (int b = 0; b < blocks; ++b)
    {
        if (b % 50 == 0)
            model.setParameterValue (1 + static_cast<int> (random() % 5), knob (random));
        for (auto& v : block)
        {
            lowPass1 = pole * lowPass1 + (1 - pole) * noise (random) * (b % 700 < 20 ? 20.0 : 1.0);
            lowPass2 = pole * lowPass2 + (1 - pole) * lowPass1;
            v = lowPass2;
        }
        model.processMono (block.data(), block.data(), 256);
        for (double v : block)
        {
            finite = finite && std::isfinite (v);
            largest = std::max (largest, std::abs (v));
        }
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_TRUE (finite);
    EXPECT_LT (largest, 10.0); // the output buffer runs from a 9 V supply
}
