/*
 * Checks how a gate's normalised parameters become decibels, milliseconds and smoothing
 * coefficients, then runs mono blocks through it. The second test depends on its order: one gate
 * is opened by a loud signal, closed by silence and then bypassed, each phase starting from the
 * state the previous one left.
 */
#include <models/NoiseGate.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Corvane::NoiseGate;
using Mode = Corvane::AudioProcessor::ProcessingMode;

TEST (NoiseGate, ParametersMapToTheGate)
{
    NoiseGate g ("Noise Gate", 44100.0f);
    const char* names[] = { "Status", "Threshold", "Attack", "Decay" };
    const float defaults[] = { 1.0f, 0.4f, 0.1f, 0.25f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (g.getParameterName (i), Corvane::String (names[i]));
        EXPECT_FLOAT_EQ (g.getParameterDefaultValue (i), defaults[i]);
    }
    // The defaults fit linear ranges: -90 + 0.4 x 90 = -54 dB, 0.01 + 0.1 x 49.99 = 5.009 ms and 1
    // + 0.25 x 199 = 50.75 ms.
    EXPECT_NEAR (g.getGate().getThreshold(), -54.0, 1e-4);
    EXPECT_NEAR (g.getGate().getAttack(), 5.009, 1e-4);
    EXPECT_NEAR (g.getGate().getRelease(), 50.75, 1e-4);

    struct Case
    {
        int index;
        float value;
        double attackCoefficient, releaseCoefficient;
    };
    g.setParameterValue (NoiseGate::attackParameter, 0.0f); // 0.01 ms
    g.setParameterValue (NoiseGate::decayParameter, 1.0f);  // 200 ms
    EXPECT_NEAR (g.getGate().getAttackCoefficient(), 0.8964, 5e-5);
    EXPECT_NEAR (g.getGate().getReleaseCoefficient(), 1.0 - std::exp (-1000.0 / (44100.0 * 200.0)), 1e-12);

    g.setSampleRate (96000.0f);
    // The new rate alone must refresh the coefficient: the exponent shrinks from 2.27 to 1.04, so
    // it drops from 0.896 to about 0.647.
    EXPECT_NEAR (g.getGate().getAttackCoefficient(), 1.0 - std::exp (-1000.0 / (96000.0 * double (0.01f))), 1e-7);

    g.setParameterValue (NoiseGate::statusParameter, 0.49f);
    EXPECT_EQ (g.getProcessingMode(), Mode::Bypass);
    g.setParameterValue (NoiseGate::statusParameter, 0.5f);
    EXPECT_EQ (g.getProcessingMode(), Mode::Active);
}

TEST (NoiseGate, GatesBelowThresholdAndBypassPassesUnchanged)
{
    NoiseGate g ("Noise Gate", 44100.0f);
    g.setBlockSize (256);
    g.setParameterValue (NoiseGate::thresholdParameter, 0.0f); // -90 dB
    const int n = 256;
    std::vector<double> loud (n, 0.01), silent (n, 0.0), out (n);
    for (int i = 0; i < 10; ++i) // attack 5 ms: open after some 50 ms
        g.processMono (loud.data(), out.data(), n);
    EXPECT_NEAR (out[n - 1], 0.01, 1e-5);

    // Counting starts after the vectors exist and the gate has run, so it covers just the
    // parameter changes and the processing.
    Corvane::Testing::AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
    {
        g.setParameterValue (NoiseGate::thresholdParameter, float (i % 10) / 10.0f);
        g.processMono (silent.data(), out.data(), n);
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_LT (g.getGate().getGain(), 1e-3); // silence closes it even at -90 dB

    g.setParameterValue (NoiseGate::statusParameter, 0.0f);
    for (int i = 0; i < 2; ++i) // the cross-fade to the dry signal (10 ms)
        g.processMono (loud.data(), out.data(), n);
    // Two blocks are 512 samples, 11.6 ms, so the fade is over and this block can be compared
    // exactly.
    g.processMono (loud.data(), out.data(), n);
    EXPECT_EQ (out, loud);
}
