/*
 * Checks the linear networks of the amplifier model by frequency response. Each filter exposes its
 * continuous-time (Laplace) and sampled (zeta) coefficients; analog() and digital() turn them into
 * complex gains. The analog gains are compared with fixed decibel figures and with circuits
 * rebuilt here by hand, and the digital gains are then compared with the analog ones, so an error
 * in the sampling step shows up separately from an error in the circuit. The schematic builders
 * repeat the pot tapers and source impedances, which have to match those of the filters.
 */
#include <bassman/BassmanInterstage12Bright.h>
#include <bassman/BassmanInterstage12Normal.h>
#include <bassman/BassmanLinearizedPowerAmp.h>
#include <bassman/BassmanTonestack.h>

#include <support/NodalSolver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace CorvaneLib;
using Corvane::Testing::NodalSolver;

namespace
{
constexpr double pi = 3.141592653589793;
// The plate resistance in parallel with the 100k plate load, the same two values that
// addGainTriode uses.
constexpr double inputStageImpedance = 62500.0 * 100e3 / (62500.0 + 100e3); // 38 461.538 Ω
// Matches the driver stage's output impedance that BassmanTest expects from the full model.
constexpr double followerImpedance = 1680.368;
constexpr double powerAmpSource = 60e3;

using Complex = std::complex<double>;

// Coefficients are in ascending powers of s, so index 0 is the DC term.
template <typename Filter>
Complex analog (const Filter& f, double hz)
{
    return NodalSolver::evaluate (f.getLaplaceNumerator(), f.getLaplaceDenominator(), Filter::order, 2 * pi * hz);
}

// Evaluates the sampled filter on the unit circle. Coefficients are in ascending powers of the
// one-sample delay, so the running power gains one more delay per turn.
template <typename Filter>
Complex digital (const Filter& f, double hz)
{
    const Complex zInverse = std::polar (1.0, -2 * pi * hz / double (f.getSampleRate()));
    Complex num = 0, den = 0, power = 1;
    for (int k = 0; k <= Filter::order; ++k)
    {
        num += f.getZetaNumerator()[k] * power;
        den += f.getZetaDenominator()[k] * power;
        power *= zInverse;
    }
    return num / den;
}

double dB (Complex h) { return 20 * std::log10 (std::abs (h)); }

float audioTaper (float p) { return std::min (std::max (p / (5.5f - 4.5f * p), 0.005f), 0.995f); }
float linearTaper (float p) { return std::min (std::max (p, 0.005f), 0.995f); }

// The gain triode as a linear load on the volume networks: grid g, plate p, cathode k.
void addGainTriode (NodalSolver& n)
{
    n.R ("g", "0", 1.27e6);
    // Feedback from plate to grid makes this small capacitor look larger by the stage gain, which
    // loads the 270k grid resistor and pulls the treble down.
    n.C ("g", "p", 2.4e-12);
    n.R ("p", "k", 62500);
    // Transconductance is the amplification factor over the plate resistance: 100 / 62500 = 1.6
    // mS.
    n.VCCS ("p", "k", "g", "k", 100.0 / 62500);
    // The supply is a fixed voltage, so for signals the plate load goes to ground.
    n.R ("p", "0", 100e3);
    n.R ("p", "0", 10e6);
    // No capacitor bypasses the cathode resistor, so it feeds back on the grid-cathode voltage and
    // lowers the gain.
    n.R ("k", "0", 820);
}

// Volume network up to the triode's grid. At gain 0.5 the 1M pot splits into about 846k above the
// wiper and 154k below.
NodalSolver volumeSchematic (double rs, float gain, bool bright)
{
    const double x = audioTaper (gain);
    NodalSolver n;
    n.R ("in", "a", rs);
    n.C ("a", "top", 22e-9);
    n.R ("top", "w", 1e6 * (1 - x));
    n.R ("w", "0", 1e6 * x);
    // The capacitor bridges the upper pot section, so its effect depends on the knob: across 995k
    // at gain 0 the corner is near 1.6 kHz, across 5k at full gain it is near 318 kHz.
    if (bright)
        n.C ("top", "w", 100e-12);
    n.R ("w", "g", 270e3);
    addGainTriode (n);
    return n;
}

// The knob arguments follow the filter's parameter order 0, 1, 2. Bass uses the audio taper, the
// other two the linear one. The output is the treble wiper.
NodalSolver toneStackSchematic (double rs, float bass, float mids, float treble)
{
    const double l = audioTaper (bass), m = linearTaper (mids), t = linearTaper (treble);
    NodalSolver n;
    n.R ("in", "i", rs);
    n.C ("i", "ttop", 250e-12);
    n.R ("i", "n", 56e3);
    n.C ("n", "tbot", 22e-9);
    n.C ("n", "mw", 22e-9);
    n.R ("ttop", "out", 250e3 * (1 - t));
    n.R ("out", "tbot", 250e3 * t);
    n.R ("tbot", "mtop", 1e6 * l);
    n.R ("mtop", "mw", 25e3 * (1 - m));
    n.R ("mw", "0", 25e3 * m);
    n.R ("out", "0", 1e6);
    return n;
}

// The power amplifier written as its input section: the volume pot's Thévenin source, the coupling
// capacitor and the core's input impedance, times the core's gain (complex arithmetic per frequency).
Complex powerAmpResponse (double rs, float volume, float presence, double hz)
{
    // Volume is audio-tapered and presence linear; R is the whole volume pot and C the coupling
    // capacitor.
    const double v = audioTaper (volume), q = linearTaper (presence), R = 220e3, C = 22e-9;
    double dz[5], nz[5], nout[5];
    // The core's polynomials come from the class under test, so this reference is independent only
    // for the input section around the core.
    BassmanLinearizedPowerAmp::corePolynomials (q, dz, nz, nout);
    const Complex s (0, 2 * pi * hz);
    auto poly = [&] (const double* c) {
        Complex sum = 0, power = 1;
        for (int k = 0; k < 5; ++k, power *= s)
            sum += c[k] * power;
        return sum;
    };
    // Input impedance of the core, with nz as numerator and dz as denominator.
    const Complex zin = poly (nz) / poly (dz);
    // Lower pot section in parallel with the upper section plus the source. With rs = 60k and the
    // knob at 0.5, v is about 0.154 and this is about 29.8k.
    const double thevenin = v * R * (rs + (1 - v) * R) / (R + rs);
    // Open-circuit wiper voltage times the divider formed by the core's input against the source
    // and capacitor. The frequency must not be zero, because the capacitor term divides by s.
    const Complex core = v * R / (R + rs) * zin / (zin + thevenin + 1.0 / (s * C));
    return core * poly (nout) / poly (nz);
}

// One line of the reference table. The hz and dB lists run in parallel; knobs needs one entry for
// the volume networks, three for the tone stack and two for the power amplifier (volume, then
// presence).
struct MagnitudeRow
{
    const char* filter;
    std::vector<float> knobs;
    std::vector<double> hz;
    std::vector<double> dB;
};

// Picks the filter by name and builds a new one for each frequency, so no knob setting carries
// over. A name that matches no branch is treated as the power amplifier.
std::vector<double> magnitudes (const MagnitudeRow& row)
{
    std::vector<double> out;
    const std::string name = row.filter;
    for (double hz : row.hz)
    {
        if (name == "normal" || name == "bright")
        {
            if (name == "normal")
            {
                BassmanInterstage12Normal f (176400.0f, inputStageImpedance);
                f.setParameter (0, row.knobs[0], true);
                out.push_back (dB (analog (f, hz)));
            }
            else
            {
                BassmanInterstage12Bright f (176400.0f, inputStageImpedance);
                f.setParameter (0, row.knobs[0], true);
                out.push_back (dB (analog (f, hz)));
            }
        }
        else if (name == "tone")
        {
            BassmanTonestack f (176400.0f, followerImpedance);
            for (int k = 0; k < 3; ++k)
                f.setParameter (k, row.knobs[size_t (k)], true);
            out.push_back (dB (analog (f, hz)));
        }
        else
        {
            BassmanLinearizedPowerAmp f (176400.0f, powerAmpSource);
            f.setParameter (0, row.knobs[0], true);
            f.setParameter (1, row.knobs[1], true);
            out.push_back (dB (analog (f, hz)));
        }
    }
    return out;
}
} // namespace

// Reference magnitudes of the four networks with the source impedances the model gives them.
TEST (BassmanFilters, MagnitudesMatchTheReferenceTable)
{
    const std::vector<double> volumeHz {100, 1000, 5000, 10000};
    const std::vector<double> toneHz {50, 100, 500, 1000, 5000};
    const std::vector<double> ampHz {10, 100, 1000, 5000, 20000};
    // The normal and bright rows at knob 0 differ by 10.213 dB at 5 kHz and 15.708 dB at 10 kHz,
    // the same lifts BassmanTest measures through the whole model.
    const MagnitudeRow rows[] = {
        {"normal", {0.0f}, volumeHz, {-48.073, -48.138, -49.832, -52.863}},
        {"normal", {0.5f}, volumeHz, {-18.994, -19.127, -21.801, -25.669}},
        {"normal", {1.0f}, volumeHz, {-2.355, -2.407, -4.389, -7.703}},
        {"bright", {0.0f}, volumeHz, {-48.092, -46.745, -39.619, -37.155}},
        {"bright", {0.5f}, volumeHz, {-19.009, -18.139, -13.796, -13.492}},
        {"bright", {1.0f}, volumeHz, {-2.355, -2.407, -4.390, -7.705}},
        {"tone", {0.5f, 0.5f, 0.5f}, toneHz, {-5.837, -5.798, -12.733, -12.789, -6.172}},
        {"tone", {0.0f, 0.0f, 0.0f}, toneHz, {-16.458, -14.270, -15.484, -18.772, -29.460}},
        {"tone", {1.0f, 1.0f, 1.0f}, toneHz, {-3.779, -5.493, -11.275, -9.010, -1.562}},
        {"amp", {0.5f, 0.5f}, ampHz, {4.157, 4.381, 5.612, 6.276, 5.576}},
        {"amp", {1.0f, 0.5f}, ampHz, {20.328, 20.550, 21.777, 22.416, 21.414}},
        {"amp", {0.5f, 0.0f}, ampHz, {4.162, 4.353, 4.354, 4.317, 3.778}},
        {"amp", {0.5f, 1.0f}, ampHz, {4.143, 4.534, 8.439, 9.406, 8.215}},
    };
    // The table is rounded to three decimals, so the tolerance has to be wider than 0.0005 dB.
    for (const auto& row : rows)
    {
        const auto got = magnitudes (row);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], row.dB[i], 0.006) << row.filter << " knob " << row.knobs[0] << " at " << row.hz[i] << " Hz";
    }
}

// The generated coefficient code against a complex nodal solve of the same schematics, at random knob
// positions including both ends and a NaN (which reads as the top of the pot), over the audio band.
TEST (BassmanFilters, NetworksAgreeWithNodalSolveOfTheirSchematics)
{
    // A fixed seed keeps the random knob positions the same from run to run.
    std::mt19937 rng (18);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::vector<std::vector<float>> settings {{0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 1}};
    for (int i = 0; i < 20; ++i)
        settings.push_back ({knob (rng), knob (rng), knob (rng)});
    // Besides the two impedances used elsewhere here, 1 ohm is nearly an ideal source, so a
    // network that ignored its source impedance would fail.
    const double sources[] = {1.0, followerImpedance, inputStageImpedance};
    const double frequencies[] = {5, 50, 300, 1000, 4000, 12000, 20000, 60000};

    // Dividing by the expected gain needs it to be nonzero. These networks block DC, so the
    // frequency list must not contain 0.
    auto relativeError = [] (Complex got, Complex expected) { return std::abs (got - expected) / std::abs (expected); };

    for (const auto& k : settings)
        for (double rs : sources)
        {
            BassmanInterstage12Normal normal (176400.0f, rs);
            BassmanInterstage12Bright bright (176400.0f, rs);
            BassmanTonestack tone (176400.0f, rs);
            normal.setParameter (0, k[0], true);
            bright.setParameter (0, k[0], true);
            for (int p = 0; p < 3; ++p)
                tone.setParameter (p, k[size_t (p)], true);
            const auto normalNet = volumeSchematic (rs, k[0], false);
            const auto brightNet = volumeSchematic (rs, k[0], true);
            const auto toneNet = toneStackSchematic (rs, k[0], k[1], k[2]);
            for (double hz : frequencies)
            {
                const double w = 2 * pi * hz;
                EXPECT_LT (relativeError (analog (normal, hz), normalNet.transfer ("in", "g", w)), 1e-9);
                EXPECT_LT (relativeError (analog (bright, hz), brightNet.transfer ("in", "g", w)), 1e-9);
                EXPECT_LT (relativeError (analog (tone, hz), toneNet.transfer ("in", "out", w)), 1e-9);
            }
        }

    // The power amplifier takes only the first two knobs of each setting and always its own source
    // impedance.
    for (const auto& k : settings)
    {
        BassmanLinearizedPowerAmp amp (176400.0f, powerAmpSource);
        amp.setParameter (0, k[0], true);
        amp.setParameter (1, k[1], true);
        for (double hz : frequencies)
            EXPECT_LT (relativeError (analog (amp, hz), powerAmpResponse (powerAmpSource, k[0], k[1], hz)), 1e-9);
    }

    // A NaN knob reads as the top of the pot.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two filters are compared with each other because the taper helpers above would pass a NaN
    // straight through.
    BassmanTonestack withNaN (176400.0f, followerImpedance), atTop (176400.0f, followerImpedance);
    withNaN.setParameter (1, nan, true);
    atTop.setParameter (1, 1.0f, true);
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ (withNaN.getLaplaceDenominator()[k], atTop.getLaplaceDenominator()[k]);
}

// Each filter's digital response at f equals its analog response at the bilinear transform's warped
// frequency (2 fs / 2π) tan(π f / fs), at the model's oversampled rate and at a plain rate.
TEST (BassmanFilters, DigitalResponseIsTheAnalogOneAtTheWarpedFrequency)
{
    for (float rate : {44100.0f, 176400.0f})
    {
        BassmanInterstage12Normal normal (rate, inputStageImpedance);
        BassmanInterstage12Bright bright (rate, inputStageImpedance);
        BassmanTonestack tone (rate, followerImpedance);
        BassmanLinearizedPowerAmp amp (rate, powerAmpSource);
        normal.setParameter (0, 0.2f, true);
        bright.setParameter (0, 0.2f, true);
        tone.setParameter (0, 0.7f, true);
        tone.setParameter (2, 0.1f, true);
        amp.setParameter (1, 0.9f, true);
        for (double hz : {20.0, 200.0, 2000.0, 8000.0, 15000.0})
        {
            // At 15 kHz this gives about 25.6 kHz for a 44.1 kHz rate but only about 15.4 kHz for
            // 176.4 kHz, so the low rate is the harder case.
            const double warped = double (rate) / pi * std::tan (pi * hz / double (rate));
            auto check = [&] (Complex d, Complex a) { EXPECT_LT (std::abs (d - a) / std::abs (a), 1e-6) << rate << " Hz rate, " << hz << " Hz"; };
            check (digital (normal, hz), analog (normal, warped));
            check (digital (bright, hz), analog (bright, warped));
            check (digital (tone, hz), analog (tone, warped));
            check (digital (amp, hz), analog (amp, warped));
        }
    }
}

// Structural facts every network keeps: no DC path (b0 = 0), the power amplifier inverts, the bright
// capacitor stops mattering at full volume, and a knob set to its present value recomputes the same bits.
TEST (BassmanFilters, NoDcPathInversionAndRepeatableCoefficients)
{
    BassmanInterstage12Normal normal (176400.0f, inputStageImpedance);
    BassmanInterstage12Bright bright (176400.0f, inputStageImpedance);
    BassmanTonestack tone (176400.0f, followerImpedance);
    BassmanLinearizedPowerAmp amp (176400.0f, powerAmpSource);
    EXPECT_EQ (normal.getLaplaceNumerator()[0], 0.0);
    EXPECT_EQ (bright.getLaplaceNumerator()[0], 0.0);
    EXPECT_EQ (tone.getLaplaceNumerator()[0], 0.0);
    EXPECT_EQ (amp.getLaplaceNumerator()[0], 0.0);
    // Near DC the response tends to b1 s / a0, so the sign of this ratio is the polarity of the
    // amplifier.
    EXPECT_LT (amp.getLaplaceNumerator()[1] / amp.getLaplaceDenominator()[0], 0.0);
    // The constant term is the volume pot plus the source, 280k, which pins the scaling of the
    // coefficients as well as their ratio.
    EXPECT_DOUBLE_EQ (amp.getLaplaceDenominator()[0], 220e3 + powerAmpSource);

    normal.setParameter (0, 1.0f, true);
    bright.setParameter (0, 1.0f, true);
    // At full volume only 5k of the pot remains under the bright capacitor, so a tiny difference
    // is left and the match cannot be exact.
    for (double hz : {100.0, 1000.0, 5000.0, 10000.0})
        EXPECT_NEAR (dB (analog (bright, hz)), dB (analog (normal, hz)), 0.003);

    // Copied out first, because setting the knob writes the filter's own coefficients again.
    double before[4];
    for (int k = 0; k <= 3; ++k)
        before[k] = tone.getLaplaceDenominator()[k];
    tone.setParameter (1, 0.5f, true);
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ (tone.getLaplaceDenominator()[k], before[k]);
}
