/*
 * Checks a biquad filter class by designing filters from parameters and comparing their response
 * with analog formulas, known gains and other designs. The helpers build a filter and read its
 * gain either from the coefficients or from a processed sine, so the design and the sample loop
 * are tested separately. Parameters are plain fields that reach the coefficients through
 * updateCoefficients(), while process() also uses the stored past samples. Later tests cover the
 * shelves, the frequency limits, scale, mix and the exact arithmetic of the recursion.
 */
#include <framework/VicanekFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

using Filter = CorvaneLib::VicanekFilter<double>;

namespace
{

// The fields are set before updateCoefficients(), which derives the coefficients from them; scale
// and mix keep their defaults.
Filter make (std::uint32_t type, float frequency, float q, float gain, float rate = 44100.0f)
{
    Filter f;
    f.sampleRate = rate;
    f.frequency = frequency;
    f.q = q;
    f.gain = gain;
    f.type = type;
    f.updateCoefficients();
    return f;
}

/** Magnitude of the digital response in dB, evaluated from the coefficients. */
double digitalDb (const Filter& f, double hz)
{
    // z1 is a one-sample delay at this frequency, e^(-jw). The denominator below starts at a
    // literal 1.0, so the result holds only for coefficients normalised to a0 = 1.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * hz / f.sampleRate);
    const auto num = f.b0 + f.b1 * z1 + f.b2 * z1 * z1;
    const auto den = 1.0 + f.a1 * z1 + f.a2 * z1 * z1;
    return 20.0 * std::log10 (std::abs (num / den));
}

/** Same figure measured by running a sine through the filter (checks process() too). */
double measuredDb (Filter f, double hz)
{
    // The filter is taken by value, so clearing and running it leaves the caller's copy untouched.
    // The sine has amplitude 1, so the peak of the second half, after the transient, is the gain
    // itself.
    f.resetMemory();
    const int n = int (f.sampleRate); // one second; the filters used here settle in far less
    double peak = 0;
    for (int i = 0; i < n; ++i)
    {
        const double y = f.process (std::sin (2.0 * M_PI * hz * i / f.sampleRate));
        if (i > n / 2)
            peak = std::max (peak, std::abs (y));
    }
    return 20.0 * std::log10 (peak);
}

} // namespace

// Analog prototypes with s normalised to the corner: the matched design must follow them closely
// across the band (it has no bilinear warping), and exactly reproduce the reference points.
TEST (VicanekFilter, FollowsTheAnalogPrototypes)
{
    const double Q = 0.7071, G = 2.0, f0 = 1000.0;
    using Proto = std::function<std::complex<double> (std::complex<double>)>;
    const auto D = [Q] (std::complex<double> s) { return s * s + s / Q + 1.0; };
    struct Case
    {
        std::uint32_t type;
        Proto prototype;
    } cases[] = {
        { Filter::lowPass, [D] (auto s) { return 1.0 / D (s); } },
        { Filter::highPass, [D] (auto s) { return s * s / D (s); } },
        { Filter::bandPass, [D, Q] (auto s) { return (s / Q) / D (s); } },
        { Filter::peaking,
          [Q, G] (auto s) {
              return (s * s + s * std::sqrt (G) / Q + 1.0) / (s * s + s / (Q * std::sqrt (G)) + 1.0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto f = make (c.type, float (f0), float (Q), float (G));
        for (double hz : { 50.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
        {
            // On the imaginary axis s = j * hz / f0, so 2000 Hz with a 1000 Hz corner is evaluated
            // at s = 2j.
            const double analog = 20.0 * std::log10 (std::abs (c.prototype ({ 0.0, hz / f0 })));
            EXPECT_NEAR (digitalDb (f, hz), analog, 0.15) << hz << " Hz";
        }
    }

    // At the corner |H| = Q = 0.7071, or -3.01 dB. At twice the corner D = -3 + 2.83j, whose
    // magnitude 4.12 gives -12.3 dB. The bell's centre gain is G = 2, or 6.02 dB.
    const auto lp = make (Filter::lowPass, 1000, 0.7071f, 1);
    EXPECT_NEAR (measuredDb (lp, 1000), -3.01, 0.02);
    EXPECT_NEAR (measuredDb (lp, 2000), -12.3, 0.05);
    EXPECT_NEAR (measuredDb (make (Filter::peaking, 1000, 0.7071f, 2), 1000), 6.02, 0.02);
}

TEST (VicanekFilter, PeakingTypesAndTheirPoles)
{
    // A flat bell is the identity.
    const auto flat = make (Filter::peaking, 800, 1.3f, 1.0f);
    EXPECT_NEAR (flat.b0, 1.0, 1e-12);
    EXPECT_NEAR (flat.b1, flat.a1, 1e-12);
    EXPECT_NEAR (flat.b2, flat.a2, 1e-12);

    // Gain-dependent Q: boosts keep the poles of Q, cuts get those of Q*G, and a cut mirrors the boost.
    const auto lp = make (Filter::lowPass, 800, 1.3f, 1.0f);
    const auto boost = make (Filter::peakingProportionalQ, 800, 1.3f, 4.0f);
    EXPECT_NEAR (boost.a1, lp.a1, 1e-12);
    EXPECT_NEAR (boost.a2, lp.a2, 1e-12);
    const auto cut = make (Filter::peakingProportionalQ, 800, 1.3f, 0.25f);
    // The cut's expected poles are those of a low-pass with Q * G = 1.3 * 0.25 = 0.325.
    const auto lpCut = make (Filter::lowPass, 800, 1.3f * 0.25f, 1.0f);
    EXPECT_NEAR (cut.a1, lpCut.a1, 1e-7);
    EXPECT_NEAR (cut.a2, lpCut.a2, 1e-7);
    for (double hz : { 100.0, 500.0, 800.0, 2000.0, 8000.0 })
        EXPECT_NEAR (digitalDb (cut, hz), -digitalDb (boost, hz), 0.05) << hz;
}

TEST (VicanekFilter, ShelvesAndFrequencyLimits)
{
    const float G = 3.0f;
    const auto hs1 = make (Filter::firstOrderHighShelf, 2000, 0.7f, G);
    const auto ls1 = make (Filter::firstOrderLowShelf, 2000, 0.7f, G);
    // First-order sections must have exactly zero second-order terms, hence the exact comparison.
    for (const auto* f : { &hs1, &ls1 })
    {
        EXPECT_EQ (f->a2, 0.0);
        EXPECT_EQ (f->b2, 0.0);
    }
    // 0.001 Hz stands in for DC: the high shelf leaves it at 0 dB, the low shelf lifts it by the
    // full G, 9.54 dB.
    EXPECT_NEAR (digitalDb (hs1, 0.001), 0.0, 1e-6);
    EXPECT_NEAR (digitalDb (ls1, 0.001), 20 * std::log10 (3.0), 1e-6);
    // Rising towards G above the corner, never beyond it.
    EXPECT_GT (digitalDb (hs1, 20000), digitalDb (hs1, 2000));
    EXPECT_GT (digitalDb (hs1, 2000), digitalDb (hs1, 200));
    EXPECT_LT (digitalDb (hs1, 22000), 20 * std::log10 (3.0));

    const auto hs2 = make (Filter::highShelf, 2000, 0.7f, G);
    const auto ls2 = make (Filter::lowShelf, 2000, 0.7f, G);
    EXPECT_NEAR (digitalDb (hs2, 0.001), 0.0, 1e-6);
    // Just under Nyquist (22050 Hz) this shelf has reached the full G, unlike the first-order one,
    // which is still below it at 22000 Hz.
    EXPECT_NEAR (digitalDb (hs2, 22049.9), 20 * std::log10 (3.0), 1e-3);
    EXPECT_NEAR (digitalDb (ls2, 0.001), 20 * std::log10 (3.0), 1e-5);
    EXPECT_EQ (ls2.a0, 1.0);

    // Above 0.7 x rate the matched types behave as at 0.7 x rate; the shelves stop at 22 kHz.
    const auto high = make (Filter::lowPass, 40000, 0.7f, 1, 44100);
    const auto limit = make (Filter::lowPass, 0.7f * 44100, 0.7f, 1, 44100);
    EXPECT_EQ (high.a1, limit.a1);
    EXPECT_EQ (high.b0, limit.b0);
    // At 96 kHz, 22000 Hz is well below Nyquist, so this shows that the shelf limit is a fixed
    // frequency.
    const auto shelfHigh = make (Filter::highShelf, 30000, 0.7f, G, 96000);
    const auto shelfLimit = make (Filter::highShelf, 22000, 0.7f, G, 96000);
    EXPECT_EQ (shelfHigh.b0, shelfLimit.b0);
    EXPECT_EQ (shelfHigh.a1, shelfLimit.a1);
}

TEST (VicanekFilter, ScaleCustomNumeratorAndMix)
{
    auto f = make (Filter::bandPass, 1000, 2.0f, 1);
    const double b0 = f.b0, b1 = f.b1, b2 = f.b2;
    f.scale = 2.0f;
    f.updateCoefficients();
    EXPECT_DOUBLE_EQ (f.b0, 2 * b0);
    EXPECT_DOUBLE_EQ (f.b1, 2 * b1);
    EXPECT_DOUBLE_EQ (f.b2, 2 * b2);

    Filter custom;
    custom.type = Filter::custom;
    custom.b0 = 0.5, custom.b1 = 0.25, custom.b2 = -0.125;
    custom.scale = 2.0f;
    custom.updateCoefficients();
    // The second call is deliberate: with a custom numerator each update multiplies the stored
    // values by scale, so b0 goes 0.5, 1.0, 2.0.
    custom.updateCoefficients();
    EXPECT_DOUBLE_EQ (custom.b0, 2.0);
    EXPECT_DOUBLE_EQ (custom.b1, 1.0);
    EXPECT_DOUBLE_EQ (custom.b2, -0.5);
    // Only the numerator is custom; the poles still come from frequency and q. Equality also
    // relies on the default sampleRate agreeing with the 44100 used by make().
    EXPECT_EQ (custom.a1, make (Filter::lowPass, custom.frequency, custom.q, 1).a1);

    auto dry = make (Filter::lowPass, 300, 0.7f, 1);
    // mix takes effect in process() without another updateCoefficients(), and at 0 the input must
    // come back bit for bit.
    dry.mix = 0.0f;
    const double in[] = { 1.0, -0.5, 0.25, 3.0 };
    for (double x : in)
        EXPECT_EQ (dry.process (x), x);

    auto wet = make (Filter::lowPass, 300, 0.7f, 1);
    // Copied before any sample is processed, so both filters start from the same history.
    auto reference = wet;
    for (double x : in)
    {
        // Direct form I, written out by hand. The comparison is exact, so regrouping these terms
        // could change the rounding and fail the test.
        const double expected = reference.b0 * x + reference.b1 * reference.x1 + reference.b2 * reference.x2
                                - reference.a1 * reference.y1 - reference.a2 * reference.y2;
        // The older slots are filled first; storing x in x1 earlier would lose the sample that x2
        // needs.
        reference.x2 = reference.x1, reference.x1 = x, reference.y2 = reference.y1, reference.y1 = expected;
        EXPECT_EQ (wet.process (x), expected);
    }
    wet.resetMemory();
    // With the history cleared, only the b0 term contributes to the first output.
    EXPECT_EQ (wet.process (1.0), wet.b0);
}
