// The two-channel amplifier's four circuit filters: the tone stack against an independent nodal solve
// of its schematic and against its coefficients with every knob centred, the channel volume and power-amp
// networks against their known responses (denominator constant, levels at set frequencies, gain and
// presence lift) and structure, and digital against analog responses.

#include <plexi1987/Plexi1987Interstage12Bright.h>
#include <plexi1987/Plexi1987Interstage12Normal.h>
#include <plexi1987/Plexi1987LinearizedPowerAmp.h>
#include <plexi1987/Plexi1987Tonestack.h>

#include <support/NodalSolver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

using namespace CorvaneLib;
using Corvane::Testing::NodalSolver;
using Complex = std::complex<double>;

namespace
{

constexpr double pi = 3.14159265358979323846;
// The tube's 62.5 k plate resistance in parallel with its 100 k plate load, used as the source
// impedance the volume networks see.
constexpr double inputStageImpedance = 62500.0 * 100e3 / (62500.0 + 100e3); // 38 461.54 ohms
// Follower output impedance: (62500 + 100e3) / (94.08 + 1) = 1709.09 ohms, in parallel with 100 k,
// gives 1680.37.
constexpr double driverImpedance = 1680.3681;

// Coefficients are in ascending powers of s, so index 0 is the DC term and the arrays hold order +
// 1 entries. The solver takes angular frequency, hence the factor 2 pi.
template <typename Filter>
Complex analog (const Filter& f, double hz)
{
    return NodalSolver::evaluate (f.getLaplaceNumerator(), f.getLaplaceDenominator(), Filter::order, 2.0 * pi * hz);
}

template <typename Filter>
double analogDb (const Filter& f, double hz)
{
    return 20.0 * std::log10 (std::abs (analog (f, hz)));
}

/** The digital response at hz from the filter's z-domain arrays (ascending powers of z^-1). */
template <typename Filter>
Complex digital (const Filter& f, double hz)
{
    const double w = 2.0 * pi * hz / f.getSampleRate();
    // z^-1 on the unit circle. zk then collects its powers, so one loop sums both polynomials
    // without calling pow.
    const Complex zInv = std::polar (1.0, -w);
    Complex num = 0, den = 0, zk = 1;
    for (int k = 0; k <= Filter::order; ++k)
    {
        num += f.getZetaNumerator()[k] * zk;
        den += f.getZetaDenominator()[k] * zk;
        zk *= zInv;
    }
    return num / den;
}

// Fraction of the pot below the wiper: p = 0.5 gives 0.5 / 3.25 = 0.154. The result is held to
// 0.005..0.995 so neither leg of the pot reaches zero ohms. The comparisons are ordered so that
// NaN fails the first one and becomes 0.995; swapping their operands would let NaN through. The
// arithmetic stays in float because rounding differences between float and double can exceed the
// 1e-9 tolerance used below.
double audioTaper (float p)
{
    float u = p / (5.5f - 4.5f * p);
    u = u < 0.995f ? u : 0.995f;
    return u > 0.005f ? u : 0.005f;
}

// Same clamp without the curve. NaN again fails the first comparison and reads as 0.995.
double linearTaper (float p)
{
    p = p < 0.995f ? p : 0.995f;
    return p > 0.005f ? p : 0.005f;
}

/** The tone stack's schematic, written independently of the generator. */
Complex toneStackByNodes (double rs, float bass, float mids, float treble, float volume, double hz)
{
    const double l = audioTaper (bass), m = linearTaper (mids), t = linearTaper (treble), v = audioTaper (volume);
    NodalSolver n;
    n.R ("src", "in", rs);
    n.C ("in", "a", 500e-12);
    // The wiper T splits the 250 k treble pot: t = 0.3 puts 175 k above it and 75 k below.
    n.R ("a", "T", (1 - t) * 250e3);
    n.R ("T", "B", t * 250e3);
    n.R ("in", "C", 33e3);
    n.C ("C", "B", 22e-9);
    n.C ("C", "D", 22e-9);
    // The bass pot works as a variable resistor in series with the part of the mids pot above its
    // wiper. With both knobs at 0.5 that is 153.8 k + 12.5 k = 166.3 k.
    n.R ("B", "D", l * 1e6 + (1 - m) * 25e3);
    n.R ("D", "0", m * 25e3);
    n.C ("T", "E", 22e-9);
    // The volume pot loads the stack through the 22 nF capacitor, so it belongs in the same solve
    // and cannot be treated as a separate gain.
    n.R ("E", "W", (1 - v) * 1e6);
    n.R ("W", "0", v * 1e6);
    return n.transfer ("src", "W", 2.0 * pi * hz);
}

} // namespace

TEST (Plexi1987Filters, ToneStackMatchesItsCheckCoefficientsWithAllKnobsCentred)
{
    // No knob is set here, so the test also pins the constructor's defaults to the centre
    // position.
    Plexi1987Tonestack f (176400.0f, driverImpedance);
    const double a[5] = {1, 0.03463543048, 1.587969856e-4, 1.159456190e-7, 1.157042899e-11};
    const double b[5] = {0, 0, 1.476213116e-5, 6.011283991e-9, 1.044017967e-12};
    for (int k = 0; k <= 4; ++k)
    {
        // The tolerance is relative because the coefficients span many decades. For b0 and b1 it
        // becomes zero, so those two must be exactly 0.
        EXPECT_NEAR (f.getLaplaceDenominator()[k], a[k], 2e-9 * std::abs (a[k])) << "a" << k;
        EXPECT_NEAR (f.getLaplaceNumerator()[k], b[k], 2e-9 * std::abs (b[k])) << "b" << k;
    }
}

TEST (Plexi1987Filters, ToneStackMatchesANodalSolveAtRandomAndExtremeKnobs)
{
    // The fixed seed makes a failing setting come up again on the next run.
    std::mt19937 rng (1987);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_real_distribution<double> impedance (100.0, 50e3);
    struct Setting
    {
        float bass, mids, treble, volume;
        double rs;
    };
    // Hand-picked corners: all knobs at either end, mixed ends with low and high source impedance,
    // the centre, and values right at the taper clamps.
    std::vector<Setting> settings = {{0, 0, 0, 0, driverImpedance},     {1, 1, 1, 1, driverImpedance},
                                     {0, 1, 0, 1, 100.0},               {1, 0, 1, 0, 50e3},
                                     {0.5f, 0.5f, 0.5f, 0.5f, 1680.37}, {0.005f, 0.995f, 0.3f, 0.7f, 2e3}};
    for (int i = 0; i < 40; ++i)
        settings.push_back ({knob (rng), knob (rng), knob (rng), knob (rng), impedance (rng)});

    for (const auto& s : settings)
    {
        Plexi1987Tonestack f (176400.0f, s.rs);
        // The first three calls only store their knob; the last one passes true and recomputes the
        // coefficients from all four.
        f.setParameter (0, s.bass, false);
        f.setParameter (1, s.mids, false);
        f.setParameter (2, s.treble, false);
        f.setParameter (3, s.volume, true);
        // The denominator is normalised to a constant term of 1. The numerator starts at s^2
        // because any path from the source to the volume wiper crosses two capacitors in series.
        EXPECT_EQ (f.getLaplaceDenominator()[0], 1.0);
        EXPECT_EQ (f.getLaplaceNumerator()[0], 0.0);
        EXPECT_EQ (f.getLaplaceNumerator()[1], 0.0);
        for (double hz : {10.0, 60.0, 250.0, 1000.0, 4000.0, 15000.0, 60000.0})
        {
            const Complex expected = toneStackByNodes (s.rs, s.bass, s.mids, s.treble, s.volume, hz);
            const Complex got = analog (f, hz);
            EXPECT_LT (std::abs (got - expected), 1e-9 * std::abs (expected))
                << "bass " << s.bass << " mids " << s.mids << " treble " << s.treble << " volume " << s.volume
                << " Rs " << s.rs << " at " << hz << " Hz";
        }
    }
}

TEST (Plexi1987Filters, VolumeNetworksShareOneDenominatorConstant)
{
    for (float p : {0.0f, 0.1f, 0.5f, 0.8f, 1.0f})
        for (double b : {0.0, 1000.0, inputStageImpedance, 200e3})
        {
            Plexi1987Interstage12Normal normal (176400.0f, b);
            Plexi1987Interstage12Bright bright (176400.0f, b);
            normal.setParameter (0, p, true);
            bright.setParameter (0, p, true);
            const double u = audioTaper (p);
            // The constant depends on the pot but not on the source impedance b, which is why one
            // formula serves all four values of b. At p = 0.5 it is 244329.9 * 2093846, about
            // 5.116e11.
            const double expected = (62500 + 99009.9 + 101 * 820) * (1940000 + u * 1e6);
            EXPECT_NEAR (normal.getLaplaceDenominator()[0], expected, 1e-8 * expected) << p << " " << b;
            EXPECT_EQ (bright.getLaplaceDenominator()[0], normal.getLaplaceDenominator()[0]);
            // Numerators vanish at DC and scale with the pot: the network passes nothing at the pot's bottom.
            EXPECT_EQ (normal.getLaplaceNumerator()[0], 0.0);
            EXPECT_EQ (bright.getLaplaceNumerator()[0], 0.0);
        }
}

TEST (Plexi1987Filters, BrightCapacitorPutsItsZeroWhereThePotLegSays)
{
    for (float p : {0.0f, 0.3f, 0.5f, 0.9f})
    {
        Plexi1987Interstage12Bright f (176400.0f, inputStageImpedance);
        f.setParameter (0, p, true);
        const double u = audioTaper (p);
        // The 5 nF capacitor bridges the upper leg of the pot, and the pair stops conducting where
        // s * C + 1 / R = 0. At p = 0.5, R is 846 k, so the zero lies at s = -236.4.
        const double s = -1.0 / ((1.0 - u) * 1e6 * 5e-9);
        double num = 0, scale = 0, sk = 1;
        for (int k = 0; k <= 5; ++k)
        {
            num += f.getLaplaceNumerator()[k] * sk;
            // The sum of the terms' magnitudes is the yardstick: at a true zero the terms cancel,
            // leaving a remainder that is tiny next to them whatever the overall scale of the
            // coefficients.
            scale += std::abs (f.getLaplaceNumerator()[k] * sk);
            sk *= s;
        }
        EXPECT_LT (std::abs (num), 1e-6 * scale) << "p " << p;
    }
}

TEST (Plexi1987Filters, VolumeNetworkResponsesAtSetFrequencies)
{
    struct Case
    {
        bool bright;
        float p;
        double hz, db, tolerance;
    };
    // Levels in dB. The wider 1 dB tolerance applies to the fully open pot.
    const Case cases[] = {
        {false, 0.5f, 100.0, -19.6, 0.1},  {false, 0.5f, 300.0, -19.6, 0.1}, {false, 0.5f, 1000.0, -20.5, 0.1},
        {false, 1.0f, 1000.0, -3.0, 1.0},  {true, 0.5f, 100.0, -17.3, 0.1},  {true, 0.5f, 1000.0, -3.8, 0.1},
        {true, 0.5f, 3000.0, -2.8, 0.1},
    };
    for (const auto& c : cases)
    {
        double db;
        if (c.bright)
        {
            Plexi1987Interstage12Bright f (176400.0f, inputStageImpedance);
            f.setParameter (0, c.p, true);
            db = analogDb (f, c.hz);
        }
        else
        {
            Plexi1987Interstage12Normal f (176400.0f, inputStageImpedance);
            f.setParameter (0, c.p, true);
            db = analogDb (f, c.hz);
        }
        EXPECT_NEAR (db, c.db, c.tolerance) << (c.bright ? "bright " : "normal ") << c.p << " at " << c.hz;
    }

    // The normal network falls above a few kHz.
    Plexi1987Interstage12Normal normal (176400.0f, inputStageImpedance);
    EXPECT_LT (analogDb (normal, 20000.0), analogDb (normal, 1000.0) - 3.0);
}

TEST (Plexi1987Filters, BrightChannelIsAbout16DbAboveNormalAt1kHz)
{
    Plexi1987Interstage12Normal normal (176400.0f, inputStageImpedance);
    Plexi1987Interstage12Bright bright (176400.0f, inputStageImpedance);
    // Compare the filters as they run: their digital responses at 1 kHz.
    const double lift = 20.0 * std::log10 (std::abs (digital (bright, 1000.0)) / std::abs (digital (normal, 1000.0)));
    // The table of set frequencies gives -3.8 - (-20.5) = 16.7 dB with the knob at 0.5, which
    // falls inside this 15 to 17 dB window.
    EXPECT_NEAR (lift, 16.0, 1.0);
}

TEST (Plexi1987Filters, PowerAmpInvertsWithItsGainAndPresenceLift)
{
    Plexi1987LinearizedPowerAmp f (176400.0f, 50e3);
    const double dc = f.getLaplaceNumerator()[0] / f.getLaplaceDenominator()[0];
    EXPECT_NEAR (dc, -15.4, 0.1);
    // The gain is negative, so its sign is flipped before the logarithm, which would otherwise
    // return NaN.
    EXPECT_NEAR (20.0 * std::log10 (-dc), 23.7, 0.1);
    const Complex low = analog (f, 20.0); // inverting in the low band
    EXPECT_LT (low.real(), 0.0);
    // An imaginary part under 5 % of the magnitude keeps the phase within about 3 degrees of a
    // pure inversion.
    EXPECT_LT (std::abs (low.imag()), 0.05 * std::abs (low));

    struct Case
    {
        float p;
        double liftDb, tolerance;
    };
    for (const Case c : {Case{0.0f, -0.03, 0.05}, Case{0.5f, 1.6, 0.1}, Case{1.0f, 3.9, 0.1}})
    {
        f.setParameter (0, c.p, true);
        // Presence is measured as the level at 3 kHz relative to 20 Hz, so the overall gain drops
        // out.
        const double lift = analogDb (f, 3000.0) - analogDb (f, 20.0);
        EXPECT_NEAR (lift, c.liftDb, c.tolerance) << "presence " << c.p;
        EXPECT_LT (analogDb (f, 40000.0), analogDb (f, 10000.0) - 3.0) << "presence " << c.p;
    }
}

TEST (Plexi1987Filters, DigitalEqualsAnalogAtTheWarpedFrequency)
{
    const float rate = 176400.0f;
    Plexi1987Interstage12Normal normal (rate, inputStageImpedance);
    Plexi1987Interstage12Bright bright (rate, inputStageImpedance);
    Plexi1987Tonestack tone (rate, driverImpedance);
    Plexi1987LinearizedPowerAmp power (rate, 50e3);
    // Moves the tone stack off its centred defaults; the second call recomputes with both new
    // knobs.
    tone.setParameter (0, 0.2f, false);
    tone.setParameter (2, 0.8f, true);
    for (double hz : {30.0, 200.0, 1000.0, 5000.0, 20000.0, 60000.0})
    {
        // The bilinear transform maps digital frequency hz to analog frequency (rate / pi) * tan
        // (pi * hz / rate). At 1 kHz the shift is about 0.1 Hz, but 60 kHz lands near 102 kHz, so
        // comparing both responses at the same hz would fail high up. The test frequencies must
        // stay below half the rate, 88.2 kHz.
        const double warped = 2.0 * rate * std::tan (pi * hz / rate) / (2.0 * pi);
        // A generic lambda, because the four filters are different types and the helpers are
        // templates on them.
        auto check = [&] (const auto& f, const char* name) {
            const Complex d = digital (f, hz), a = analog (f, warped);
            // Direct-form coefficients at four times 44.1 kHz lose a few digits near DC.
            EXPECT_LT (std::abs (d - a), 1e-4 * std::abs (a)) << name << " at " << hz;
        };
        check (normal, "normal");
        check (bright, "bright");
        check (tone, "tone stack");
        check (power, "power amp");
    }
}

TEST (Plexi1987Filters, TapersClampTheEndsAndANumberThatIsNotOneReadsAsTheTop)
{
    // Builds a fresh filter per call and copies its five denominator and five numerator
    // coefficients, so settings can be compared exactly and no state carries over.
    auto coefficients = [] (float treble, float volume) {
        Plexi1987Tonestack f (176400.0f, driverImpedance);
        f.setParameter (2, treble, false);
        f.setParameter (3, volume, true);
        std::vector<double> c (f.getLaplaceDenominator(), f.getLaplaceDenominator() + 5);
        c.insert (c.end(), f.getLaplaceNumerator(), f.getLaplaceNumerator() + 5);
        return c;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (coefficients (0.0f, 0.5f), coefficients (0.005f, 0.5f));   // linear taper
    EXPECT_EQ (coefficients (1.0f, 0.5f), coefficients (0.995f, 0.5f));
    // Exact equality also proves that NaN never reached a coefficient, since NaN compares unequal
    // to itself.
    EXPECT_EQ (coefficients (0.5f, 1.0f), coefficients (0.5f, nan));      // audio taper: 1 and NaN give 0.995
    // 0.02 maps to 0.02 / 5.41 = 0.0037 and is clamped, while 0.05 on the next line maps to 0.0095
    // and is not.
    EXPECT_EQ (coefficients (0.5f, 0.0f), coefficients (0.5f, 0.02f));    // audio taper: both below 0.005
    EXPECT_NE (coefficients (0.5f, 0.0f), coefficients (0.5f, 0.05f));
    // Volume at its bottom still passes a small signal.
    Plexi1987Tonestack low (176400.0f, driverImpedance);
    low.setParameter (3, 0.0f, true);
    // The clamped wiper fraction of 0.005 alone costs 46 dB; the bound of 1e-4 is -80 dB, leaving
    // 34 dB for the rest of the network.
    EXPECT_GT (std::abs (analog (low, 1000.0)), 1e-4);
}

TEST (Plexi1987Filters, StoringWithoutUpdateChangesNothingAndNotifiesNoOne)
{
    // Counts notifications. It is declared before the filter, so it outlives the filter that holds
    // its address.
    struct Counter : BaseIIRFilter<double>::CoefficentsChangeListener
    {
        int calls = 0;
        void onCoefficientsChange (BaseIIRFilter<double>*, const double*, const double*, const double*, const double*,
                                   int) override
        {
            ++calls;
        }
    } counter;
    Plexi1987LinearizedPowerAmp f (176400.0f, 50e3);
    f.addCoefficientsChangeListener (&counter);
    // A copy of the digital numerator, taken so that the later comparison does not depend on the
    // filter's own array.
    const std::vector<double> before (f.getZetaNumerator(), f.getZetaNumerator() + 5);
    f.setParameter (0, 0.9f, false);
    EXPECT_EQ (counter.calls, 0);
    EXPECT_EQ (std::vector<double> (f.getZetaNumerator(), f.getZetaNumerator() + 5), before);
    // The value equals the one already stored, yet the update must still run: skipping equal
    // values in setParameter would lose the pending change and fail the two checks below.
    f.setParameter (0, 0.9f, true);
    EXPECT_EQ (counter.calls, 1);
    EXPECT_NE (std::vector<double> (f.getZetaNumerator(), f.getZetaNumerator() + 5), before);
}
