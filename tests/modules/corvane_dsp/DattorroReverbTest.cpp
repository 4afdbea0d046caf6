#include <corvane_dsp/DattorroReverb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Reverb = Corvane::DattorroReverb<double>;

namespace
{
/** A reverberator whose tank halves do not feed each other and whose modulated stages pass their input
    straight on: decay 0, density 0, modulation 0, bandwidth 1, pre-delay 0 (one sample). */
void makeTransparent (Reverb& r)
{
    r.setParameter (Reverb::decayParameter, 0.0);
    r.setParameter (Reverb::densityParameter, 0.0);
    r.setParameter (Reverb::modulationParameter, 0.0);
    r.setParameter (Reverb::bandwidthParameter, 1.0);
    r.setParameter (Reverb::preDelayParameter, 0.0);
    r.setParameter (Reverb::dryGainParameter, 0.0);
    r.setParameter (Reverb::wetGainParameter, 1.0);
    r.resetMemory();
}

std::vector<double> impulse (int n)
{
    std::vector<double> x (size_t (n), 0.0);
    x[0] = 1.0;
    return x;
}
} // namespace

TEST (DattorroReverb, LinesAndTapsAtConstructionAndTimeScale)
{
    Reverb r (44100.0f);
    // Allpass delays at 44100 Hz and time scale 1, in the order diffusers 1-4, left 1, left 2, right 1, right 2.
    const int allpassSamples[8] = { 211, 159, 562, 411, 1020, 2668, 1370, 3936 };
    const double coefficients[8] = { -0.75, -0.75, 0.625, 0.625, double (0.7f), 0.5, double (0.7f), 0.5 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (r.getAllpass (i).line.getDelaySamples(), allpassSamples[i]) << i;
        EXPECT_DOUBLE_EQ (r.getAllpass (i).coefficient, coefficients[i]) << i;
    }
    const double tankMs[4] = { 149.62534, 124.99579, 141.6955, 106.28003 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (r.getTankDelay (i).getDelaySamples(), int (std::ceil (tankMs[i] * 44.1))) << i;
    EXPECT_EQ (r.getPreDelayLine().getDelaySamples(), 441);
    EXPECT_EQ (r.getExcursion(), 24);
    EXPECT_NEAR (r.getOutputTap (0), 8.93787 * 44.1, 1e-9);
    EXPECT_NEAR (r.getOutputTap (13), 4.06572 * 44.1, 1e-9);

    // Early taps in samples at 44100 Hz, with their gains.
    const double leftMs[5] = { 19.7, 29.3, 37.8, 42.2, 67.1 };
    const double leftGain[5] = { 0.51, 0.44, 0.32, 0.25, 0.17 };
    const double rightMs[5] = { 13.3, 18.2, 20.9, 24.3, 43.1 };
    const double rightGain[5] = { 0.47, 0.33, 0.22, 0.15, 0.05 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (r.getEarlyLine (0).getTapDelay (i), leftMs[i] * 44.1, 1e-9);
        EXPECT_DOUBLE_EQ (r.getEarlyLine (0).getTapGain (i), leftGain[i]);
        EXPECT_NEAR (r.getEarlyLine (1).getTapDelay (i), rightMs[i] * 44.1, 1e-9);
        EXPECT_DOUBLE_EQ (r.getEarlyLine (1).getTapGain (i), rightGain[i]);
    }

    // Time 0.5: diffuser 1 delays ceil(4.77134 * 0.5 * 44.1) = 106, taps and excursion halve, tank delays stay.
    r.setParameter (Reverb::timeScaleParameter, 0.5);
    EXPECT_EQ (r.getAllpass (0).line.getDelaySamples(), 106);
    EXPECT_EQ (r.getExcursion(), 12);
    EXPECT_NEAR (r.getOutputTap (0), 8.93787 * 0.5 * 44.1, 1e-9);
    EXPECT_EQ (r.getTankDelay (0).getDelaySamples(), int (std::ceil (149.62534 * 44.1)));

    // Pre-delay 0 still delays one sample; 200 ms is 8820 samples and grows the line 882 -> 14112.
    r.setParameter (Reverb::preDelayParameter, 0.0);
    EXPECT_EQ (r.getPreDelayLine().getDelaySamples(), 1);
    r.setParameter (Reverb::preDelayParameter, 200.0);
    EXPECT_EQ (r.getPreDelayLine().getDelaySamples(), 8820);
    EXPECT_EQ (r.getPreDelayLine().getCapacity(), 14112);
}

TEST (DattorroReverb, ParameterTable)
{
    Reverb r (44100.0f);
    struct DecayCase
    {
        double decay, coefficient;
    };
    for (const auto& c : { DecayCase { 0.0, 0.25 }, DecayCase { 0.2, 0.35 }, DecayCase { 0.6, 0.5 } })
    {
        r.setParameter (Reverb::decayParameter, c.decay);
        EXPECT_DOUBLE_EQ (r.getAllpass (Reverb::tankLeft2).coefficient, c.coefficient);
        EXPECT_DOUBLE_EQ (r.getAllpass (Reverb::tankRight2).coefficient, c.coefficient);
    }
    r.setParameter (Reverb::densityParameter, 0.3);
    EXPECT_DOUBLE_EQ (r.getAllpass (Reverb::tankLeft1).coefficient, 0.3);
    r.setParameter (Reverb::dampingParameter, 0.25);
    EXPECT_DOUBLE_EQ (r.getDampingFilter (1).inputCoefficient, 0.75);
    EXPECT_DOUBLE_EQ (r.getDampingFilter (1).feedbackCoefficient, 0.25);

    // Bandwidth 1 passes everything (b = 9 / 9 = 1); 0 holds the last output (0, 1).
    r.setParameter (Reverb::bandwidthParameter, 1.0);
    EXPECT_DOUBLE_EQ (r.getBandwidthFilter().inputCoefficient, 1.0);
    EXPECT_DOUBLE_EQ (r.getEarlyFilter (0).inputCoefficient, 1.0);
    r.setParameter (Reverb::bandwidthParameter, 0.0);
    EXPECT_DOUBLE_EQ (r.getEarlyFilter (1).inputCoefficient, 0.0);
    EXPECT_DOUBLE_EQ (r.getEarlyFilter (1).feedbackCoefficient, 1.0);
    r.setParameter (Reverb::earlyReflectionsParameter, 1.0);
    r.setParameter (Reverb::dryGainParameter, 0.0);
    r.resetMemory();
    std::vector<double> x (4000, 0.3), l (4000), rr (4000);
    r.process (x.data(), l.data(), rr.data(), 4000);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (l[i], 0.0) << i; // silent tank input and early reflections

    for (int i = 0; i < Reverb::numParameters; ++i)
    {
        r.setParameter (i, 0.125 * (i + 1));
        EXPECT_DOUBLE_EQ (r.getParameter (i), 0.125 * (i + 1));
    }
    EXPECT_DOUBLE_EQ (r.getParameter (42), 0.0);
}

TEST (DattorroReverb, EarlyReflectionsArriveAtTheirTapsWithTheirGains)
{
    // The early path is linear and independent of the tank: the difference between level 1 and level 0
    // is the early reflections alone. Each tap at t samples puts gain * (1 - frac) at floor(t) and
    // gain * frac at floor(t) + 1 (linear interpolation of an impulse).
    const int n = 3200;
    auto x = impulse (n);
    std::vector<double> l1 (n), r1 (n), l0 (n), r0 (n);
    for (double level : { 1.0, 0.0 })
    {
        Reverb r (44100.0f);
        makeTransparent (r);
        r.setParameter (Reverb::earlyReflectionsParameter, level);
        r.process (x.data(), level == 1.0 ? l1.data() : l0.data(), level == 1.0 ? r1.data() : r0.data(), n);
    }
    const double ms[2][5] = { { 19.7, 29.3, 37.8, 42.2, 67.1 }, { 13.3, 18.2, 20.9, 24.3, 43.1 } };
    const double gains[2][5] = { { 0.51, 0.44, 0.32, 0.25, 0.17 }, { 0.47, 0.33, 0.22, 0.15, 0.05 } };
    for (int side = 0; side < 2; ++side)
    {
        std::vector<double> expected (n, 0.0);
        for (int i = 0; i < 5; ++i)
        {
            const double t = ms[side][i] * 44100.0 / 1000.0;
            const int k = int (t);
            expected[size_t (k)] += gains[side][i] * (1.0 - (t - k));
            expected[size_t (k + 1)] += gains[side][i] * (t - k);
        }
        const auto& with = side == 0 ? l1 : r1;
        const auto& without = side == 0 ? l0 : r0;
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (with[size_t (i)] - without[size_t (i)], expected[size_t (i)], 1e-12) << side << " " << i;
    }
}

TEST (DattorroReverb, FirstTankArrivalsAtTheOutputTaps)
{
    // With decay 0 the second allpasses and delays stay silent, and the first arrival on each output is its
    // earliest tap on a first tank delay: +8.93787 ms (right first delay) on the left, +11.86116 ms (left
    // first delay) on the right. The diffused input's first sample is the product of the four diffuser
    // coefficients, one sample after the impulse (the pre-delay of 0 ms). Output taps count from the write
    // position after the sample's own write, so a tap of t samples hears the value written t - 1 samples ago.
    const int n = 1000;
    auto x = impulse (n);
    std::vector<double> l (n), r (n);
    Reverb reverb (44100.0f);
    makeTransparent (reverb);
    reverb.setParameter (Reverb::earlyReflectionsParameter, 0.0);
    reverb.process (x.data(), l.data(), r.data(), n);

    const double v1 = -0.75 * -0.75 * 0.625 * 0.625;
    const struct
    {
        const std::vector<double>& out;
        double ms;
    } sides[2] = { { l, 8.93787 }, { r, 11.86116 } };
    for (const auto& s : sides)
    {
        const double t = s.ms * 44.1;
        const int k = int (t);
        for (int i = 0; i < k; ++i)
            ASSERT_EQ (s.out[size_t (i)], 0.0) << i;
        EXPECT_NEAR (s.out[size_t (k)], 0.6 * v1 * (1.0 - (t - k)), 1e-12);
        EXPECT_NEAR (s.out[size_t (k + 1)], 0.6 * v1 * (t - k), 1e-12);
    }
}

TEST (DattorroReverb, StereoEntryWithIdenticalInputsEqualsMonoToStereoEntry)
{
    Reverb a (44100.0f), b (44100.0f);
    for (auto* r : { &a, &b })
    {
        r->setParameter (Reverb::earlyReflectionsParameter, 0.5);
        r->setParameter (Reverb::decayParameter, 0.4);
        r->setParameter (Reverb::dampingParameter, 0.3);
    }
    const int n = 6000;
    std::vector<double> x (n), la (n), ra (n), lb (n), rb (n), mono (n);
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = std::sin (0.05 * i) * std::exp (-0.001 * i);
    a.process (x.data(), la.data(), ra.data(), n);
    b.process (x.data(), x.data(), lb.data(), rb.data(), n);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (la[size_t (i)], lb[size_t (i)]) << i;
        ASSERT_EQ (ra[size_t (i)], rb[size_t (i)]) << i;
    }

    // The mono entry carries both sides: (eR * level + (R + (eL * level + L))) * wet + x * dry.
    Reverb c (44100.0f);
    c.setParameter (Reverb::earlyReflectionsParameter, 0.5);
    c.setParameter (Reverb::decayParameter, 0.4);
    c.setParameter (Reverb::dampingParameter, 0.3);
    c.process (x.data(), mono.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (mono[size_t (i)], la[size_t (i)] + ra[size_t (i)] - x[size_t (i)], 1e-12) << i;
}

TEST (DattorroReverb, CopiedMemoryContinuesIdentically)
{
    Reverb a (44100.0f), b (44100.0f);
    const int n = 3000;
    std::vector<double> x (n), la (n), ra (n), lb (n), rb (n);
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = std::sin (0.01 * i);
    a.process (x.data(), la.data(), ra.data(), n);
    b.copyMemory (a);
    a.process (x.data(), la.data(), ra.data(), n);
    b.process (x.data(), lb.data(), rb.data(), n);
    EXPECT_EQ (la, lb);
    EXPECT_EQ (ra, rb);
}

TEST (DattorroReverb, AdvancedModulationMatchesProcessedSilence)
{
    // Moving the modulation on by k samples leaves the reverb as processing k samples of silence does:
    // the same phase, and the same response to what comes next (the modulated taps depend on it).
    for (const int k : { 1, 4410, 44100 * 7 + 123 })
    {
        SCOPED_TRACE (k);
        Reverb processed (44100.0f), advanced (44100.0f);
        for (auto* reverb : { &processed, &advanced })
            reverb->setParameter (Reverb::modulationParameter, 1.0);
        const auto length = static_cast<size_t> (k);
        std::vector<double> silence (length, 0.0), left (length, 0.0), right (length, 0.0);
        processed.process (silence.data(), left.data(), right.data(), k);
        advanced.advanceLfo (k);
        EXPECT_NEAR (advanced.getLfoPhase(), processed.getLfoPhase(), 1e-9);

        const int n = 8000;
        std::vector<double> x (n), lp (n), rp (n), la (n), ra (n);
        for (int i = 0; i < n; ++i)
            x[size_t (i)] = std::sin (0.03 * i) * std::exp (-0.001 * i);
        processed.process (x.data(), lp.data(), rp.data(), n);
        advanced.process (x.data(), la.data(), ra.data(), n);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (la[size_t (i)], lp[size_t (i)], 1e-9) << i;
            ASSERT_NEAR (ra[size_t (i)], rp[size_t (i)], 1e-9) << i;
        }
    }
}

TEST (DattorroReverb, BlockProcessingMatchesItsSampleSteps)
{
    // Oracle: the reverberator driven one sample at a time through processTank and the two tap sums (early
    // reflections off). Blocks of several sizes, settings that shorten, lengthen and delay the lines, and a
    // memory reset part-way (the lines then fill again from silence) must give the same output; only the
    // block path's sine oscillator rounds differently (a rotation instead of sin()). A new rate and the
    // reset clear the lines, so each run starts on lines filling from silence and ends on full ones.
    struct Setting
    {
        float rate;
        double decay, timeScale, modulation, preDelay;
    };
    const Setting settings[] = { { 44100.0f, 0.5, 1.0, 1.0, 10.0 },
                                 { 48000.0f, 0.9, 0.3, 0.5, 0.0 },
                                 { 96000.0f, 0.7, 0.6, 1.0, 200.0 } };
    for (const auto& s : settings)
        for (const int blockSize : { 1, 37, 64, 700 })
        {
            SCOPED_TRACE (testing::Message() << s.rate << " Hz, block " << blockSize);
            Reverb stepped (44100.0f), blocked (44100.0f);
            for (auto* r : { &stepped, &blocked })
            {
                r->setSampleRate (s.rate);
                r->reserve (200.0, 1.0);
                r->setParameter (Reverb::decayParameter, s.decay);
                r->setParameter (Reverb::timeScaleParameter, s.timeScale);
                r->setParameter (Reverb::modulationParameter, s.modulation);
                r->setParameter (Reverb::preDelayParameter, s.preDelay);
                r->setParameter (Reverb::earlyReflectionsParameter, 0.0);
                r->resetMemory();
            }
            // Long enough for every line to fill from silence (at most 0.2 s) before and after the reset.
            const int n = 40000, resetAt = 20000;
            std::vector<double> xL (n), xR (n), outL (n), outR (n);
            for (int i = 0; i < n; ++i)
            {
                xL[size_t (i)] = std::sin (0.013 * i) * std::exp (-0.0004 * (i % 3000)) + (i % 997 == 0 ? 0.8 : 0.0);
                xR[size_t (i)] = 0.7 * std::sin (0.021 * i + 1.0);
            }
            for (int done = 0; done < n;)
            {
                const int k = std::min ({ blockSize, n - done, done < resetAt ? resetAt - done : n });
                if (done == resetAt)
                    blocked.resetMemory();
                blocked.process (xL.data() + done, xR.data() + done, outL.data() + done, outR.data() + done, k);
                done += k;
            }
            double worst = 0.0;
            for (int i = 0; i < n; ++i)
            {
                if (i == resetAt)
                    stepped.resetMemory();
                stepped.processTank (xL[size_t (i)], xR[size_t (i)]);
                const double expectedL = stepped.calculateLeftOutput() * 0.5 + xL[size_t (i)];
                const double expectedR = stepped.calculateRightOutput() * 0.5 + xR[size_t (i)];
                worst = std::max ({ worst, std::abs (outL[size_t (i)] - expectedL), std::abs (outR[size_t (i)] - expectedR) });
            }
            EXPECT_LT (worst, 1e-12);
            EXPECT_NEAR (blocked.getLfoPhase(), stepped.getLfoPhase(), 1e-12);
        }
}
