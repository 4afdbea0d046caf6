// The four linear networks of the JCM800 model: analog coefficients against an independent complex
// nodal solve of each schematic (or the closed forms the circuit gives), and the digital filters
// against their analog responses at the bilinear transform's warped frequencies.
#include <jcm800/Jcm800Interstage12.h>
#include <jcm800/Jcm800Interstage23.h>
#include <jcm800/Jcm800LinearizedPowerAmp.h>
#include <jcm800/Jcm800Tonestack.h>

#include "Jcm800Schematics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using CorvaneLib::Jcm800Interstage12;
using CorvaneLib::Jcm800Interstage23;
using CorvaneLib::Jcm800LinearizedPowerAmp;
using CorvaneLib::Jcm800Tonestack;
using Complex = std::complex<double>;

using namespace Jcm800Schematics;

/** Knob positions: both ends, the middle, then seeded random ones. */
std::vector<std::vector<float>> knobSettings (int count, int dimensions)
{
    std::vector<std::vector<float>> settings;
    // These three settings put all knobs at the same value. They come before the random ones, so
    // the result holds count + 3 settings.
    for (float v : {0.0f, 0.5f, 1.0f})
        settings.emplace_back (size_t (dimensions), v);
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> position (0.0f, 1.0f);
    for (int i = 0; i < count; ++i)
    {
        std::vector<float> s;
        for (int d = 0; d < dimensions; ++d)
            s.push_back (position (random));
        settings.push_back (s);
    }
    return settings;
}

const double frequencies[] = {5.0, 40.0, 300.0, 1000.0, 4000.0, 12000.0, 20000.0};

// The reference must not be zero, since the error is divided by its magnitude.
double relativeError (Complex value, Complex reference) { return std::abs (value - reference) / std::abs (reference); }

// The 22 nF capacitor blocks DC, then the two 470 kΩ resistors halve the signal until the 470 pF
// bypass takes over, with a corner near 720 Hz. The small series RC branch at "out" has its own
// corner near 670 kHz, far above the tested range.
NodalSolver couplingNetwork (double Zs)
{
    NodalSolver n;
    n.R ("src", "in", Zs);
    n.C ("in", "c", 22e-9);
    n.R ("c", "out", 470e3);
    n.C ("c", "out", 470e-12);
    n.R ("out", "0", 470e3);
    n.R ("out", "m", 88350.17);
    n.C ("m", "0", 2.686359e-12);
    return n;
}

// l, m and t are wiper fractions, not knob positions. They must stay strictly between 0 and 1 so
// that no resistor becomes zero; at the clamp limit of 0.995, the upper part of the treble pot is
// still 1.1 kΩ.
NodalSolver tonestackNetwork (double l, double m, double t, double Rs)
{
    NodalSolver n;
    n.R ("src", "in", Rs);
    n.C ("in", "trebleTop", 470e-12);
    n.R ("trebleTop", "w", (1.0 - t) * 220e3);
    n.R ("w", "trebleBottom", t * 220e3);
    n.R ("in", "slope", 33e3);
    n.C ("slope", "trebleBottom", 22e-9);
    n.R ("trebleBottom", "midTop", l * 1e6);
    n.R ("midTop", "midWiper", (1.0 - m) * 22e3);
    n.R ("midWiper", "0", m * 22e3);
    n.C ("slope", "midWiper", 22e-9);
    n.R ("w", "0", 1e6);
    return n;
}

template <typename Filter>
Complex analogResponse (const Filter& f, double hz)
{
    return NodalSolver::evaluate (f.getLaplaceNumerator(), f.getLaplaceDenominator(), Filter::order, twoPi * hz);
}

template <typename Filter>
Complex digitalResponse (const Filter& f, double hz, double fs)
{
    // Evaluates the filter on the unit circle. zk starts at 1 and gains one factor of z^-1 per
    // pass, so coefficient k is paired with the k-th power.
    const Complex zInverse = std::polar (1.0, -twoPi * hz / fs);
    Complex num = 0.0, den = 0.0, zk = 1.0;
    for (int k = 0; k <= Filter::order; ++k)
    {
        num += f.getZetaNumerator()[k] * zk;
        den += f.getZetaDenominator()[k] * zk;
        zk *= zInverse;
    }
    return num / den;
}

TEST (Jcm800NetworksTest, GainNetworkMatchesNodalSolveForEverySourceAndKnob)
{
    for (double Rs : {38461.538461538461, 5000.0, 0.0})
        for (const auto& knob : knobSettings (20, 1))
        {
            Jcm800Interstage12 filter (Rs, 176400.0f);
            filter.setParameter (0, knob[0], true);
            const double x = audioWiper (knob[0]);
            // A nodal solve enters resistors as conductances 1/R, so an ideal source is
            // represented by 1 nΩ. Against the kilohms around it, that is far below the tolerance.
            const auto circuit = gainNetwork (x, Rs == 0.0 ? 1e-9 : Rs);
            for (double hz : frequencies)
                EXPECT_LT (relativeError (analogResponse (filter, hz), circuit.transfer ("src", "w", twoPi * hz)), 2e-6)
                    << "Rs " << Rs << " gain " << knob[0] << " at " << hz << " Hz";
        }
}

TEST (Jcm800NetworksTest, GainNetworkBlocksDcAndRisesAsTheCouplingCapacitorIntoThePot)
{
    // Far below every corner, 22 nF feeds the 1 MΩ pot: V(wiper) = s · 22 nF · x · 1 MΩ.
    for (float p : {0.0f, 0.3f, 1.0f})
    {
        Jcm800Interstage12 filter (38461.538, 44100.0f);
        filter.setParameter (0, p, true);
        EXPECT_EQ (filter.getLaplaceNumerator()[0], 0.0);
        // The network's corner lies near 4.8 Hz, so at 1e-4 Hz the first-order approximation is
        // off by about 2e-5, inside the 1e-4 allowed. At full gain the expected magnitude is about
        // 1.4e-5.
        const double hz = 1e-4;
        const Complex expected (0.0, twoPi * hz * 22e-9 * 1e6 * audioWiper (p));
        EXPECT_LT (relativeError (analogResponse (filter, hz), expected), 1e-4) << p;
    }
}

TEST (Jcm800NetworksTest, CouplingNetworkMatchesNodalSolve)
{
    for (double Zs : {0.0, 29761.9, 62500.0, 100000.0})
    {
        Jcm800Interstage23 filter (Zs, 176400.0f);
        const auto circuit = couplingNetwork (Zs == 0.0 ? 1e-9 : Zs);
        for (double hz : frequencies)
            EXPECT_LT (relativeError (analogResponse (filter, hz), circuit.transfer ("src", "out", twoPi * hz)), 1e-6)
                << "Zs " << Zs << " at " << hz << " Hz";
    }
}

TEST (Jcm800NetworksTest, TonestackMatchesNodalSolveAndItsDcTerms)
{
    for (double Rs : {1000.0, 1470.3})
        for (const auto& knob : knobSettings (30, 3))
        {
            Jcm800Tonestack filter (Rs, 176400.0f);
            for (int i = 0; i < 3; ++i)
                filter.setParameter (i, knob[size_t (i)], true);
            // Bass and treble follow the audio taper while mids are linear: a knob at 0.5 gives
            // 0.154 for l and t but 0.5 for m.
            const double l = audioWiper (knob[0]);
            const double m = clampWiper (knob[1]);
            const double t = audioWiper (knob[2]);
            const auto circuit = tonestackNetwork (l, m, t, Rs);
            for (double hz : frequencies)
            {
                const Complex reference = circuit.transfer ("src", "w", twoPi * hz);
                EXPECT_LT (relativeError (analogResponse (filter, hz), reference), 1e-9)
                    << "bass " << knob[0] << " mids " << knob[1] << " treble " << knob[2] << " at " << hz << " Hz";
                // This also keeps the divisor of the relative error well away from zero.
                EXPECT_GT (std::abs (reference), 1e-4); // never closes, not even with every knob at 0
            }

            // The stack's DC and first-order terms in their usual scale.
            const double a0 = 1022000.0 + 1000000.0 * l + 220000.0 * t;
            // At DC the capacitors are open, so a0 is the resistance around the wiper's loop: 1 MΩ
            // load, 22 kΩ mids, bass and treble parts. The b1 terms are capacitance x load x
            // resistance, such as 22.47 nF x 1 MΩ x 22 kΩ = 494.34. Checking each term, not their
            // ratio, fixes the common scale as well.
            const double b1 = 494.34 + 22470.0 * l + 484.0 * m + 103.4 * t;
            EXPECT_NEAR (filter.getLaplaceDenominator()[0], a0, a0 * 1e-12);
            EXPECT_NEAR (filter.getLaplaceNumerator()[1], b1, b1 * 1e-12);
            EXPECT_EQ (filter.getLaplaceNumerator()[0], 0.0);
        }
}

TEST (Jcm800NetworksTest, PowerAmpPassesDcInvertedWithTheVolumeLaw)
{
    for (const auto& knob : knobSettings (20, 2))
    {
        Jcm800LinearizedPowerAmp filter (176400.0f);
        filter.setParameter (0, knob[0], true);
        filter.setParameter (1, knob[1], true);
        const double x = audioWiper (knob[0]);
        // The x (1 - x) term lowers the gain between the ends of the volume pot: a knob at 0.5
        // gives x = 0.154 and a gain of about -2.96. Presence is set to varying values but is
        // absent from the law, so it must not affect DC.
        const double dcGain = -20.1522 * x / (1.0 + 0.37676 * x * (1.0 - x));
        const double b0 = filter.getLaplaceNumerator()[0], a0 = filter.getLaplaceDenominator()[0];
        EXPECT_NEAR (b0 / a0, dcGain, std::abs (dcGain) * 2e-5) << knob[0];
    }
}

TEST (Jcm800NetworksTest, PresenceLiftsTheTopOnly)
{
    // A new filter is built for each reading, so presence is the one setting that differs between
    // the compared gains.
    auto gainAt = [] (float presence, double hz) {
        Jcm800LinearizedPowerAmp filter (176400.0f);
        filter.setParameter (1, presence, true);
        return std::abs (analogResponse (filter, hz));
    };
    EXPECT_NEAR (gainAt (1.0f, 100.0), gainAt (0.0f, 100.0), gainAt (0.0f, 100.0) * 0.03);
    EXPECT_GT (gainAt (1.0f, 2000.0), 1.2 * gainAt (0.0f, 2000.0));
}

template <typename Filter>
void compareDigital (Filter& filter, double fs, const char* name)
{
    for (double hz : {20.0, 200.0, 1000.0, 5000.0, 15000.0})
    {
        // The bilinear transform squeezes the whole analog axis below fs / 2, so a digital
        // frequency matches a higher analog one: 15 kHz at 44.1 kHz corresponds to about 25.6 kHz.
        // Tested frequencies must stay below fs / 2, where the tangent has its pole.
        const double warped = 2.0 * fs * std::tan (twoPi * hz / (2.0 * fs)) / twoPi;
        EXPECT_LT (relativeError (digitalResponse (filter, hz, fs), analogResponse (filter, warped)), 1e-6)
            << name << " at " << fs << " Hz, " << hz << " Hz";
    }
}

TEST (Jcm800NetworksTest, DigitalResponseEqualsAnalogAtTheWarpedFrequency)
{
    for (float rate : {44100.0f, 96000.0f, 176400.0f})
        for (const auto& knob : knobSettings (5, 3))
        {
            Jcm800Interstage12 gain (38461.538, rate);
            gain.setParameter (0, knob[0], true);
            compareDigital (gain, rate, "gain network");

            // This network has no knob, so its check is the same for each setting at a given rate.
            Jcm800Interstage23 coupling (62500.0, rate);
            compareDigital (coupling, rate, "coupling network");

            Jcm800Tonestack tonestack (1470.0, rate);
            for (int i = 0; i < 3; ++i)
                tonestack.setParameter (i, knob[size_t (i)], true);
            compareDigital (tonestack, rate, "tone stack");

            Jcm800LinearizedPowerAmp powerAmp (rate);
            powerAmp.setParameter (0, knob[1], true);
            powerAmp.setParameter (1, knob[2], true);
            compareDigital (powerAmp, rate, "power amp");
        }
}

TEST (Jcm800NetworksTest, RateChangeTransformsAgainAndAnUnchangedKnobRecomputesTheSameSet)
{
    Jcm800Tonestack tonestack (1470.0, 44100.0f);
    tonestack.setParameter (1, 0.3f, true);
    // The values are copied out because the getter returns a pointer, and the next setParameter
    // may rewrite what it points to.
    std::vector<double> before (tonestack.getZetaNumerator(), tonestack.getZetaNumerator() + 4);
    tonestack.setParameter (1, 0.3f, true);
    EXPECT_EQ (std::vector<double> (tonestack.getZetaNumerator(), tonestack.getZetaNumerator() + 4), before);

    // The analog response does not depend on the rate, so coefficients still made for 44.1 kHz
    // would fail this comparison.
    tonestack.setSampleRate (176400.0f);
    compareDigital (tonestack, 176400.0, "tone stack after a rate change");
}

} // namespace
