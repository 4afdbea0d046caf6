#include "ModelSignals.h"

#include <support/KnobBatchCheck.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace CorvaneLib;
using namespace BassmanTesting;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

double peak (const std::vector<double>& y, size_t start = 0)
{
    double m = 0;
    for (size_t i = start; i < y.size(); ++i)
        m = std::max (m, std::abs (y[i]));
    return m;
}

// One model shared by the tests that only read or set rows (construction settles the whole circuit).
class BassmanRows : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { shared = new Bassman (static_cast<float> (rate)); }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    static Bassman* shared;
    Corvane::Testing::ScopedFlushDenormals flush;
};
Bassman* BassmanRows::shared = nullptr;
} // namespace

TEST_F (BassmanRows, TableNamesDefaultsAndInitialSettings)
{
    const char* names[] = {"Status", "Mode", "Gain", "Bass", "Mids", "Treble", "Presence", "Volume",
                           "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type"};
    Bassman model (static_cast<float> (rate));
    ASSERT_EQ (model.getNumParameters(), 12);
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (model.parameters[k].id, k);
        EXPECT_STREQ (model.parameters[k].name, names[k]);
        const float expected = k == 0 ? 1.0f : k == 1 ? 0.0f : 0.5f;
        EXPECT_EQ (model.parameters[k].defaultValue, expected);
        EXPECT_EQ (model.parameters[k].value, expected);
    }
    EXPECT_EQ (model.getChannel(), 0);
    EXPECT_EQ (model.getPowerStage().getBias(), -45.0);
    EXPECT_EQ (model.getPowerStage().getType(), SixL6GC);
    EXPECT_EQ (model.getStatus(), Bassman::statusActive);
    EXPECT_NEAR (model.getInputStage().getOutputImpedance(), 38461.538, 1e-3);
    EXPECT_NEAR (model.getDriverStage().getOutputImpedance(), 1680.368, 1e-3);
    EXPECT_NEAR (model.getDriverStage().getOutputScale(), 1.0280061, 1e-7);
    EXPECT_EQ (model.getToneStack().getCircuitFilter().getSourceImpedance(), model.getDriverStage().getOutputImpedance());
}

// Switch, bias and tube-type rows, with the values that must be ignored (NaN, far out of range).
TEST_F (BassmanRows, SwitchBiasAndTubeTypeMappings)
{
    Bassman& model = *shared;
    struct ModeCase { float value; int channel; };
    const ModeCase modes[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.0f, 1}, {0.2f, 0}, {notANumber, 0}, {7.0f, 0}, {0.7f, 1}, {-3.0f, 1}};
    for (const auto& c : modes)
    {
        model.setParameterValue (Bassman::modeRow, c.value);
        EXPECT_EQ (model.getChannel(), c.channel) << "Mode " << c.value;
    }

    struct TypeCase { float value; PentodeType type; };
    const TypeCase types[] = {{0.0f, EL34}, {0.33f, EL34}, {0.34f, SixL6GC}, {0.66f, SixL6GC}, {0.67f, KT88},
                              {1.0f, KT88}, {notANumber, KT88}, {0.5f, SixL6GC}, {5.0f, SixL6GC}, {-1.0f, SixL6GC}};
    for (const auto& c : types)
    {
        model.setParameterValue (Bassman::pentodesTypeRow, c.value);
        EXPECT_EQ (model.getPowerStage().getType(), c.type) << "Pentodes Type " << c.value;
    }

    struct BiasCase { float value; double volts; };
    const BiasCase biases[] = {{0.0f, -60.0}, {1.0f, -30.0}, {0.27f, 30.0 * double (0.27f) - 60.0}, {notANumber, 30.0 * double (0.27f) - 60.0}, {0.5f, -45.0}};
    for (const auto& c : biases)
    {
        model.setParameterValue (Bassman::biasMainRow, c.value);
        EXPECT_DOUBLE_EQ (model.getPowerStage().getBias(), c.volts) << "Bias Main " << c.value;
    }

    // Rows outside the table change nothing.
    model.setParameterValue (-1, 0.0f);
    model.setParameterValue (12, 0.0f);
    EXPECT_EQ (model.getParameterValue (0), 1.0f);
}

// "Volume" is the power amplifier's parameter 0 and "Presence" its parameter 1; the tone rows go to the
// tone stack's parameters 0..2; a row set to its present value sends no new coefficients.
TEST_F (BassmanRows, KnobsReachTheirNetworksInOrder)
{
    Bassman& model = *shared;
    const auto& amp = model.getPowerAmp().getCircuitFilter();
    const auto& tone = model.getToneStack().getCircuitFilter();

    model.setParameterValue (Bassman::volumeRow, 0.9f);
    EXPECT_EQ (amp.getParameter (0), 0.9f);
    EXPECT_EQ (amp.getParameter (1), 0.5f);
    model.setParameterValue (Bassman::presenceRow, 0.2f);
    EXPECT_EQ (amp.getParameter (0), 0.9f);
    EXPECT_EQ (amp.getParameter (1), 0.2f);

    model.setParameterValue (Bassman::bassRow, 0.1f);
    model.setParameterValue (Bassman::midsRow, 0.3f);
    model.setParameterValue (Bassman::trebleRow, 0.7f);
    EXPECT_EQ (tone.getParameter (0), 0.1f);
    EXPECT_EQ (tone.getParameter (1), 0.3f);
    EXPECT_EQ (tone.getParameter (2), 0.7f);

    double block[64] = {};
    model.processMono (block, block, 64);
    const int ampFactorisations = model.getPowerAmp().getFactorisationCount();
    const int toneFactorisations = model.getToneStack().getFactorisationCount();
    model.setParameterValue (Bassman::volumeRow, 0.9f);
    model.setParameterValue (Bassman::presenceRow, 0.2f);
    model.setParameterValue (Bassman::midsRow, 0.3f);
    model.processMono (block, block, 64);
    EXPECT_EQ (model.getPowerAmp().getFactorisationCount(), ampFactorisations);
    EXPECT_EQ (model.getToneStack().getFactorisationCount(), toneFactorisations);
}

// "Gain" sets both channels' targets, but only the running channel's network glides; the other one
// starts gliding from where it stood once its channel is selected.
TEST_F (BassmanRows, GainGlidesOnlyInTheRunningChannel)
{
    Bassman& model = *shared;
    model.setParameterValue (Bassman::modeRow, 0.0f);
    const float brightBefore = model.getBrightVolume().getFilter().getParameter (0);
    model.setParameterValue (Bassman::gainRow, 0.95f);
    std::vector<double> silence (static_cast<size_t> (rate * 0.1), 0.0);
    run (model, silence);
    EXPECT_NEAR (model.getNormalVolume().getFilter().getParameter (0), 0.95f, 0.002f);
    EXPECT_EQ (model.getBrightVolume().getFilter().getParameter (0), brightBefore);
    EXPECT_EQ (model.getBrightVolume().getTargetValue (0), 0.95f);

    model.setParameterValue (Bassman::modeRow, 1.0f);
    run (model, std::vector<double> (64, 0.0));
    const float gliding = model.getBrightVolume().getFilter().getParameter (0);
    EXPECT_GT (gliding, brightBefore);
    EXPECT_LT (gliding, 0.9f);
    run (model, silence);
    EXPECT_NEAR (model.getBrightVolume().getFilter().getParameter (0), 0.95f, 0.002f);
}

// Status 0 bypasses (a copy, in place too); status 1 runs the circuit again without a reset.
TEST_F (BassmanRows, StatusRowSwitchesToTheBypassCopy)
{
    Bassman& model = *shared;
    auto x = sine (0.5, 441.0, 512);
    model.setParameterValue (Bassman::statusRow, 0.0f);
    auto y = x;
    model.processMono (y.data(), y.data(), 512);
    EXPECT_EQ (y, x);
    model.setParameterValue (Bassman::statusRow, 1.0f);
    model.processMono (y.data(), y.data(), 512);
    EXPECT_NE (y, x);
}

// The bright channel's treble lift at "Gain" 0, measured through the whole model at a small level:
// +10.2 dB at 5 kHz and +15.7 dB at 10 kHz over the normal channel (the other stages are shared).
TEST (Bassman, BrightChannelLiftsTheTrebleAtGainZero)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    model.setParameterValue (Bassman::gainRow, 0.0f);
    const size_t window = static_cast<size_t> (rate * 0.2); // 1000 cycles of 5 kHz, 2000 of 10 kHz
    auto level = [&] (float mode, double hz) {
        model.setParameterValue (Bassman::modeRow, mode);
        run (model, std::vector<double> (static_cast<size_t> (rate * 0.1), 0.0)); // let the gain glide
        const auto y = run (model, sine (0.05, hz, static_cast<int> (rate * 0.1) + static_cast<int> (window)));
        return amplitudeAt (y, hz, y.size() - window, y.size());
    };
    for (auto [hz, lift] : {std::pair {5000.0, 10.213}, std::pair {10000.0, 15.708}})
    {
        const double normal = level (0.0f, hz);
        const double bright = level (1.0f, hz);
        EXPECT_NEAR (dB (bright / normal), lift, 0.3) << hz << " Hz";
    }
}

// Silence in gives silence out from the very first sample after construction, after a memory reset
// that follows a loud passage, and after a rate change.
TEST (Bassman, WarmUpLeavesTheModelSilentFromSampleZero)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    for (float fs : {22050.0f, 44100.0f, 96000.0f, 176400.0f, 384000.0f})
    {
        Bassman model (fs);
        EXPECT_GE (model.getWarmUpPasses(), Bassman::warmUpQuietPasses);
        EXPECT_LT (model.getWarmUpPasses(), static_cast<long> (Bassman::maximumWarmUpSeconds * fs / 4));
        EXPECT_LT (peak (run (model, std::vector<double> (static_cast<size_t> (fs), 0.0))), 1e-6) << fs;

        run (model, sine (2.0, 220.0, static_cast<int> (fs * 0.2), fs));
        model.onMemoryReset();
        EXPECT_LT (peak (run (model, std::vector<double> (static_cast<size_t> (fs * 0.5), 0.0))), 1e-6) << fs;
    }

    Bassman model (44100.0f);
    model.sampleRate = 176400.0f;
    model.onSampleRateChange (176400.0f);
    EXPECT_LT (peak (run (model, std::vector<double> (static_cast<size_t> (rate * 0.5), 0.0))), 1e-6);
}

// A rate change re-rates every part: the small-signal gain at 441 Hz is the same at 44.1 and 176.4 kHz.
TEST (Bassman, RateChangeKeepsTheResponse)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman low (44100.0f), high (44100.0f);
    high.sampleRate = 176400.0f;
    high.onSampleRateChange (176400.0f);
    const auto a = run (low, sine (0.05, 441.0, 44100, 44100.0));
    const auto b = run (high, sine (0.05, 441.0, 176400));
    const double levelLow = amplitudeAt (a, 441.0, 22050, 44100, 44100.0);
    const double levelHigh = amplitudeAt (b, 441.0, 88200, 176400);
    EXPECT_NEAR (dB (levelHigh / levelLow), 0.0, 0.1);
}

// Non-finite input samples are silence: they never reach a filter state or the output.
TEST (Bassman, NonFiniteInputNeverReachesTheOutput)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman model (static_cast<float> (rate));
    auto x = sine (1.0, 441.0, 4096);
    x[100] = std::numeric_limits<double>::quiet_NaN();
    x[200] = std::numeric_limits<double>::infinity();
    x[300] = -std::numeric_limits<double>::infinity();
    const auto y = run (model, x);
    for (double v : y)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (peak (y, 2048), 1e-3);
}

// A preset change sets many knobs in one go: each network recomputes once for all of them and the amplifier
// sounds exactly as if they had been set one by one.
TEST (BassmanKnobs, KnobsSetTogetherRecomputeEachNetworkOnce)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    Bassman together (static_cast<float> (rate)), oneByOne (static_cast<float> (rate));
    using B = Bassman;
    Corvane::Testing::expectKnobBatchesMatchOneByOne (
        together, oneByOne, rate,
        {{{{B::bassRow, 0.1f}, {B::midsRow, 0.9f}, {B::trebleRow, 0.3f}, {B::presenceRow, 0.7f}, {B::volumeRow, 0.8f},
           {B::gainRow, 0.9f}},
          2},
         {{{B::bassRow, 0.6f}, {B::trebleRow, 0.8f}}, 1},
         {{{B::volumeRow, 0.3f}, {B::presenceRow, 0.1f}, {B::modeRow, 1.0f}}, 1},
         {{{B::midsRow, 0.2f}}, 1},
         {{{B::modeRow, 0.0f}, {B::biasMainRow, 0.3f}}, 0}});
}
