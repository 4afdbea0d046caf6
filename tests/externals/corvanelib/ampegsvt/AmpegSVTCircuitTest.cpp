#include "NetworkSchematics.h"

#include <ampegsvt/AmpegSVT.h>
#include <support/AllocationCounter.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

// Behaviour of the whole amplifier that only a circuit model shows (filters that move with the controls,
// a bias-dependent, asymmetric power stage), measured with sines through the model.

using namespace AmpegSVTTests;
using CorvaneLib::AmpegSVT;

namespace
{
constexpr float rate = 44100.0f;

/** Output bound: the plates cannot swing beyond their 463 V supply; the output transformer's blocker, × 4,
    the trims, the bells and × 0.001 scale that to a few units. */
constexpr double outputBound = 20.0;

/** Runs a sine through the model for `settle` seconds, then returns the output over `seconds`. */
std::vector<double> sineResponse (AmpegSVT& model, double hz, double amplitude, double seconds = 0.3, double settle = 0.4)
{
    const int settleSamples = int (settle * rate);
    const int n = int (seconds * rate);
    std::vector<double> block (size_t (settleSamples + n));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = amplitude * std::sin (2.0 * pi * hz * double (i) / rate);
    for (size_t start = 0; start < block.size(); start += 256)
        model.processMono (block.data() + start, block.data() + start, int (std::min<size_t> (256, block.size() - start)));
    return std::vector<double> (block.begin() + settleSamples, block.end());
}

/** Amplitude of the component at hz (correlation over whole periods). */
double amplitudeAt (const std::vector<double>& y, double hz)
{
    const int periods = int (double (y.size()) * hz / rate);
    const int n = int (std::floor (periods * rate / hz));
    Complex sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += y[size_t (i)] * std::polar (1.0, -2.0 * pi * hz * i / rate);
    return 2.0 * std::abs (sum) / n;
}

/** Small-signal gain of the model at hz (dB) for a fresh model with some controls set. */
double gainDb (std::initializer_list<std::pair<int, float>> controls, double hz, double amplitude = 0.002)
{
    AmpegSVT model (rate);
    for (auto [row, value] : controls)
        model.setParameterValue (row, value);
    const auto y = sineResponse (model, hz, amplitude);
    return 20.0 * std::log10 (amplitudeAt (y, hz) / amplitude);
}

double thd (const std::vector<double>& y, double hz, double* secondHarmonicRatio = nullptr)
{
    const double fundamental = amplitudeAt (y, hz);
    double harmonics = 0;
    for (int k = 2; k <= 9; ++k)
        harmonics += std::pow (amplitudeAt (y, k * hz), 2);
    if (secondHarmonicRatio != nullptr)
        *secondHarmonicRatio = amplitudeAt (y, 2 * hz) / fundamental;
    return std::sqrt (harmonics) / fundamental;
}
} // namespace

TEST (AmpegSVTCircuit, SilenceInGivesSilenceOut)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    for (float type : {0.0f, 0.5f, 1.0f})
    {
        AmpegSVT model (rate);
        model.setParameterValue (AmpegSVT::pentodesType, type);
        std::vector<double> block (44100, 0.0);
        model.processMono (block.data(), block.data(), int (block.size()));
        for (double y : block)
            ASSERT_LT (std::abs (y), 1e-12) << type;
    }
}

TEST (AmpegSVTCircuit, ControlsShapeTheResponseLikeTheCircuit)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    // Bass 0 → 1 lifts 20 Hz by about 30 dB.
    const double bassLift = gainDb ({{AmpegSVT::bass, 1.0f}}, 20.0) - gainDb ({{AmpegSVT::bass, 0.0f}}, 20.0);
    EXPECT_NEAR (bassLift, 30.0, 3.0);

    // Mids at 1: the peak follows the mid-range switch (269, 820, 2830 Hz).
    const double centres[3] = {269.0, 820.0, 2830.0};
    for (int position = 0; position < 3; ++position)
    {
        const float range = position * 0.5f;
        double lift[3];
        for (int k = 0; k < 3; ++k)
            lift[k] = gainDb ({{AmpegSVT::mids, 1.0f}, {AmpegSVT::midRange, range}}, centres[k])
                      - gainDb ({{AmpegSVT::mids, 0.5f}, {AmpegSVT::midRange, range}}, centres[k]);
        for (int k = 0; k < 3; ++k)
            if (k != position)
            {
                EXPECT_GT (lift[position], lift[k] + 3.0) << "range " << position;
            }
        EXPECT_GT (lift[position], 12.0) << "range " << position;
    }

    // Ultra Low position 2 notches near 620 Hz.
    const auto notch = [] (double hz) {
        return gainDb ({{AmpegSVT::ultraLow, 1.0f}}, hz) - gainDb ({{AmpegSVT::ultraLow, 0.0f}}, hz);
    };
    const double atNotch = notch (620.0);
    EXPECT_LT (atNotch, notch (150.0) - 10.0);
    EXPECT_LT (atNotch, notch (3000.0) - 10.0);
}

TEST (AmpegSVTCircuit, DistortionGrowsWithLevelAndGainWithEvenHarmonics)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    double previous = 0;
    for (double level : {0.01, 0.1, 0.5, 2.0})
    {
        AmpegSVT model (rate);
        model.setParameterValue (AmpegSVT::volumeRow, 1.0f);
        const double distortion = thd (sineResponse (model, 100.0, level), 100.0);
        EXPECT_GT (distortion, previous) << level;
        previous = distortion;
    }
    double low = 0, high = 0, second = 0;
    {
        AmpegSVT model (rate);
        model.setParameterValue (AmpegSVT::gain, 0.2f);
        low = thd (sineResponse (model, 100.0, 0.3), 100.0);
    }
    {
        AmpegSVT model (rate);
        model.setParameterValue (AmpegSVT::gain, 1.0f);
        high = thd (sineResponse (model, 100.0, 0.3), 100.0, &second);
    }
    EXPECT_GT (high, low);
    EXPECT_GT (second, 1e-3); // asymmetric stages: a waveshaper with odd symmetry has none
}

TEST (AmpegSVTCircuit, StaysBoundedForHundredVoltInput)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    AmpegSVT model (rate);
    model.setParameterValue (AmpegSVT::gain, 1.0f);
    model.setParameterValue (AmpegSVT::volumeRow, 1.0f);
    std::vector<double> block (22050);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (i / 200) % 2 == 0 ? 100.0 : -100.0 * std::sin (2.0 * pi * 70.0 * double (i) / rate);
    model.processMono (block.data(), block.data(), int (block.size()));
    for (double y : block)
    {
        ASSERT_TRUE (std::isfinite (y));
        ASSERT_LT (std::abs (y), outputBound);
    }
}

TEST (AmpegSVTCircuit, RandomAutomationSoak)
{
    // 60 s of noise bursts and sines while every knob of the channel jumps each block: the output stays
    // finite and bounded and nothing allocates, through refactorisations and crossfades.
    Corvane::Testing::ScopedFlushDenormals flush;
    AmpegSVT model (rate);
    std::mt19937 rng (60);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_int_distribution<int> row (AmpegSVT::mode, AmpegSVT::volumeRow);
    std::normal_distribution<double> noise (0.0, 1.0);
    const int blockSize = 256;
    const int blocks = int (60.0 * rate / blockSize);
    std::vector<double> block (blockSize);
    double peak = 0;
    bool finite = true;
    int crossfadingBlocks = 0;

    Corvane::Testing::AllocationCounter counter;
    for (int b = 0; b < blocks; ++b)
    {
        for (int k = 0; k < 2; ++k)
            model.setParameterValue (row (rng), knob (rng));
        const double level = (b / 50) % 3 == 0 ? 3.0 : 0.3;
        for (int i = 0; i < blockSize; ++i)
            block[size_t (i)] = level * (0.5 * noise (rng) + std::sin (2.0 * pi * 55.0 * (b * blockSize + i) / rate));
        model.processMono (block.data(), block.data(), blockSize);
        for (double y : block)
        {
            finite = finite && std::isfinite (y);
            peak = std::max (peak, std::abs (y));
        }
        crossfadingBlocks += model.getTonestackFilter().isCrossfading() ? 1 : 0;
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, outputBound);
    EXPECT_GT (crossfadingBlocks, 0);
}

TEST (AmpegSVTCircuit, NothingAllocatesWhileProcessingOrTurningKnobs)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    AmpegSVT model (rate);
    std::vector<double> block (512, 0.1);
    model.processMono (block.data(), block.data(), 512);
    Corvane::Testing::AllocationCounter counter;
    for (int row = 0; row < AmpegSVT::numRows; ++row)
    {
        model.setParameterValue (row, row == AmpegSVT::status ? 1.0f : 0.9f);
        model.processMono (block.data(), block.data(), 512);
    }
    model.postParameterChange (AmpegSVT::bass, 0.1f);
    model.processMono (block.data(), block.data(), 512);
    model.onSampleRateChange (rate);
    model.onMemoryReset();
    model.processMono (block.data(), block.data(), 512);
    EXPECT_EQ (counter.heapOperations(), 0u);
}
