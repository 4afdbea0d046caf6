/*
 * Checks the amplifier's circuit filters one by one, comparing their Laplace coefficients with
 * circuit values and with a nodal solve, and their digital coefficients with the Laplace ones. The
 * digital checks rest on one relation: the bilinear transform maps each digital frequency onto a
 * warped analog frequency, so the two responses must agree there up to rounding. The last test
 * covers updates, where a listener shows whether a rate or knob call really recomputed anything.
 * Filters are built locally in each test, so no state passes between tests.
 */
#include "NetworkTestSupport.h"

#include <uberschall/UberschallInputFilter.h>
#include <uberschall/UberschallInterstage12Clean.h>
#include <uberschall/UberschallInterstage12Lead.h>
#include <uberschall/UberschallInterstage23Lead.h>
#include <uberschall/UberschallInterstage34Lead.h>
#include <uberschall/UberschallLinearizedPowerAmpClean.h>
#include <uberschall/UberschallLinearizedPowerAmpLead.h>
#include <uberschall/UberschallTonestackClean.h>
#include <uberschall/UberschallTonestackLead.h>

#include <support/NodalSolver.h>

#include <gtest/gtest.h>

#include <vector>

using namespace CorvaneLib;
using namespace UberschallTesting;

namespace
{
// Counts notifications without looking at the coefficients, so a recomputation is seen even when
// it gives the same values.
struct CountingListener : BaseIIRFilter<double>::CoefficentsChangeListener
{
    int calls = 0;
    void onCoefficientsChange (BaseIIRFilter<double>*, const double*, const double*, const double*, const double*,
                               int) override
    {
        ++calls;
    }
};

// Returns the largest relative error between the digital response and the analog one at the warped
// frequency. Dividing by the analog magnitude needs a nonzero response, so DC is not among the
// probes. The 40 kHz probe needs a sample rate above 80 kHz to stay below Nyquist.
template <typename Filter>
double worstWarpedError (const Filter& f)
{
    double worst = 0.0;
    for (double hz : {20.0, 200.0, 1000.0, 5000.0, 15000.0, 40000.0})
    {
        const Complex d = digital (f, hz);
        const Complex a = analog (f, Complex (0.0, warped (hz, f.getSampleRate())));
        worst = std::max (worst, std::abs (d - a) / std::abs (a));
    }
    return worst;
}
} // namespace

TEST (UberschallFixedFilters, InputNetworkPassesDCAt200Over201AndSettlesAtItsHighFrequencyRatio)
{
    UberschallInputFilter input (176400.0f, 5000.0);
    EXPECT_NEAR (std::abs (analog (input, 0.0)), 200.0 / 201.0, 1e-12);
    // 1e12 rad/s stands in for infinity: only the highest powers of s still count there, so the
    // gain is the ratio of the leading coefficients, about 0.0083.
    EXPECT_NEAR (std::abs (analog (input, Complex (0.0, 1e12))), 1707.5514705882356 / 205036.91420029415, 1e-9);
    // Digital DC gain: the transform keeps it.
    EXPECT_NEAR (std::abs (digital (input, 0.0)), 200.0 / 201.0, 1e-9);
}

TEST (UberschallFixedFilters, LeadCouplingNetworksBlockDCAtEveryRate)
{
    for (float rate : {44100.0f, 96000.0f, 176400.0f})
    {
        UberschallInterstage23Lead v2v3 (rate, 38000.0);
        UberschallInterstage34Lead v3v4 (rate, 52000.0);
        // An exact comparison is possible because the constant term of the numerator is zero
        // itself, not a small result of rounding.
        EXPECT_EQ (v2v3.getLaplaceNumerator()[0], 0.0);
        EXPECT_EQ (v3v4.getLaplaceNumerator()[0], 0.0);
        // Zero against the passband, up to the rounding of the digital coefficients.
        EXPECT_LT (std::abs (digital (v2v3, 0.0)), 1e-9 * std::abs (digital (v2v3, 1000.0)));
        EXPECT_LT (std::abs (digital (v3v4, 0.0)), 1e-9 * std::abs (digital (v3v4, 1000.0)));
    }
}

TEST (UberschallFixedFilters, SourceImpedanceMovesOnlyTheV2V3Denominator)
{
    UberschallInterstage23Lead low (176400.0f, 20000.0), high (176400.0f, 60000.0);
    // Exact equality over s^0 to s^4: the source resistance must not enter the numerator at all,
    // not even as a common scale factor.
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ (low.getLaplaceNumerator()[k], high.getLaplaceNumerator()[k]);
    EXPECT_NE (low.getLaplaceDenominator()[1], high.getLaplaceDenominator()[1]);
    // The numerators are equal, so the lower level at 10 kHz with 60k comes from the denominator
    // alone.
    EXPECT_GT (std::abs (analog (low, Complex (0, twoPi * 10000))), std::abs (analog (high, Complex (0, twoPi * 10000))));
}

TEST (UberschallFixedFilters, V3V4NetworkIsItsSchematicUpToOneFactor)
{
    // Source Rs into P; 1 nF P-ground; 22 nF P-A; 470k A-ground; 470k A-B; 1418.2026 Ohm + 99.655294 pF
    // B-ground; output at B.
    for (double rs : {0.0, 10e3, 47e3, 100e3})
    {
        UberschallInterstage34Lead filter (176400.0f, rs);
        Corvane::Testing::NodalSolver net;
        // A nodal solve works with conductances, and a resistance of zero would make one infinite,
        // so 1 nano-ohm takes its place.
        net.R ("in", "P", rs > 0 ? rs : 1e-9);
        net.C ("P", "0", 1e-9);
        net.C ("P", "A", 22e-9);
        net.R ("A", "0", 470e3);
        net.R ("A", "B", 470e3);
        net.R ("B", "M", 1418.2026);
        net.C ("M", "0", 99.655294e-12);
        // The ratio at 1 kHz fixes the one free factor. Dividing the other ratios by it cancels a
        // constant gain, so the loop checks the shape in magnitude and phase but not the absolute
        // level.
        const double w0 = twoPi * 1000;
        const Complex factor = analog (filter, Complex (0, w0)) / net.transfer ("in", "B", w0);
        for (double hz : {5.0, 50.0, 300.0, 3000.0, 20000.0, 80000.0})
        {
            const Complex ratio = analog (filter, Complex (0, twoPi * hz)) / net.transfer ("in", "B", twoPi * hz);
            EXPECT_NEAR (std::abs (ratio / factor - 1.0), 0.0, 1e-6) << rs << " " << hz;
        }
    }
}

TEST (UberschallFilters, DigitalResponseIsTheAnalogOneAtTheWarpedFrequency)
{
    // At this rate Nyquist is 88.2 kHz, which leaves room for the highest probe of the error
    // helper.
    const float rate = 176400.0f;
    UberschallInputFilter input (rate, 5000.0);
    UberschallInterstage23Lead v2v3 (rate, 38000.0);
    UberschallInterstage34Lead v3v4 (rate, 52000.0);
    UberschallInterstage12Clean cleanV1V2 (rate, 38000.0);
    UberschallInterstage12Lead leadV1V2 (rate, 38000.0);
    UberschallLinearizedPowerAmpClean cleanAmp (rate, 70000.0);
    UberschallLinearizedPowerAmpLead leadAmp (rate, 70000.0);
    UberschallTonestackLead leadStack (rate, 30000.0);
    UberschallTonestackClean cleanStack (rate, 38000.0);
    EXPECT_LT (worstWarpedError (input), 1e-7);
    EXPECT_LT (worstWarpedError (v2v3), 1e-7);
    EXPECT_LT (worstWarpedError (v3v4), 1e-7);
    // Sixth and seventh order in one direct form: the digital coefficients carry more rounding.
    EXPECT_LT (worstWarpedError (cleanV1V2), 2e-5);
    EXPECT_LT (worstWarpedError (leadV1V2), 2e-5);
    EXPECT_LT (worstWarpedError (cleanAmp), 2e-5);
    EXPECT_LT (worstWarpedError (leadAmp), 2e-5);
    EXPECT_LT (worstWarpedError (leadStack), 2e-6);
    EXPECT_LT (worstWarpedError (cleanStack), 2e-6);
}

TEST (UberschallFilters, RateChangeRetransformsOnceAndTheSameRateDoesNothing)
{
    UberschallInterstage23Lead fixed (44100.0f, 38000.0);
    UberschallTonestackLead stack (44100.0f, 30000.0);
    CountingListener fixedCount, stackCount;
    // The listeners are attached after construction, so the first transform at 44.1 kHz is not in
    // the counts.
    fixed.addCoefficientsChangeListener (&fixedCount);
    stack.addCoefficientsChangeListener (&stackCount);
    fixed.setSampleRate (44100.0f);
    stack.setSampleRate (44100.0f);
    EXPECT_EQ (fixedCount.calls, 0);
    EXPECT_EQ (stackCount.calls, 0);
    fixed.setSampleRate (176400.0f);
    stack.setSampleRate (176400.0f);
    EXPECT_EQ (fixedCount.calls, 1);
    EXPECT_EQ (stackCount.calls, 1);
    // Checks the new coefficients too, since a notification alone would not show that they belong
    // to 176.4 kHz.
    EXPECT_LT (worstWarpedError (fixed), 1e-7);
    // Storing without update leaves every coefficient and tells nobody.
    std::vector<double> before (stack.getLaplaceDenominator(), stack.getLaplaceDenominator() + 6);
    // The third argument decides whether the stored knob value is also worked into the
    // coefficients. With false, the count stays at 1 and the six denominator terms must match the
    // snapshot bit for bit.
    stack.setParameter (2, 0.9f, false);
    EXPECT_EQ (stackCount.calls, 1);
    EXPECT_EQ (std::vector<double> (stack.getLaplaceDenominator(), stack.getLaplaceDenominator() + 6), before);
}
