#include <corvane_dsp/Gate.h>
#include <corvane_dsp/PeakDetector.h>
#include <corvane_dsp/PeakHolder.h>

#include <gtest/gtest.h>

#include <cmath>

using Corvane::EnvelopeDetector;
using Corvane::Gate;
using Corvane::PeakDetector;
using Corvane::PeakHolder;

TEST (EnvelopeDetector, CoefficientsFollowTheTimeConstantFormula)
{
    struct Case
    {
        float rate;
        double ms;
        double expected;
    };
    // Closed form 1 - e^(-1000 / (rate * ms)), with the worked values of the gate and the meters.
    const Case cases[] = {
        { 44100.0f, 0.01, 0.8964 },                            // attack 0.01 ms
        { 44100.0f, 200.0, 1.0 - std::exp (-1000.0 / 8820000.0) }, // decay 200 ms
        { 44100.0f, 10.0, 1.0 - std::exp (-1000.0 / 441000.0) },
        { 96000.0f, 10.0, 1.0 - std::exp (-1000.0 / 960000.0) },
    };
    for (const auto& c : cases)
    {
        EnvelopeDetector<double> d (c.rate, c.ms);
        EXPECT_NEAR (d.getCoefficient(), c.expected, c.ms == 0.01 ? 5e-5 : 1e-15) << c.rate << " Hz " << c.ms << " ms";
    }

    // A step is followed by 1 - 1/e after the time constant.
    EnvelopeDetector<double> d (44100.0f, 10.0);
    for (int i = 0; i < 441; ++i)
        d.process (1.0);
    EXPECT_NEAR (d.getMemory(), 1.0 - std::exp (-1.0), 1e-3);
}

TEST (PeakDetector, InstantAttackAndOnePoleRelease)
{
    PeakDetector<float> meter (44100.0f, 500.0f);
    EXPECT_NEAR (meter.getCoefficient(), 4.536e-5f, 1e-8f);

    meter.setReleaseTime (200.0f);
    EXPECT_FLOAT_EQ (meter.getCoefficient(), 1.0f - std::exp (-1000.0f / (44100.0f * 200.0f)));

    EXPECT_FLOAT_EQ (meter.process (1.0f), 1.0f); // instant attack
    for (int i = 0; i < 8820; ++i)
        meter.process (0.0f);
    EXPECT_NEAR (meter.getMemory(), std::exp (-1.0f), 2e-3f); // about 1/e after 200 ms

    // Equal takes the release branch and changes nothing; a negative value never raises the memory.
    meter.setMemory (0.5f);
    EXPECT_FLOAT_EQ (meter.process (0.5f), 0.5f);
    EXPECT_LT (meter.process (-0.9f), 0.5f);
    meter.setMemory (0.1f);
    EXPECT_FLOAT_EQ (meter.rectifyAndProcess (-0.9f), 0.9f);

    float external = 0.2f;
    meter.process (0.7f, external);
    EXPECT_FLOAT_EQ (external, 0.7f);

    // The block forms follow the same law as the sample form.
    PeakDetector<float> a (44100.0f, 200.0f), b (44100.0f, 200.0f);
    float block[64], out[64];
    for (int i = 0; i < 64; ++i)
        block[i] = std::sin (0.3f * float (i)) * (i % 7 == 0 ? 1.0f : 0.2f);
    b.rectifyAndProcess (block, out, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (a.rectifyAndProcess (block[i]), out[i]) << i;
    EXPECT_FLOAT_EQ (a.getMemory(), b.getMemory());

    // The stereo pair form gives each meter exactly what its own sample form gives, whatever the two
    // channels do (one rising while the other falls, one silent, different release times).
    PeakDetector<float> pairLeft (44100.0f, 200.0f), pairRight (48000.0f, 50.0f);
    PeakDetector<float> soloLeft (44100.0f, 200.0f), soloRight (48000.0f, 50.0f);
    pairRight.setMemory (0.6f);
    soloRight.setMemory (0.6f);
    float left[300], right[300];
    for (int i = 0; i < 300; ++i)
    {
        left[i] = (i < 150 ? 1.0f : 0.05f) * std::sin (0.11f * float (i));
        right[i] = i < 100 ? 0.0f : -0.9f * std::sin (0.023f * float (i));
    }
    for (int n : { 1, 7, 300 })
    {
        PeakDetector<float>::rectifyAndProcessPair (pairLeft, left, pairRight, right, n);
        for (int i = 0; i < n; ++i)
        {
            soloLeft.rectifyAndProcess (left[i]);
            soloRight.rectifyAndProcess (right[i]);
        }
        EXPECT_EQ (pairLeft.getMemory(), soloLeft.getMemory()) << n;
        EXPECT_EQ (pairRight.getMemory(), soloRight.getMemory()) << n;
    }

    PeakHolder<float> holder;
    const float peaks[] = { 0.1f, -0.8f, 0.3f };
    holder.raise (peaks, 3);
    EXPECT_FLOAT_EQ (holder.get(), 0.8f);
    holder.clear();
    EXPECT_FLOAT_EQ (holder.get(), 0.0f);
}

TEST (Gate, LawOpensAboveAndClosesAtOrBelowTheThreshold)
{
    Gate<double> gate;
    EXPECT_DOUBLE_EQ (gate.getThreshold(), 0.0);
    EXPECT_DOUBLE_EQ (gate.getAttack(), 10.0);
    EXPECT_DOUBLE_EQ (gate.getRelease(), 100.0);
    EXPECT_DOUBLE_EQ (gate.getGain(), 0.0);

    gate.setThreshold (-20.0);
    gate.setAttackAndRelease (0.01, 200.0);
    const double a = 1.0 - std::exp (-1000.0 / 441.0);
    const double r = 1.0 - std::exp (-1000.0 / (44100.0 * 200.0));
    EXPECT_NEAR (gate.getAttackCoefficient(), 0.8964, 5e-5);

    // Above: the gain rises by the attack coefficient; the output is x * gain.
    EXPECT_NEAR (gate.process (0.5), 0.5 * a, 1e-15);
    const double g1 = a;
    // Exactly at the linear threshold counts as below: the gain falls by the release coefficient.
    const double atThreshold = gate.getLinearThreshold();
    EXPECT_NEAR (atThreshold, 0.1, 1e-15);
    gate.process (atThreshold);
    EXPECT_NEAR (gate.getGain(), g1 - g1 * r, 1e-15);

    // -90 dB opens for anything above 10^-4.5; silence closes it.
    gate.setThreshold (-90.0);
    gate.resetMemory();
    gate.process (std::pow (10.0, -4.5) * 1.01);
    EXPECT_GT (gate.getGain(), 0.0);
    for (int i = 0; i < 100000; ++i)
        gate.process (0.0);
    EXPECT_LT (gate.getGain(), 0.01);

    // A rate change keeps the time constants in milliseconds.
    gate.setSampleRate (96000.0f);
    EXPECT_NEAR (gate.getAttackCoefficient(), 1.0 - std::exp (-1000.0 / (96000.0 * 0.01)), 1e-15);
    EXPECT_NEAR (gate.getReleaseCoefficient(), 1.0 - std::exp (-1000.0 / (96000.0 * 200.0)), 1e-15);
}
