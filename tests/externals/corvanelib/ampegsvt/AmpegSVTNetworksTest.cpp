/*
 * Checks the analog and digital coefficients of five amplifier network filters against reference
 * numbers and against a numeric solve of each circuit. A test builds a filter, sets its controls
 * by index, then reads its Laplace arrays (ascending in s) or zeta arrays (ascending in z^-1) and
 * evaluates them with the helpers from NetworkSchematics.h. Where a schematic is used, the same
 * element values go to the nodal solver and the two complex responses are compared across
 * frequency. Further tests pin down how raw control values, including NaN and out-of-range ones,
 * turn into switch positions and pot resistances.
 */
#include "NetworkSchematics.h"

#include <ampegsvt/AmpegSVTInputFilter.h>
#include <ampegsvt/AmpegSVTInterstage23Channel1.h>
#include <ampegsvt/AmpegSVTLinearizedPowerAmp.h>
#include <ampegsvt/AmpegSVTMidControlChannel1.h>
#include <ampegsvt/AmpegSVTTonestackChannel1.h>
#include <framework/KnobTaper.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace AmpegSVTTests;
using CorvaneLib::AmpegSVTInputFilter;
using CorvaneLib::AmpegSVTInterstage23Channel1;
using CorvaneLib::AmpegSVTLinearizedPowerAmp;
using CorvaneLib::AmpegSVTMidControlChannel1;
using CorvaneLib::AmpegSVTTonestackChannel1;

namespace
{
// Stands in for a broken control value. Every ordered comparison with NaN is false, so the
// expected result shows which branch a decoder falls into when its range checks fail.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Compares by quotient, because the coefficients run from about 1e-20 to 1e37 and no absolute
// tolerance would suit them all. An expected value of 0 cannot be divided by, so it demands an
// exact zero; the leading zeros in the numerator tables rely on this.
void expectRelative (double actual, double expected, double tolerance, const char* what)
{
    if (expected == 0.0)
        EXPECT_EQ (actual, 0.0) << what;
    else
        EXPECT_NEAR (actual / expected, 1.0, tolerance) << what << ": " << actual << " vs " << expected;
}

/** Compares a filter's analog arrays with the nodal solve of its schematic over the audio band and beyond. */
template <typename Filter>
void expectMatchesSchematic (const Filter& filter, const Corvane::Testing::NodalSolver& net, double tolerance,
                             const std::string& what)
{
    // The points reach well past the audio band on both sides, so an error in the lowest or
    // highest order coefficients, which dominate there, also shows.
    for (double hz : {1.0, 20.0, 50.0, 200.0, 630.0, 1000.0, 3000.0, 10000.0, 20000.0, 80000.0})
    {
        const double w = 2.0 * pi * hz;
        const Complex expected = net.transfer ("vs", "out", w);
        const Complex actual =
            analogResponse (filter.getLaplaceNumerator(), filter.getLaplaceDenominator(), Filter::order, w);
        // The difference is taken between complex values before the magnitude, so an error in
        // phase or sign fails even where the levels agree. The bound scales with the expected
        // response, which keeps it meaningful inside a deep notch.
        EXPECT_LT (std::abs (actual - expected), tolerance * std::abs (expected)) << what << " at " << hz << " Hz";
    }
}
} // namespace

//==============================================================================
// Input network

TEST (AmpegSVTInputFilter, ReferenceCoefficientsAndGainsPerPosition)
{
    struct Case
    {
        float switchValue;
        double a0, a1, a2, dcGain, nyquistGain, dcGainWithoutSource;
    };
    // One row for each switch position. Row order does not matter, since each pass builds a new
    // filter and sets the switch from the row itself.
    const Case cases[] = {
        {0.0f, 3.453734789823875e12, 1.678816199206849e7, 0.1237872048413307, 0.9907997169, 0.4347793861, 0.9916769966},
        {1.0f, 9.264271975906712e10, 3.444645725421052e6, 2.293478839150172, 0.3074281509, 0.4155585061, 0.3179127914}};
    for (const auto& c : cases)
    {
        AmpegSVTInputFilter filter (44100.0f);
        filter.setParameter (0, c.switchValue, true);
        const double* a = filter.getLaplaceDenominator();
        expectRelative (a[0], c.a0, 1e-13, "a0");
        expectRelative (a[1], c.a1, 1e-13, "a1");
        expectRelative (a[2], c.a2, 1e-13, "a2");
        // Both rates must give the same DC and Nyquist gains. That holds for a bilinear transform,
        // which maps s = 0 to DC and infinite s to Nyquist whatever the rate, so the gains there
        // depend only on the analog coefficients.
        for (float rate : {44100.0f, 176400.0f})
        {
            filter.setSampleRate (rate);
            EXPECT_NEAR (std::abs (digitalResponse (filter.getZetaNumerator(), filter.getZetaDenominator(), 2, 0.0, rate)),
                         c.dcGain, 1e-9);
            EXPECT_NEAR (std::abs (digitalResponse (filter.getZetaNumerator(), filter.getZetaDenominator(), 2, rate / 2, rate)),
                         c.nyquistGain, 1e-9);
        }
        // Without source impedance: unity at high frequencies, the plain divider at DC.
        AmpegSVTInputFilter ideal (44100.0f, 0.0);
        ideal.setParameter (0, c.switchValue, true);
        // At infinite frequency only the highest-order terms count, so equal s² coefficients mean
        // a gain of exactly one.
        EXPECT_DOUBLE_EQ (ideal.getLaplaceDenominator()[2], ideal.getLaplaceNumerator()[2]);
        EXPECT_NEAR (ideal.getLaplaceNumerator()[0] / ideal.getLaplaceDenominator()[0], c.dcGainWithoutSource, 1e-9);

        // The filter was built without a source impedance argument, so its default must agree with
        // the 5000 Ω given to the schematic here. The loop above left it at 176.4 kHz, which has
        // no bearing on this comparison of analog arrays.
        expectMatchesSchematic (filter, inputNetwork (c.switchValue >= 0.5f ? 1 : 0, 5000.0), 1e-9, "input network");
    }
}

TEST (AmpegSVTInputFilter, SwitchDecoding)
{
    // The switch flips at 0.5 inclusive: 0.49999997f is the nearest float below it and still gives
    // 0. Values beyond 0..1 are accepted and land on the nearer position, and NaN gives 0.
    const std::pair<float, int> cases[] = {{0.5f, 1}, {0.49999997f, 0}, {0.0f, 0}, {1.0f, 1}, {notANumber, 0}, {-3.0f, 0}, {7.0f, 1}};
    for (auto [value, position] : cases)
        EXPECT_EQ (AmpegSVTInputFilter::switchPosition (value), position) << value;
}

//==============================================================================
// Power-amplifier network

TEST (AmpegSVTLinearizedPowerAmp, ConstructionAndPotLaw)
{
    AmpegSVTLinearizedPowerAmp first (AmpegSVTLinearizedPowerAmp::Output::First, 44100.0f);
    AmpegSVTLinearizedPowerAmp second (AmpegSVTLinearizedPowerAmp::Output::Second, 44100.0f);
    // No position has been set yet, so these values belong to the default one. They match 0.5:
    // with R = 2307.69 Ω, a1 = 6.71747e28 - 7.06106e25 * R gives -9.577e28. Exact comparison means
    // that even a reordering of the arithmetic that changes the last bit fails here.
    EXPECT_EQ (first.getLaplaceDenominator()[0], -2.087964834859205e34);
    EXPECT_EQ (first.getLaplaceDenominator()[1], -9.577269269033e28);
    EXPECT_EQ (first.getLaplaceDenominator()[2], -7.273061955814839e21);
    EXPECT_EQ (first.getLaplaceNumerator()[0], 4.962719612318716e37);
    EXPECT_EQ (first.getLaplaceNumerator()[1], 1.3200579922678816e30);
    EXPECT_EQ (second.getLaplaceNumerator()[0], -5.713128606152413e36);
    EXPECT_EQ (second.getLaplaceNumerator()[1], -1.5196629401922017e29);

    EXPECT_EQ (AmpegSVTLinearizedPowerAmp::potResistance (0.0f), 74.99999832361937);
    EXPECT_EQ (AmpegSVTLinearizedPowerAmp::potResistance (0.5f), 2307.6923936605453);
    EXPECT_EQ (AmpegSVTLinearizedPowerAmp::potResistance (1.0f), 14925.000071525574);
    // NaN ends at the upper end of the pot, while negative positions are held at the lower end.
    EXPECT_EQ (AmpegSVTLinearizedPowerAmp::potResistance (notANumber), AmpegSVTLinearizedPowerAmp::potResistance (1.0f));
    EXPECT_EQ (AmpegSVTLinearizedPowerAmp::potResistance (-2.0f), AmpegSVTLinearizedPowerAmp::potResistance (0.0f));
}

TEST (AmpegSVTLinearizedPowerAmp, LowFrequencyGainsNyquistZeroAndSharedDenominator)
{
    struct Case
    {
        float position;
        double first, second;
    };
    // The 0.5 row can be checked from the default coefficients: 4.96272e37 / -2.08796e34 =
    // -2376.82 for the first output and -5.71313e36 / -2.08796e34 = 273.62 for the second.
    const Case cases[] = {{0.0f, -4566.078194889543, 169.77939129685464},
                          {0.5f, -2376.8214528638655, 273.6218786241033},
                          {1.0f, -625.0174940613439, 356.7147735321054}};
    for (const auto& c : cases)
        for (float rate : {44100.0f, 176400.0f})
        {
            AmpegSVTLinearizedPowerAmp first (AmpegSVTLinearizedPowerAmp::Output::First, rate);
            AmpegSVTLinearizedPowerAmp second (AmpegSVTLinearizedPowerAmp::Output::Second, rate);
            first.setParameter (0, c.position, true);
            second.setParameter (0, c.position, true);
            for (int k = 0; k <= 2; ++k)
            {
                // Both outputs are taken from one network, so they have the same poles and differ
                // only in the numerator. Exact equality holds as long as both compute the
                // denominator with the same operations.
                EXPECT_EQ (first.getLaplaceDenominator()[k], second.getLaplaceDenominator()[k]);
                EXPECT_EQ (first.getZetaDenominator()[k], second.getZetaDenominator()[k]);
            }
            // At 0 Hz z^-1 is 1 and the response is real, so the real part keeps the sign. That
            // matters because the first output is inverting and the second is not.
            const double dcFirst = digitalResponse (first.getZetaNumerator(), first.getZetaDenominator(), 2, 0, rate).real();
            const double dcSecond = digitalResponse (second.getZetaNumerator(), second.getZetaDenominator(), 2, 0, rate).real();
            EXPECT_NEAR (dcFirst / c.first, 1.0, 1e-9);
            EXPECT_NEAR (dcSecond / c.second, 1.0, 1e-9);
            // The analog gain of the first output falls to zero at infinite frequency, which the
            // transform places at Nyquist. The tolerance is absolute because there is no nonzero
            // value to divide by.
            EXPECT_NEAR (std::abs (digitalResponse (first.getZetaNumerator(), first.getZetaDenominator(), 2, rate / 2, rate)),
                         0.0, 1e-6);
        }
}

TEST (AmpegSVTLinearizedPowerAmp, StabilityBoundaryOfTheBalancePot)
{
    // a1 changes sign at R = 951.3414 Ω (position ≈ 0.2714): positive below (unstable), negative above.
    const double rBoundary = 6.71747450460721e28 / 7.06105537219928e25;
    // This is the R at which a1 = 6.71747e28 - 7.06106e25 * R becomes zero.
    EXPECT_NEAR (rBoundary, 951.3414, 1e-3);
    AmpegSVTLinearizedPowerAmp filter (AmpegSVTLinearizedPowerAmp::Output::First, 176400.0f);
    filter.setParameter (0, 0.26f, true);
    // A second-order denominator has both roots in the left half plane only when its three
    // coefficients share one sign. a0 and a2 are negative here, so a positive a1 means growing
    // oscillation or growth.
    EXPECT_GT (filter.getLaplaceDenominator()[1], 0.0);
    filter.setParameter (0, AmpegSVTLinearizedPowerAmp::minimumStablePosition, true);
    EXPECT_LT (filter.getLaplaceDenominator()[1], 0.0);
    // The digital poles at the stable limit lie inside the unit circle: a step response settles.
    double y = 0;
    // At 176.4 kHz this is about 1.13 seconds of a constant input. Only the last output is kept,
    // and it must have reached the DC gain b0 / a0; an unstable filter would have diverged by
    // then.
    for (int i = 0; i < 200000; ++i)
        y = filter.process (1.0);
    const double dc = filter.getLaplaceNumerator()[0] / filter.getLaplaceDenominator()[0];
    EXPECT_NEAR (y / dc, 1.0, 1e-6);
}

//==============================================================================
// Interstage network

namespace
{
// One control setup of the interstage filter. The three floats are raw control values, before any
// decoding or limiting, and the source impedance is in ohms.
struct InterstageSetting
{
    float gain, ultraLow, ultraHigh;
    double sourceImpedance;
};

// The source impedance is fixed at construction, while the controls go in by index: 0 gain, 1
// ultra low, 2 ultra high. Callers read the coefficients straight after this without processing
// any samples. The caller owns the filter and must keep the pointer while it uses references or
// coefficient pointers taken from it.
std::unique_ptr<AmpegSVTInterstage23Channel1> makeInterstage (const InterstageSetting& s, float rate = 44100.0f)
{
    auto filter = std::make_unique<AmpegSVTInterstage23Channel1> (rate, s.sourceImpedance);
    filter->setParameter (0, s.gain, true);
    filter->setParameter (1, s.ultraLow, true);
    filter->setParameter (2, s.ultraHigh, true);
    return filter;
}

// Takes the element values from the filter itself instead of deriving them from the controls. The
// comparison therefore tests the coefficient formulas, while wrong switch decoding or pot limits
// would pass here and are covered by the edge test below.
Corvane::Testing::NodalSolver interstageSchematic (const AmpegSVTInterstage23Channel1& filter)
{
    const auto c = filter.components();
    return interstageNetwork (c.Rs, c.Rb, c.Rm, c.CT, c.Rhi, c.Rlo, c.Cbr);
}
} // namespace

TEST (AmpegSVTInterstage, ReferenceColumns)
{
    // Entry n belongs to row n of both tables below, so the three must be reordered together.
    const InterstageSetting settings[4] = {{0.5f, 0.0f, 0.0f, 1000.0}, {0.25f, 0.5f, 1.0f, 1000.0},
                                           {0.75f, 1.0f, 0.0f, 1000.0}, {1.0f, 0.0f, 1.0f, 0.0}};
    const double a[4][7] = {
        {2.583235212802e14, 4229556988204, 17211509102.53, 14503384.97518, 3008.149057987, 0.03427614550665, 4.558774236613e-10},
        {2.583235212802e14, 7.720117596995e13, 3583937287788, 25795211688.52, 11949742.27122, 1370.025054455, 0.0001703238986964},
        {361201433160, 3916064628.362, 3610076.363767, 753.2674369071, 0.04015449662118, 3.023882002938e-7, 3.978093631072e-15},
        {2.583235212802e14, 4209896652364, 17133862340.09, 14523030.95886, 2944.158474918, 0.0150442752943, 1.192037395696e-9}};
    // The leading zero of each row is the coupling capacitor blocking DC, and it must be exact. b1
    // follows the gain: 645002614.5 at 0.25 doubles to 1290005229 at 0.5, but full gain gives only
    // about 1.99 times the latter, because the control stops at 0.995.
    const double b[4][7] = {
        {0, 1290005229.001, 4585436.57898, 4582797.74512, 1386.488038945, 0.003557982497752, 3.010122205103e-10},
        {0, 645002614.5003, 115033854.0349, 5728567855.155, 5993668.831196, 1282.796685488, 0.0001123151878266},
        {0, 1935007843.501, 528910.3820379, 158.6008607747, 0.02389575630289, 3.169745290924e-8, 2.593179602369e-15},
        {0, 2567110418.013, 9131372.422211, 9119790.124989, 2781.682536462, 0.01385274426718, 1.192037395696e-9}};
    for (int column = 0; column < 4; ++column)
    {
        const auto filter = makeInterstage (settings[column]);
        const auto& f = *filter;
        for (int k = 0; k <= 6; ++k)
        {
            expectRelative (f.getLaplaceDenominator()[k], a[column][k], 1e-12, "a");
            expectRelative (f.getLaplaceNumerator()[k], b[column][k], 1e-12, "b");
        }
    }
}

TEST (AmpegSVTInterstage, DigitalSetAndMagnitudes)
{
    const auto aFilter = makeInterstage ({0.5f, 0.0f, 0.0f, 1000.0});
    const auto& a = *aFilter;
    const double den[7] = {1, -2.922797490513, 1.881047889192, 1.927405320356, -2.834740435211, 0.9770927457089, -0.02800798548031};
    const double num[7] = {0.2829317648292, -0.6518223072001, 0.009969976131308, 0.886738713079, -0.4457878514286,
                           -0.2469993841781, 0.1649690887673};
    for (int k = 0; k <= 6; ++k)
    {
        // Coefficients below one in size get an absolute tolerance of 1e-11, larger ones a
        // relative tolerance. So -0.028 may be off by 1e-11 and -2.92 by about 2.9e-11.
        EXPECT_NEAR (a.getZetaDenominator()[k], den[k], 1e-11 * std::max (1.0, std::abs (den[k])));
        EXPECT_NEAR (a.getZetaNumerator()[k], num[k], 1e-11 * std::max (1.0, std::abs (num[k])));
    }
    struct Magnitude
    {
        InterstageSetting setting;
        double hz, dB;
    };
    const Magnitude magnitudes[] = {{{0.5f, 0.0f, 0.0f, 1000.0}, 50.0, -21.353}, {{0.5f, 0.0f, 0.0f, 1000.0}, 1000.0, -6.543},
                                    {{0.75f, 1.0f, 0.0f, 1000.0}, 630.0, -24.721}, {{0.75f, 1.0f, 0.0f, 1000.0}, 50.0, -5.995},
                                    {{1.0f, 0.0f, 1.0f, 0.0}, 50.0, -15.325}, {{1.0f, 0.0f, 1.0f, 0.0}, 1000.0, -0.648}};
    for (const auto& m : magnitudes)
    {
        const auto filter = makeInterstage (m.setting);
        const auto& f = *filter;
        EXPECT_NEAR (decibels (analogResponse (f.getLaplaceNumerator(), f.getLaplaceDenominator(), 6, 2 * pi * m.hz)), m.dB, 1e-3);
    }
    // The ratio of the highest-order terms is the gain at infinite frequency; from the first
    // reference column it is 3.01012e-10 / 4.55877e-10 = 0.66029.
    EXPECT_NEAR (a.getLaplaceNumerator()[6] / a.getLaplaceDenominator()[6], 0.660292010279, 1e-11);
}

TEST (AmpegSVTInterstage, MatchesNodalSolveAtRandomSettings)
{
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // are not specified bit for bit, so another library may draw other settings.
    std::mt19937 rng (20);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_real_distribution<double> source (0.0, 50000.0);
    std::vector<InterstageSetting> settings = {
        {0.0f, 0.0f, 0.0f, 2794.5}, {1.0f, 1.0f, 1.0f, 0.0}, {0.5f, 0.5f, 1.0f, 100000.0},
        {0.3f, 1.4f, 0.0f, 2794.5}, {0.9f, -0.5f, 1.0f, 1000.0}}; // the last two take the all-zero row
    // Elements of a braced list are evaluated from left to right, so the draws always go to gain,
    // ultra low, ultra high and source in that order.
    for (int i = 0; i < 20; ++i)
        settings.push_back ({knob (rng), knob (rng), knob (rng), source (rng)});
    for (const auto& s : settings)
    {
        const auto filter = makeInterstage (s);
        expectMatchesSchematic (*filter, interstageSchematic (*filter), 1e-8,
                                "gain " + std::to_string (s.gain) + " UL " + std::to_string (s.ultraLow));
    }
}

TEST (AmpegSVTInterstage, SwitchEdgesAndPotLimits)
{
    // The pairs sit on neighbouring floats around 1/3, 2/3 and 4/3. Position 0 covers values above
    // -1/3 and below 1/3, position 1 runs up to 2/3, and position 2 up to 4/3, so slight overshoot
    // past 1.0 still counts as the last position. Everything else, NaN included, gives -1, which
    // selects the all-zero row.
    const std::pair<float, int> ultraLow[] = {{0.3333333134651184f, 0}, {0.3333333432674408f, 1}, {0.6666666269302368f, 1},
                                              {0.6666666865348816f, 2}, {1.0f, 2}, {1.3333332538604736f, 2},
                                              {1.3333333730697632f, -1}, {-0.3f, 0}, {-0.34f, -1}, {notANumber, -1}};
    for (auto [value, position] : ultraLow)
        EXPECT_EQ (AmpegSVTInterstage23Channel1::ultraLowPosition (value), position) << value;

    // The all-zero row leaves a fourth-order network with a fixed a0.
    for (float gain : {0.1f, 0.7f})
    {
        // This ultra low value is the first float that decodes to -1. Without the two twin-T
        // capacitors four are left: coupling, shunt, bright and grid-plate. Hence the s^5 and s^6
        // terms must be exactly zero, and a0 must come out the same for both gains.
        const auto filter = makeInterstage ({gain, 1.3333333730697632f, 1.0f, 2794.5});
        const auto& f = *filter;
        EXPECT_NEAR (f.getLaplaceDenominator()[0], 322501280160.02, 1e-3);
        EXPECT_EQ (f.getLaplaceDenominator()[5], 0.0);
        EXPECT_EQ (f.getLaplaceDenominator()[6], 0.0);
        for (int k = 4; k <= 6; ++k)
            EXPECT_EQ (f.getLaplaceNumerator()[k], 0.0);
    }

    // The temporary filter lives until the end of the return expression, and the capacitance is
    // returned by value, so nothing refers to the filter afterwards.
    const auto cbr = [] (float ultraHigh) { return makeInterstage ({0.5f, 0.0f, ultraHigh, 1000.0})->components().Cbr; };
    // The bright capacitor has two values, about 5 pF below 0.5 and about 995 pF from 0.5 upwards.
    // 0.49999997 is the last float on the low side, and NaN also counts as low.
    EXPECT_EQ (cbr (0.4999999701976776f), 4.999999888241291e-12);
    EXPECT_DOUBLE_EQ (cbr (0.5f), 9.950000047683716e-10);
    EXPECT_DOUBLE_EQ (cbr (1.6f), 9.950000047683716e-10);
    EXPECT_EQ (cbr (-0.1f), 4.999999888241291e-12);
    EXPECT_EQ (cbr (notANumber), 4.999999888241291e-12);

    // Copies the seven denominator coefficients, because the filter that owns the array is
    // destroyed when the lambda returns.
    const auto coefficientsAt = [] (float gain) {
        const auto f = makeInterstage ({gain, 0.0f, 0.0f, 1000.0});
        return std::vector<double> (f->getLaplaceDenominator(), f->getLaplaceDenominator() + 7);
    };
    // The gain is held within 0.005..0.995, so values beyond either limit must give bit-identical
    // coefficients. NaN takes the upper limit.
    EXPECT_EQ (coefficientsAt (0.0f), coefficientsAt (0.005f));
    EXPECT_EQ (coefficientsAt (0.004f), coefficientsAt (0.005f));
    EXPECT_EQ (coefficientsAt (1.0f), coefficientsAt (0.995f));
    EXPECT_EQ (coefficientsAt (notANumber), coefficientsAt (0.995f));
}

//==============================================================================
// Mid control

namespace
{
/** The largest deviation from 0 dB over 20 Hz .. 20 kHz and the frequency where it occurs. */
std::pair<double, double> extremum (const AmpegSVTMidControlChannel1& f)
{
    // Starting from 0 dB with a strict comparison makes the largest deviation win in either
    // direction, and its sign is kept, so a dip comes back negative.
    double bestDb = 0, bestHz = 0;
    // Steps of 0.2 % give roughly 3450 points over three decades, far finer than the 3 % frequency
    // tolerance used on the result.
    for (double hz = 20.0; hz <= 20000.0; hz *= 1.002)
    {
        const double dB = decibels (analogResponse (f.getLaplaceNumerator(), f.getLaplaceDenominator(), 4, 2 * pi * hz));
        if (std::abs (dB) > std::abs (bestDb))
        {
            bestDb = dB;
            bestHz = hz;
        }
    }
    return {bestDb, bestHz};
}
} // namespace

TEST (AmpegSVTMidControl, PeaksDipsAndFlatMiddle)
{
    struct Case
    {
        float mids, range;
        double dB, hz;
    };
    // The range control picks the centre frequency, the mids control boost or cut: 1.0 peaks and
    // 0.0 dips at the same three frequencies.
    const Case cases[] = {{1.0f, 0.0f, 19.1, 269.0}, {1.0f, 0.5f, 19.2, 820.0}, {1.0f, 1.0f, 19.2, 2830.0},
                          {0.0f, 0.0f, -16.7, 269.0}, {0.0f, 0.5f, -16.8, 820.0}, {0.0f, 1.0f, -16.8, 2830.0}};
    for (const auto& c : cases)
    {
        AmpegSVTMidControlChannel1 f (44100.0f);
        f.setParameter (0, c.mids, true);
        f.setParameter (1, c.range, true);
        const auto [dB, hz] = extremum (f);
        EXPECT_NEAR (dB, c.dB, 0.06) << c.mids << " " << c.range;
        EXPECT_NEAR (hz / c.hz, 1.0, 0.03) << c.mids << " " << c.range;
        // The gains at both ends of the spectrum must not move with either control, since the
        // switched branch only acts in between. From the coefficients at the lowest range they are
        // 4.504226 / 4.561618 = 0.98742 and 2.355068 / 2.434559 = 0.96735.
        EXPECT_NEAR (f.getLaplaceNumerator()[0] / f.getLaplaceDenominator()[0], 0.987418486503038, 1e-15);
        EXPECT_NEAR (f.getLaplaceNumerator()[4] / f.getLaplaceDenominator()[4], 0.9673488, 1e-7);
    }
    for (float range : {0.0f, 0.5f, 1.0f})
    {
        AmpegSVTMidControlChannel1 f (44100.0f);
        f.setParameter (1, range, true);
        // The mids control stays at its default here, which must be the flat setting. The limit
        // leaves room for the fixed end losses: 0.96735 alone is already -0.288 dB.
        EXPECT_LT (std::abs (extremum (f).first), 0.3);
    }
}

TEST (AmpegSVTMidControl, CoefficientsSwitchDecodingAndBranchRemoval)
{
    AmpegSVTMidControlChannel1 f (44100.0f);
    f.setParameter (1, 0.0f, true);
    const double a[5] = {4.561618e31, 2.659377e31, 7.184847e29, 3.832680e27, 2.434559e23};
    const double b[5] = {4.504226e31, 2.629274e31, 7.115581e29, 3.840250e27, 2.355068e23};
    for (int k = 0; k <= 4; ++k)
    {
        expectRelative (f.getLaplaceDenominator()[k], a[k], 1e-6, "a");
        expectRelative (f.getLaplaceNumerator()[k], b[k], 1e-6, "b");
    }
    // The thresholds are those of the ultra low switch: 1.0f / 3.0f gives 1 and 0.3333333f, the
    // float just below it, gives 0. The outer limits at -1/3 and 4/3 are themselves excluded.
    const std::pair<float, int> positions[] = {{1.0f, 2}, {1.3f, 2}, {-0.3f, 0}, {1.0f / 3.0f, 1}, {0.3333333f, 0},
                                               {4.0f / 3.0f, -1}, {-1.0f / 3.0f, -1}, {notANumber, -1}};
    for (auto [value, position] : positions)
        EXPECT_EQ (AmpegSVTMidControlChannel1::rangePosition (value), position) << value;

    // No branch: third and fourth order terms vanish and the pot no longer matters.
    for (float mids : {0.0f, 1.0f})
    {
        AmpegSVTMidControlChannel1 g (44100.0f);
        g.setParameter (0, mids, true);
        // 2.0 lies above 4/3, so it decodes to -1 and takes the branch out of the circuit.
        g.setParameter (1, 2.0f, true);
        EXPECT_EQ (g.getLaplaceDenominator()[3], 0.0);
        EXPECT_EQ (g.getLaplaceNumerator()[4], 0.0);
        // Both mids values must give the same level. With the branch at range 0.5 they would be
        // some 36 dB apart near 820 Hz.
        EXPECT_NEAR (decibels (analogResponse (g.getLaplaceNumerator(), g.getLaplaceDenominator(), 4, 2 * pi * 1000.0)), -0.29, 0.01);
    }
}

//==============================================================================
// Tone stack

TEST (AmpegSVTTonestack, ReferenceSetsAndDigitalImage)
{
    AmpegSVTTonestackChannel1 f (44100.0f, 0.0);
    const double a[8] = {306887.868852459, 50214.84745337, 1495.138799849, 1.848137212312, 0.0005707198787031,
                         6.170644388583e-8, 2.254982189584e-12, 6.531398797706e-18};
    // Two capacitors lie in series between source and output, the coupling capacitor and the one
    // feeding the grid. Each blocks DC, which makes both the constant and the s term exactly zero.
    const double b[8] = {0, 0, 186.2445193938, 0.1720370982585, 5.173899075199e-5, 6.159516809093e-9,
                         2.481763464527e-13, 8.819367016506e-20};
    for (int k = 0; k <= 7; ++k)
    {
        expectRelative (f.getLaplaceDenominator()[k], a[k], 1e-12, "a");
        expectRelative (f.getLaplaceNumerator()[k], b[k], 1e-12, "b");
    }
    const double den[8] = {1, -4.845590399638, 9.11172980045, -7.687619685295, 1.557486365889, 2.020036705159,
                           -1.447160204208, 0.2911174176657};
    const double num[8] = {0.09224237369978, -0.4190002614155, 0.6781924868903, -0.3173966268383, -0.35963565556,
                           0.5493032373727, -0.2727704825688, 0.04906492841997};
    for (int k = 0; k <= 7; ++k)
    {
        EXPECT_NEAR (f.getZetaDenominator()[k], den[k], 1e-10 * std::max (1.0, std::abs (den[k])));
        EXPECT_NEAR (f.getZetaNumerator()[k], num[k], 1e-10 * std::max (1.0, std::abs (num[k])));
    }

    // Source resistance belongs only in the denominator, and no current flows through it at DC, so
    // a0 and the whole numerator must stay bit-identical.
    AmpegSVTTonestackChannel1 loaded (44100.0f, 100000.0);
    EXPECT_EQ (loaded.getLaplaceDenominator()[0], a[0]);
    for (int k = 0; k <= 7; ++k)
        EXPECT_EQ (loaded.getLaplaceNumerator()[k], f.getLaplaceNumerator()[k]);
    // The added term is a0 * Rs * C with the 100 nF coupling capacitor: 306887.87 * 100000 * 1e-7
    // = 3068.88. Subtracting two values near 50000 magnifies their rounding error, so the
    // tolerance is wider than for the coefficients themselves.
    expectRelative (loaded.getLaplaceDenominator()[1] - f.getLaplaceDenominator()[1], 3068.8786885245904, 1e-11, "Δa1");
    expectRelative (loaded.getLaplaceDenominator()[7], 1.002462283426e-17, 1e-12, "a7");
}

TEST (AmpegSVTTonestack, MagnitudesAtTheControlEnds)
{
    struct Case
    {
        float bass, treble;
        double hz, dB;
    };
    const Case cases[] = {{0.5f, 0.5f, 20.0, -17.96}, {0.5f, 0.5f, 1000.0, -21.33}, {0.5f, 0.5f, 20000.0, -19.14},
                          {1.0f, 0.5f, 20.0, -3.14},  {0.0f, 0.5f, 20.0, -33.83},   {0.5f, 1.0f, 20000.0, -4.42},
                          {0.5f, 0.0f, 20000.0, -36.60}};
    for (const auto& c : cases)
    {
        AmpegSVTTonestackChannel1 f (44100.0f, 0.0);
        f.setParameter (0, c.bass, true);
        f.setParameter (1, c.treble, true);
        // The reference levels are rounded to two decimals, which alone can account for 0.005 dB.
        EXPECT_NEAR (decibels (analogResponse (f.getLaplaceNumerator(), f.getLaplaceDenominator(), 7, 2 * pi * c.hz)), c.dB, 0.006)
            << c.bass << " " << c.treble << " " << c.hz;
        // The leading coefficient must not vanish or change sign at the ends of the controls, or
        // the network would lose its seventh order or its stability.
        EXPECT_GT (f.getLaplaceDenominator()[7], 0.0);
    }
    AmpegSVTTonestackChannel1 f (44100.0f, 0.0);
    const double phase = std::arg (analogResponse (f.getLaplaceNumerator(), f.getLaplaceDenominator(), 7, 2 * pi * 1000.0));
    // std::arg returns radians. The expected 5 degrees is far from the jump at ±180, so no
    // unwrapping is needed.
    EXPECT_NEAR (phase * 180.0 / pi, 5.0, 1.0);
}

TEST (AmpegSVTTonestack, MatchesNodalSolveAtRandomSettings)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_real_distribution<double> source (0.0, 100000.0);
    // The fixed settings put both controls at their ends in all four combinations, each with a
    // different source resistance, before the random ones follow.
    std::vector<std::tuple<float, float, double>> settings = {{0.0f, 0.0f, 0.0}, {1.0f, 1.0f, 38238.3},
                                                              {0.0f, 1.0f, 100000.0}, {1.0f, 0.0f, 5000.0}};
    for (int i = 0; i < 20; ++i)
        settings.emplace_back (knob (rng), knob (rng), source (rng));
    for (const auto& [bass, treble, rs] : settings)
    {
        AmpegSVTTonestackChannel1 f (44100.0f, rs);
        f.setParameter (0, bass, true);
        f.setParameter (1, treble, true);
        // The filter takes control positions but the schematic takes pot fractions, so the audio
        // taper is applied here first. The two agree only if the filter uses the same taper, while
        // an error inside KnobTaper itself could go unnoticed.
        const double beta = CorvaneLib::KnobTaper::audio (bass);
        const double tau = CorvaneLib::KnobTaper::audio (treble);
        expectMatchesSchematic (f, tonestackNetwork (beta, tau, rs), 1e-9,
                                "bass " + std::to_string (bass) + " treble " + std::to_string (treble));
    }
}
