/*
 * The tone stack filter is checked here against independent descriptions of the same circuit:
 * stored coefficients, a table of levels and a nodal solve of the schematic. Knob positions go in
 * through apply, and analog then evaluates the filter's Laplace arrays at a frequency, while
 * nodalResponse builds the circuit from its parts for the same positions. The remaining tests
 * cover the digital coefficients, the knob limits and a change of sample rate. Because the nodal
 * solve repeats the taper and limits itself, a change to either in the filter has to be made here
 * too.
 */
#include "FilterResponse.h"

#include <superreverb/SuperReverbTonestackNormal.h>
#include <support/NodalSolver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace SuperReverbTesting;
using CorvaneLib::SuperReverbTonestackNormal;

namespace
{

constexpr double firstStageImpedance = 62500.0 * 100000.0 / 162500.0; // 38 461.54 ohms

// Positions are raw, from 0 to 1, before taper and limits. The tables below fill this by position,
// so the order of the fields must not change.
struct Knobs
{
    float bass, middle, treble, volume, bright;
};

// All five knobs are set, so a filter that is reused for several settings keeps nothing from the
// previous one.
void apply (SuperReverbTonestackNormal& f, const Knobs& k)
{
    f.setParameter (SuperReverbTonestackNormal::bass, k.bass, true);
    f.setParameter (SuperReverbTonestackNormal::middle, k.middle, true);
    f.setParameter (SuperReverbTonestackNormal::treble, k.treble, true);
    f.setParameter (SuperReverbTonestackNormal::volume, k.volume, true);
    f.setParameter (SuperReverbTonestackNormal::bright, k.bright, true);
}

// Both arrays hold seven coefficients, with index k belonging to s^k.
Complex analog (const SuperReverbTonestackNormal& f, double hz)
{
    return analogResponse (f.getLaplaceNumerator(), f.getLaplaceDenominator(), 6, twoPi * hz);
}

/** The schematic drawn element by element, taper and limits computed here from the knob positions. */
Complex nodalResponse (const Knobs& k, double zs, double hz)
{
    // The limits are applied in single precision, as in the filter. 0.005f differs from 0.005 by
    // about 2 parts in 1e8, which is more than the 1e-8 the comparisons allow.
    auto limit = [] (float t) { return std::fmin (std::fmax (t, 0.005f), 0.995f); };
    // Audio taper: 0.5 becomes 0.5 / 3.25 = 0.154, and 1 becomes 1 before the limit. The divisor
    // runs from 5.5 down to 1 over the knob's travel, so it cannot reach zero.
    auto audio = [&] (float p) { return limit (p / (5.5f - 4.5f * p)); };
    const double bass = audio (k.bass), middle = limit (k.middle), treble = limit (k.treble);
    const double volume = audio (k.volume);
    // The switch scales the capacitor and does not remove it, so 0.6 pF remains when it is off.
    const double bright = k.bright >= 0.5f ? 0.995 : 0.005;

    Corvane::Testing::NodalSolver n;
    // An ideal source (zs = 0) drives the stack's input node itself.
    const char* in = zs > 0.0 ? "in" : "src";
    // A resistor of 0 ohms has no finite conductance, so it is left out and not added with a value
    // of zero.
    if (zs > 0.0)
        n.R ("src", in, zs);
    n.C (in, "tt", 250e-12);
    // The two legs add up to 250 k. The limits keep either one from falling below 1.25 k, so no
    // pot leg in this circuit becomes a short.
    n.R ("tt", "w", 250e3 * (1.0 - treble));
    n.R ("w", "b", 250e3 * treble);
    n.R (in, "s", 100e3);
    n.C ("s", "b", 100e-9);
    n.C ("s", "m", 22e-9);
    n.R ("b", "m", 250e3 * bass);
    n.R ("m", "0", 10e3 * middle);
    n.R ("w", "vw", 1e6 * (1.0 - volume));
    n.R ("vw", "0", 1e6 * volume);
    n.C ("w", "vw", 120e-12 * bright);
    // The second triode: Cgp, rp, gm from grid-cathode voltage, plate load, bypassed cathode.
    n.C ("vw", "p", 2.4e-12);
    n.R ("p", "k", 62500.0);
    // The triode is part of the network because it loads the wiper. Its gain is about 0.0016 *
    // 35.4 k = 57 once the cathode capacitor shorts the 820 ohms, which makes the 2.4 pF look like
    // roughly 138 pF at the grid.
    n.VCCS ("p", "k", "vw", "k", 100.0 / 62500.0);
    n.R ("p", "0", 100e3 * 440e3 / 540e3);
    n.R ("k", "0", 820.0);
    n.C ("k", "0", 25e-6);
    // The output is the grid node, not the plate: the triode counts here only as a load.
    return n.transfer ("src", "vw", twoPi * hz);
}

} // namespace

TEST (SuperReverbTonestackNormal, CoefficientsAtTheDefaultSetting)
{
    SuperReverbTonestackNormal f (44100.0f, 38461.538461538461);
    const double D[7] = {2.650088e+11, 9.094357e+9, 7.72169e+7, 49270.85, 4.697575, 1.171521e-4, 3.874315e-10};
    const double N[7] = {0.0, 1.56956e+8, 2100966.0, 773.7422, 0.1938204, 1.384594e-5, 1.173947e-12};
    const double* a = f.getLaplaceDenominator();
    const double* b = f.getLaplaceNumerator();
    // B/A is unchanged by a common factor, so the sets are matched on the constant term of the
    // denominator. The numerator uses the same factor, which keeps the overall gain under test.
    const double scale = D[0] / a[0]; // any common scale
    // The capacitors block DC, so this term must be exactly zero. It is also left out of the ratio
    // check below, where it would divide by zero.
    EXPECT_EQ (b[0], 0.0);
    for (int k = 0; k <= 6; ++k)
    {
        // The coefficients span some 21 powers of ten, so only a relative check treats them alike.
        EXPECT_NEAR (a[k] * scale / D[k], 1.0, 2e-6) << "s^" << k;
        if (k > 0)
        {
            EXPECT_NEAR (b[k] * scale / N[k], 1.0, 2e-6) << "s^" << k;
        }
    }
}

TEST (SuperReverbTonestackNormal, MagnitudeTable)
{
    struct Row
    {
        Knobs knobs;
        double dB[8];
    };
    const double hz[8] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
    // The first row is the reference, and the others move bass, middle, treble, volume or the
    // switch. With volume at 1 the switch changes nothing; at 0.1 it lifts 5 kHz from -44.69 to
    // -34.12 dB.
    const Row rows[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f, 1.0f}, {-31.10, -31.49, -33.02, -37.76, -34.36, -27.10, -20.39, -18.38}},
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.0f}, {-31.10, -31.50, -33.07, -38.08, -35.55, -30.43, -28.11, -29.81}},
        {{0.0f, 0.5f, 0.5f, 0.5f, 1.0f}, {-44.53, -44.02, -42.68, -38.07, -32.58, -26.45, -20.23, -18.33}},
        {{1.0f, 0.5f, 0.5f, 0.5f, 1.0f}, {-23.29, -25.78, -30.59, -39.94, -34.99, -27.18, -20.40, -18.39}},
        {{0.5f, 0.0f, 0.5f, 0.5f, 1.0f}, {-32.10, -32.53, -34.28, -41.21, -36.44, -28.10, -21.14, -19.09}},
        {{0.5f, 1.0f, 0.5f, 0.5f, 1.0f}, {-30.25, -30.60, -31.94, -35.40, -32.67, -26.22, -19.75, -17.79}},
        {{0.5f, 0.5f, 0.0f, 0.5f, 1.0f}, {-30.15, -30.44, -31.60, -35.32, -38.28, -38.60, -35.71, -34.19}},
        {{0.5f, 0.5f, 1.0f, 0.5f, 1.0f}, {-31.95, -32.42, -34.21, -36.77, -29.68, -22.54, -15.76, -13.39}},
        {{0.5f, 0.5f, 0.5f, 1.0f, 1.0f}, {-14.89, -15.29, -16.88, -21.94, -19.49, -14.48, -11.76, -12.00}},
        {{0.5f, 0.5f, 0.5f, 1.0f, 0.0f}, {-14.89, -15.29, -16.88, -21.94, -19.49, -14.48, -11.76, -12.00}},
        {{0.5f, 0.5f, 0.5f, 0.1f, 1.0f}, {-48.91, -49.29, -50.81, -55.40, -51.61, -43.45, -34.12, -28.76}},
        {{0.5f, 0.5f, 0.5f, 0.1f, 0.0f}, {-48.91, -49.31, -50.88, -55.88, -53.31, -48.01, -44.69, -44.06}},
    };
    SuperReverbTonestackNormal f (44100.0f, 38461.538461538461);
    for (const auto& row : rows)
    {
        apply (f, row.knobs);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (decibels (analog (f, hz[i])), row.dB[i], 0.011)
                << "knobs " << row.knobs.bass << " " << row.knobs.middle << " " << row.knobs.treble << " "
                << row.knobs.volume << " " << row.knobs.bright << " at " << hz[i] << " Hz";
    }
}

TEST (SuperReverbTonestackNormal, MatchesANodalSolveOfTheSchematicAtRandomSettings)
{
    // The fixed seed lets a failing trial be run again with the same settings.
    std::mt19937 rng (18);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_real_distribution<double> impedance (1e3, 1e5);
    SuperReverbTonestackNormal reference (44100.0f, firstStageImpedance);
    for (int trial = 0; trial < 40; ++trial)
    {
        Knobs k{knob (rng), knob (rng), knob (rng), knob (rng), knob (rng)};
        // Trials 0 and 1 have all pots at the bottom with the switch off and then on; trials 2 and
        // 3 do the same at the top.
        if (trial < 4) // the corners first
            k = trial < 2 ? Knobs{0, 0, 0, 0, trial == 0 ? 0.0f : 1.0f} : Knobs{1, 1, 1, 1, trial == 2 ? 0.0f : 1.0f};
        // Odd trials use the model's own impedance, even ones a random value from 1 k to 100 k.
        const double zs = trial % 2 ? firstStageImpedance : impedance (rng);
        SuperReverbTonestackNormal f (44100.0f, zs);
        apply (f, k);
        for (double hz : {1.0, 20.0, 120.0, 700.0, 3000.0, 12000.0, 40000.0})
        {
            const Complex expected = nodalResponse (k, zs, hz);
            // The difference is complex, so phase errors count too. It is taken relative to the
            // expected value because the response varies widely in size, and a fixed limit would
            // hide errors where it is small.
            EXPECT_LT (std::abs (analog (f, hz) - expected), 1e-8 * std::abs (expected))
                << "trial " << trial << " at " << hz << " Hz";
        }
        EXPECT_EQ (f.getLaplaceNumerator()[0], 0.0);
    }
}

TEST (SuperReverbTonestackNormal, AnIdealSourceGivesTheNodalSolution)
{
    // A source impedance of 0 is a valid circuit (an ideal voltage source); tiny ones approach it.
    for (double zs : {0.0, 1e-9, 1.0})
    {
        // The mid setting and both ends of travel are tried, as a formula that divides by the
        // impedance would break down at 0 and lose accuracy at 1e-9.
        for (const Knobs& k : {Knobs{0.5f, 0.5f, 0.5f, 0.5f, 1.0f}, Knobs{0, 0, 0, 0, 0}, Knobs{1, 1, 1, 1, 1}})
        {
            SuperReverbTonestackNormal f (44100.0f, zs);
            apply (f, k);
            // The comparison below sees only the analog side, so the digital arrays are checked
            // here.
            for (int i = 0; i <= 6; ++i)
                EXPECT_TRUE (std::isfinite (f.getZetaDenominator()[i]) && std::isfinite (f.getZetaNumerator()[i]))
                    << zs;
            for (double hz : {1.0, 50.0, 700.0, 5000.0, 20000.0})
            {
                const Complex expected = nodalResponse (k, zs, hz);
                EXPECT_LT (std::abs (analog (f, hz) - expected), 1e-8 * std::abs (expected))
                    << "zs " << zs << " at " << hz << " Hz";
            }
        }
    }
}

TEST (SuperReverbTonestackNormal, DigitalResponseIsTheAnalogOneAtTheWarpedFrequency)
{
    // The shift depends on the rate: the bilinear transform takes 15 kHz to about 25.6 kHz at 44.1
    // kHz, but only to about 15.4 kHz at 176.4 kHz.
    for (float rate : {44100.0f, 176400.0f})
    {
        SuperReverbTonestackNormal f (rate, firstStageImpedance);
        apply (f, {0.3f, 0.8f, 0.6f, 0.4f, 1.0f});
        // The direct form of order 6 at 4x the audio rate is evaluated with some loss of precision at low
        // frequencies; 1e-4 still tells a wrong transform or a pre-warp at once.
        expectDigitalIsWarpedAnalog (f, 6, rate, {30.0, 300.0, 3000.0, 15000.0}, 1e-4);
    }
}

TEST (SuperReverbTonestackNormal, KnobEdges)
{
    SuperReverbTonestackNormal f (44100.0f, firstStageImpedance);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float bright;
        double picofarads;
    };
    // The switch turns at 0.5 inclusive, giving 120 pF times 0.005 or 0.995. Values outside 0 to 1
    // act like the nearer end.
    for (const Case c : {Case{0.0f, 0.6}, Case{0.49f, 0.6}, Case{0.5f, 119.4}, Case{1.0f, 119.4}, Case{nan, 119.4},
                         Case{-3.0f, 0.6}, Case{1e30f, 119.4}})
    {
        f.setParameter (SuperReverbTonestackNormal::bright, c.bright, true);
        EXPECT_NEAR (f.getElements().brightCapacitance * 1e12, c.picofarads, 1e-6) << c.bright;
    }

    // A NaN pot reads as the upper limit; the volume pot at 0 leaves a 5 k ground leg (never silent).
    f.setParameter (SuperReverbTonestackNormal::treble, nan, true);
    // NaN is not ignored here as it is by the model's bias and tube type rows: it moves the pot to
    // 248.75 k.
    EXPECT_NEAR (f.getElements().trebleLower, 250e3 * double (0.995f), 1e-6);
    f.setParameter (SuperReverbTonestackNormal::volume, 0.0f, true);
    EXPECT_NEAR (f.getElements().volumeLower, 1e6 * double (0.005f), 1e-6);
    // 1e-4 is -80 dB. Treble is still at its upper limit from the step before.
    EXPECT_GT (std::abs (analog (f, 1000.0)), 1e-4);
    for (int k = 0; k <= 6; ++k)
        EXPECT_TRUE (std::isfinite (f.getLaplaceDenominator()[k]) && std::isfinite (f.getZetaDenominator()[k]));
}

TEST (SuperReverbTonestackNormal, RateChangeKeepsTheAnalogCoefficients)
{
    SuperReverbTonestackNormal f (44100.0f, firstStageImpedance);
    apply (f, {0.2f, 0.7f, 0.9f, 0.3f, 0.0f});
    double a[7], b[7];
    // The values are copied because the getters return pointers into the filter, and comparing
    // through those after the change would compare the arrays with themselves.
    for (int k = 0; k <= 6; ++k)
    {
        a[k] = f.getLaplaceDenominator()[k];
        b[k] = f.getLaplaceNumerator()[k];
    }
    const double z1 = f.getZetaDenominator()[1];
    f.setSampleRate (176400.0f);
    for (int k = 0; k <= 6; ++k)
    {
        EXPECT_EQ (f.getLaplaceDenominator()[k], a[k]);
        EXPECT_EQ (f.getLaplaceNumerator()[k], b[k]);
    }
    // Without this check, a setSampleRate that did nothing would pass.
    EXPECT_NE (f.getZetaDenominator()[1], z1);
}
