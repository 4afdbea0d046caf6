/*
 * Checks the knob-dependent networks against tabulated levels and, for the lead tone stack,
 * against a nodal solve of its schematic. Each test builds a filter for one source resistance,
 * sets its knobs with immediate update and reads the Laplace coefficients directly, so most
 * results do not depend on the sample rate. Besides levels, the tests pin down structure: which
 * coefficients are exactly zero, which zeros stay put when knobs move, and what gain remains at DC
 * and at infinite frequency.
 */
#include "NetworkTestSupport.h"

#include <uberschall/UberschallInterstage12Clean.h>
#include <uberschall/UberschallInterstage12Lead.h>
#include <uberschall/UberschallLinearizedPowerAmpClean.h>
#include <uberschall/UberschallLinearizedPowerAmpLead.h>
#include <uberschall/UberschallTonestackClean.h>
#include <uberschall/UberschallTonestackLead.h>

#include <support/NodalSolver.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace CorvaneLib;
using namespace UberschallTesting;

namespace
{
// The columns of the reference tables follow this order; the lead tone stack rows add a seventh,
// the limit at infinite frequency.
const double referenceHz[6] = {20, 100, 400, 1000, 3000, 10000};

// Gain at infinite frequency in dB, from the highest power of s that either polynomial uses.
// Powers absent from both are skipped, or the ratio would be 0/0: the lead tone stack has no s^5
// terms, so its s^4 pair is used. If only the numerator lacks that power, the result is minus
// infinity.
template <typename Filter>
double highFrequencyDb (const Filter& f)
{
    const int n = Filter::order;
    const double* a = f.getLaplaceDenominator();
    const double* b = f.getLaplaceNumerator();
    int top = n;
    while (top > 0 && a[top] == 0.0 && b[top] == 0.0)
        --top;
    return 20.0 * std::log10 (std::abs (b[top] / a[top]));
}

} // namespace

TEST (UberschallLeadInterstage12, MagnitudeAtOneKilohertzFollowsTheGainKnob)
{
    struct Case
    {
        float gain;
        double rs, magnitude;
    };
    // The last case repeats gain 0.5 with a 40k source, whose loading lowers the level from 0.0637
    // to 0.0594, about 0.6 dB.
    for (const Case& c : {Case{0.0f, 0.0, 0.0034815}, Case{0.5f, 0.0, 0.0637314}, Case{1.0f, 0.0, 0.225921},
                          Case{0.5f, 40000.0, 0.0593921}})
    {
        UberschallInterstage12Lead f (176400.0f, c.rs);
        f.setParameter (0, c.gain, true);
        EXPECT_NEAR (std::abs (analog (f, Complex (0, twoPi * 1000))) / c.magnitude, 1.0, 1e-5) << c.gain;
        // With the s^0 and s^1 terms both exactly zero, the network has a double zero at DC for
        // each gain setting.
        EXPECT_EQ (f.getLaplaceNumerator()[0], 0.0);
        EXPECT_EQ (f.getLaplaceNumerator()[1], 0.0);
    }
}

TEST (UberschallPowerAmp, DCGainsFollowPresenceAndTheControl)
{
    struct Case
    {
        float presence, control;
        double clean, lead;
    };
    // The first three cases sweep presence with the control at 0.5; the last two sweep the control
    // with presence at 0.5. The gains are negative, so the comparison also checks the sign.
    for (const Case& c : {Case{0.5f, 0.5f, -8.31708, -6.53742}, Case{0.0f, 0.5f, -8.10489, -5.75052},
                          Case{1.0f, 0.5f, -8.66350, -8.62915}, Case{0.5f, 1.0f, -19.0239, -15.0040},
                          Case{0.5f, 0.0f, -0.399500, -0.313232}})
    {
        UberschallLinearizedPowerAmpClean clean (176400.0f, 70000.0);
        UberschallLinearizedPowerAmpLead lead (176400.0f, 70000.0);
        clean.setParameter (0, c.presence, true);
        clean.setParameter (1, c.control, true);
        lead.setParameter (0, c.presence, true);
        lead.setParameter (1, c.control, true);
        // At s = 0 only the constant terms remain, so their ratio is the DC gain. The tolerance
        // takes the absolute value because a negative one could not be met.
        EXPECT_NEAR (clean.getLaplaceNumerator()[0] / clean.getLaplaceDenominator()[0], c.clean, 1e-5 * std::abs (c.clean));
        EXPECT_NEAR (lead.getLaplaceNumerator()[0] / lead.getLaplaceDenominator()[0], c.lead, 1e-5 * std::abs (c.lead));
        // The bilinear transform keeps the DC gain.
        EXPECT_NEAR (digital (clean, 0.0).real(), c.clean, 1e-4 * std::abs (c.clean));
        EXPECT_NEAR (digital (lead, 0.0).real(), c.lead, 1e-4 * std::abs (c.lead));
    }
}

TEST (UberschallCleanInterstage12, MatchesTheReferenceRowsAndKeepsItsFixedZeros)
{
    struct Row
    {
        float bass, gain;
        double rs;
        double db[6];
        double dc;
    };
    const Row rows[] = {
        {0.5f, 0.5f, 0.0, {-44.61, -40.70, -37.63, -33.45, -25.12, -17.60}, 0.005489},
        {0.5f, 0.5f, 38e3, {-45.23, -41.59, -38.73, -34.59, -26.48, -20.25}, 0.005121},
        {1.0f, 1.0f, 0.0, {-15.31, -12.62, -11.47, -10.88, -9.67, -10.40}, 0.1629},
        {0.0f, 1.0f, 0.0, {-52.14, -39.92, -28.62, -21.28, -14.91, -12.58}, 0.001244},
        {1.0f, 0.2f, 38e3, {-43.01, -40.48, -39.26, -37.92, -32.67, -24.94}, 0.00674},
    };
    for (const Row& r : rows)
    {
        UberschallInterstage12Clean f (176400.0f, r.rs);
        f.setParameter (0, r.bass, true);
        f.setParameter (1, r.gain, true);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (analogDb (f, referenceHz[i]), r.db[i], 0.01) << r.bass << " " << r.gain << " " << referenceHz[i];
        // The tolerance is relative, as the DC gains in the table span more than a factor of 100.
        EXPECT_NEAR (std::abs (analog (f, 0.0)), r.dc, 0.0005 * r.dc);
        // DC from the resistive skeleton alone.
        const double rBass = 200e3 * audio (r.bass), gLo = 1e6 * audio (r.gain);
        // With the capacitors open, u is the series path to the bass resistor and v the path after
        // it, which also loads it. Dividing at the bass resistor and again by gLo / v gives the
        // expression below. A source of 38k raises u from 499k to 537k, which lowers the first
        // row's gain of 0.005489 to the second row's 0.005121.
        const double u = r.rs + 499e3, v = 599e3 + 1e6;
        EXPECT_NEAR (std::abs (analog (f, 0.0)), rBass * gLo / (u * v + rBass * (u + v)), 2e-5 * r.dc);
        // The numerator must almost vanish at these three points in each row, so neither knobs nor
        // source resistance may move these zeros.
        for (double zero : {-140.783, -21276.6, -1.23149e7})
            EXPECT_LT (relativeNumerator (f, zero), 2e-5) << zero;
    }
    UberschallInterstage12Clean unloaded (176400.0f, 0.0);
    // Without source resistance the s^7 terms are equal and the input reaches the output
    // unattenuated at infinite frequency. With 38k in series the same limit falls to about -36 dB.
    EXPECT_NEAR (unloaded.getLaplaceNumerator()[7] / unloaded.getLaplaceDenominator()[7], 1.0, 1e-6);
    UberschallInterstage12Clean loaded (176400.0f, 38000.0);
    EXPECT_NEAR (highFrequencyDb (loaded), -36.18, 0.01);
}

TEST (UberschallLeadTonestack, MatchesTheReferenceRows)
{
    struct Row
    {
        float knobs[5];
        double rs;
        double db[7];
    };
    const Row rows[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 0.0, {-22.88, -20.65, -24.83, -26.70, -26.44, -26.36, -38.98}},
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 38e3, {-24.11, -23.50, -29.60, -32.00, -31.92, -31.86, -44.49}},
        {{1.0f, 0.0f, 1.0f, 1.0f, 0.0f}, 0.0, {-5.58, -5.47, -12.38, -22.68, -6.95, -1.61, -2.26}},
        {{0.0f, 1.0f, 0.0f, 0.3f, 1.0f}, 38e3, {-38.36, -34.56, -34.28, -34.29, -34.65, -34.93, -43.67}},
    };
    for (const Row& r : rows)
    {
        UberschallTonestackLead f (176400.0f, r.rs);
        for (int k = 0; k < 5; ++k)
            f.setParameter (k, r.knobs[k], true);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (analogDb (f, referenceHz[i]), r.db[i], 0.01) << referenceHz[i];
        EXPECT_NEAR (highFrequencyDb (f), r.db[6], 0.01);
        EXPECT_EQ (f.getLaplaceNumerator()[0], 0.0);
        // The arrays have room for s^5, but numerator and denominator both end at s^4. A nonzero
        // term in only one of them would change the limit at infinite frequency.
        EXPECT_EQ (f.getLaplaceNumerator()[5], 0.0);
        EXPECT_EQ (f.getLaplaceDenominator()[5], 0.0);
        // This time constant is 18.7906k times 12.2366 pF, the load branch of the schematic in the
        // next test. At that value of s the series branch has zero impedance and shorts the
        // output, whatever the knobs do.
        EXPECT_LT (relativeNumerator (f, -1.0 / 2.29933e-7), 1e-5);
    }
}

TEST (UberschallLeadTonestack, EqualsANodalSolveOfItsSchematicAtRandomKnobs)
{
    // A fixed seed repeats the same 40 settings in each run, so a failing trial number can be
    // reproduced.
    std::mt19937 random (16);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_real_distribution<double> source (0.0, 100e3);
    for (int trial = 0; trial < 40; ++trial)
    {
        float k[5];
        for (auto& x : k)
            x = trial < 2 ? float (trial) : knob (random); // both extremes first
        const double rs = trial == 0 ? 0.0 : source (random);
        UberschallTonestackLead f (176400.0f, rs);
        for (int i = 0; i < 5; ++i)
            f.setParameter (i, k[i], true);

        // Each pot is split into two resistors that add up to its full value: m = 0.25 puts 18.75k
        // above the mid wiper and 6.25k below it.
        const double rBass = 1e6 * audio (k[0]), m = linear (k[1]), t = audio (k[2]), u = audio (k[3]);
        Corvane::Testing::NodalSolver net;
        net.R ("vin", "IN", rs > 0 ? rs : 1e-9);
        net.R ("IN", "S", 33e3);
        // The fifth knob acts on a capacitor instead of a resistor, adding up to 270 pF to a fixed
        // 270 pF.
        net.C ("IN", "TT", 270e-12 + 270e-12 * linear (k[4]));
        net.R ("TT", "OUT", 500e3 * (1 - t));
        net.R ("OUT", "BT", 500e3 * t);
        // In parallel with the lower part of the treble pot, so the resistance there does not
        // follow t linearly.
        net.R ("OUT", "BT", 270e3);
        net.R ("BT", "MT", rBass);
        net.R ("MT", "MW", 25e3 * (1 - m));
        net.R ("MW", "0", 25e3 * m);
        net.C ("S", "BT", 44e-9);
        net.C ("S", "MW", 22e-9);
        net.R ("OUT", "VW", 500e3 * (1 - u));
        net.R ("VW", "0", 500e3 * u);
        net.R ("VW", "0", 1e6);
        net.R ("VW", "0", 10.5039e6);
        net.R ("VW", "LD", 18.7906e3);
        net.C ("LD", "0", 12.2366e-12);
        for (double hz : {7.0, 60.0, 450.0, 2500.0, 12000.0, 60000.0})
        {
            const Complex expected = net.transfer ("vin", "VW", twoPi * hz);
            // The complex ratio is compared with 1, so gain, phase and absolute level must all
            // agree; no scale factor is allowed for.
            EXPECT_LT (std::abs (analog (f, Complex (0, twoPi * hz)) / expected - 1.0), 1e-7) << trial << " " << hz;
        }
    }
}
