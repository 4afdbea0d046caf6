// Behaviour of the model that comes from its circuit rather than from any fixed curve: level-dependent
// gain, even harmonics from the single-ended input stage, distortion that grows with the channel
// volume, no DC at the output, a spectrum that follows the power tubes and their bias, and memory (the
// cathode and coupling capacitors shift the operating point after a loud passage, which no memoryless
// waveshaper can do).
#include "ModelSignals.h"

#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace CorvaneLib;
using namespace BassmanTesting;

namespace
{
double spectralDistance (const Harmonics& a, const Harmonics& b)
{
    // Largest difference of the harmonic levels relative to each one's fundamental, in dB.
    double largest = 0;
    for (int k = 2; k <= 5; ++k)
        largest = std::max (largest, std::abs (dB (a.level[k] / a.level[1]) - dB (b.level[k] / b.level[1])));
    return largest;
}
} // namespace

// The gain falls as the level rises (compression), and the even harmonics are strong at moderate drive.
TEST (BassmanCircuit, CompressesAndAddsEvenHarmonics)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    model.setParameterValue (Bassman::gainRow, 0.8f);
    const double quietGain = harmonicsOf (model, 0.01).level[1] / 0.01;
    const auto driven = harmonicsOf (model, 1.0);
    const double loudGain = driven.level[1] / 1.0;
    EXPECT_LT (dB (loudGain / quietGain), -6.0);
    EXPECT_GT (dB (driven.level[2] / driven.level[1]), -40.0);
    EXPECT_GT (driven.thd(), 0.05);
}

// Distortion grows with the channel volume at a fixed input level, in both channels.
TEST (BassmanCircuit, DistortionRisesWithGain)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    for (float mode : {0.0f, 1.0f})
    {
        model.setParameterValue (Bassman::modeRow, mode);
        double previous = 0;
        for (float gain : {0.2f, 0.5f, 0.8f, 1.0f})
        {
            model.setParameterValue (Bassman::gainRow, gain);
            run (model, std::vector<double> (static_cast<size_t> (rate * 0.05), 0.0)); // let the knob glide
            const double thd = harmonicsOf (model, 0.3).thd();
            EXPECT_GT (thd, previous * 1.05) << "mode " << mode << ", gain " << gain;
            previous = thd;
        }
    }
}

// No DC leaves the amplifier, even when it is driven hard with an asymmetric waveform.
TEST (BassmanCircuit, OutputCarriesNoDc)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    model.setParameterValue (Bassman::gainRow, 1.0f);
    auto x = sine (2.0, 441.0, static_cast<int> (rate));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] += 0.8 * std::sin (2 * pi * 882.0 * double (n) / rate); // lopsided drive
    const auto y = run (model, x);
    const size_t start = y.size() / 2, end = start + 200 * 400; // whole cycles of 441 Hz
    const double mean = std::accumulate (y.begin() + long (start), y.begin() + long (end), 0.0) / double (end - start);
    double rms = 0;
    for (size_t n = start; n < end; ++n)
        rms += y[n] * y[n];
    rms = std::sqrt (rms / double (end - start));
    EXPECT_LT (std::abs (mean), 1e-3 * rms);
}

// The power tubes and their bias shape the spectrum when the power stage does the distorting (clean
// preamp, full master volume, the power stage driven short of hard clipping).
TEST (BassmanCircuit, TubeTypeAndBiasChangeTheSpectrum)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    model.setParameterValue (Bassman::gainRow, 0.1f);
    model.setParameterValue (Bassman::volumeRow, 1.0f);
    auto measure = [&] (float type, float bias) {
        model.setParameterValue (Bassman::pentodesTypeRow, type);
        model.setParameterValue (Bassman::biasMainRow, bias);
        return harmonicsOf (model, 0.1);
    };
    const auto el34 = measure (0.0f, 0.5f);
    const auto sixL6 = measure (0.5f, 0.5f);
    const auto kt88 = measure (1.0f, 0.5f);
    const auto coldBias = measure (0.5f, 0.0f);
    EXPECT_GT (spectralDistance (el34, sixL6), 1.0);
    EXPECT_GT (spectralDistance (sixL6, kt88), 1.0);
    EXPECT_GT (spectralDistance (sixL6, coldBias), 1.0);
    const auto pushOffset = [&] {
        model.setParameterValue (Bassman::biasPushRow, 1.0f);
        return harmonicsOf (model, 0.1);
    }();
    EXPECT_GT (spectralDistance (coldBias, pushOffset), 1.0);
}

// Right after a loud burst a quiet tone comes out at a different level than the same tone in a settled
// amplifier (the capacitors still carry the burst), and the difference fades as they recover.
TEST (BassmanCircuit, LoudPassageShiftsTheOperatingPointForAWhile)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    model.setParameterValue (Bassman::gainRow, 1.0f);
    const int probeLength = 400 * 20; // 20 cycles of 441 Hz
    auto probeLevel = [&] {
        const auto y = run (model, sine (0.05, 441.0, probeLength));
        return amplitudeAt (y, 441.0, 0, y.size());
    };
    run (model, std::vector<double> (static_cast<size_t> (rate * 0.1), 0.0)); // let the knob glide
    const double settled = probeLevel();
    run (model, std::vector<double> (static_cast<size_t> (rate), 0.0));
    const double settledAgain = probeLevel();
    run (model, sine (20.0, 441.0, static_cast<int> (rate * 0.3)));
    const double afterBurst = probeLevel();
    run (model, std::vector<double> (static_cast<size_t> (rate * 3), 0.0));
    const double recovered = probeLevel();
    EXPECT_NEAR (dB (settledAgain / settled), 0.0, 0.05);
    EXPECT_GT (std::abs (dB (afterBurst / settled)), 1.0);
    EXPECT_LT (std::abs (dB (recovered / settled)), std::abs (dB (afterBurst / settled)) / 4);
}
