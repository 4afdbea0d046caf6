// Half-band polyphase IIR stages: closed-form coefficients, latency, response and block independence.
#include <corvane_dsp/PolyphaseIIR2XDownsampler.h>
#include <corvane_dsp/PolyphaseIIR2XUpsampler.h>
#include <corvane_dsp/PolyphaseIIRDesigner.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace Corvane;

namespace
{
// One upsampler and one downsampler built from the same designed coefficients. The branches are
// kept as plain vectors so that the tests can work out the expected response without the
// resamplers.
struct Stage
{
    std::vector<double> branch0, branch1;
    std::unique_ptr<PolyphaseIIR2XUpsampler<double>> up;
    std::unique_ptr<PolyphaseIIR2XDownsampler<double>> down;

    explicit Stage (PolyphaseIIRPrototype<double> p)
    {
        PolyphaseIIRDesigner::design (p, branch0, branch1);
        // The length of branch0 is used for both branches, so the two must be equally long. The
        // design comes first because the constructors read the filled arrays.
        const int n = (int)branch0.size();
        up = std::make_unique<PolyphaseIIR2XUpsampler<double>> (branch0.data(), branch1.data(), n);
        down = std::make_unique<PolyphaseIIR2XDownsampler<double>> (branch0.data(), branch1.data(), n);
    }
};

// H(z) = A0(z^2) + z^-1 A1(z^2), evaluated directly from the allpass sections (the oracle).
std::complex<double> halfBand (const Stage& s, double f)
{
    // f is in cycles per sample at the doubled rate, z1 is z^-1 and z2 is z^-2. Each section has
    // magnitude 1, so the gain depends only on the phase between the branches. At f = 0 both terms
    // are 1 and H is 2; at f = 0.5 z1 is -1 and z2 is 1, so they cancel to 0.
    const auto z1 = std::polar (1.0, -2.0 * M_PI * f), z2 = z1 * z1;
    std::complex<double> a0 = 1.0, a1 = 1.0;
    for (double a : s.branch0)
        a0 *= (a + z2) / (1.0 + a * z2);
    for (double a : s.branch1)
        a1 *= (a + z2) / (1.0 + a * z2);
    return a0 + z1 * a1;
}

// Least-squares fit of A sin(w n - phi) over the given samples; returns (amplitude, delay in samples).
std::pair<double, double> fitSine (const std::vector<double>& y, double w, size_t from)
{
    // Sums for the normal equations of the fit. Samples before from are skipped so that the
    // filters' settling does not disturb it.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t n = from; n < y.size(); ++n)
    {
        const double s = std::sin (w * (double)n), c = std::cos (w * (double)n);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double p = (ys * cc - yc * sc) / det, q = (yc * ss - ys * sc) / det; // y = p sin + q cos
    // Expanding A sin(w n - phi) gives p = A cos(phi) and q = -A sin(phi), hence the signs here.
    // The angle is known only within half a turn either way: for 100 Hz at 44.1 kHz, a delay
    // beyond 220.5 samples would wrap.
    return {std::hypot (p, q), -std::atan2 (q, p) / w};
}

// The last number is the section count per branch; a narrower transition goes with more sections.
const PolyphaseIIRPrototype<double> prototypes[3] = {{0.01, 0, 8}, {0.025, 0, 4}, {0.05, 0, 2}};
} // namespace

TEST (PolyphaseIIR, ClosedFormCoefficientsAndLatencies)
{
    const Stage narrow (prototypes[2]);
    // In rising order the coefficients alternate between the branches: 0.1207, 0.3904, 0.6632,
    // 0.8908. The tables are rounded to six decimals, hence the tolerance, while the resampler
    // must return the designed values exactly.
    const double b0[] = {0.120732, 0.663202}, b1[] = {0.390362, 0.890787};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR (narrow.branch0[(size_t)i], b0[i], 1e-6);
        EXPECT_NEAR (narrow.branch1[(size_t)i], b1[i], 1e-6);
        EXPECT_EQ (narrow.up->getCoefficient (0, i), narrow.branch0[(size_t)i]);
        EXPECT_EQ (narrow.up->getCoefficient (1, i), narrow.branch1[(size_t)i]);
    }
    const Stage middle (prototypes[1]);
    const double m0[] = {0.051770, 0.362656, 0.682536, 0.888716};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (middle.branch0[(size_t)i], m0[i], 1e-6);
    EXPECT_EQ (Stage (prototypes[0]).branch0.size(), 8u);

    const float latencies[3] = {5.2424f, 3.2341f, 1.9833f};
    for (int s = 0; s < 3; ++s)
    {
        const Stage stage (prototypes[s]);
        EXPECT_NEAR (stage.up->getLatency(), latencies[s], 1e-4f);
        EXPECT_EQ (stage.up->getLatency(), stage.down->getLatency());
        // The latency is the phase delay near DC of the filter built from the sections themselves.
        const double f = 0.0001;
        // The phase wraps at pi, so f is kept tiny: 5.2424 samples at 0.0001 cycles per sample is
        // only about 0.0033 radians.
        EXPECT_NEAR (-std::arg (halfBand (stage, f)) / (2.0 * M_PI * f), stage.up->getLatency(), 1e-4);
    }

    // Derived section count from an attenuation when no count is given.
    const Stage derived ({0.05, 90.0, 0});
    EXPECT_GE (derived.branch0.size(), 2u);
}

TEST (PolyphaseIIR, ExpandedCoefficientsDescribeTheHalfBandFilter)
{
    for (const auto& p : prototypes)
    {
        const Stage stage (p);
        const int n = (int)stage.branch0.size();
        // 2n sections of degree 2 plus the single z^-1 give order 4n + 1 and so 4n + 2
        // coefficients, 10 when n is 2. The analyzer below is passed the order, not the array
        // length.
        std::vector<double> a ((size_t)(4 * n + 2)), b ((size_t)(4 * n + 2));
        BasePolyphaseIIR2XResampler<double>::getExpandedFilterCoefficients (n, stage.branch0.data(),
                                                                            stage.branch1.data(), a.data(), b.data());
        EXPECT_EQ (a[0], 1.0);
        for (double f : {0.01, 0.1, 0.2, 0.3, 0.45})
        {
            const auto h = IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse (a.data(), b.data(), 4 * n + 1, f, 1.0);
            const auto ref = halfBand (stage, f);
            EXPECT_NEAR (std::abs (std::complex<double> (h.real, h.imag) - ref), 0.0, 1e-7);
        }
        // Pass band: gain 2 (0 dB after the decimator's 0.5); stop band past the transition.
        const double t = p.transitionBandwidth;
        EXPECT_NEAR (std::abs (halfBand (stage, 0.25 - t)) / 2.0, 1.0, 1e-3);
        // The band edges lie evenly about 0.25: 0.20 and 0.30 for a bandwidth of 0.05. -40 dB is a
        // hundredth of the pass-band gain.
        EXPECT_LT (20.0 * std::log10 (std::abs (halfBand (stage, 0.25 + t)) / 2.0), -40.0);
    }
}

TEST (PolyphaseIIR, RoundTripOfTwoStagesHasTheSummedLatencyAtUnityGain)
{
    // 4x round trip at 44.1 kHz (stages 0 and 1), a 100 Hz sine.
    Stage s0 (prototypes[0]), s1 (prototypes[1]);
    const double rate = 44100.0, w = 2.0 * M_PI * 100.0 / rate;
    const int n = 44100;
    std::vector<double> x ((size_t)n), up2 ((size_t)(2 * n)), up4 ((size_t)(4 * n)), down2 ((size_t)(2 * n)),
        y ((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = std::sin (w * i);
    // The stages nest, so the one that expands last shrinks first. Each count is the number of
    // input samples of that call: n, 2n, 4n, 2n.
    s0.up->upsample (x.data(), up2.data(), n, 0);
    s1.up->upsample (up2.data(), up4.data(), 2 * n, 0);
    s1.down->downsample (up4.data(), down2.data(), 4 * n, 0);
    s0.down->downsample (down2.data(), y.data(), 2 * n, 0);

    // Leaving out 4410 samples skips the first 0.1 s, ten periods of the sine.
    const auto [amplitude, delay] = fitSine (y, w, 4410);
    // Each latency is counted at the higher rate of its stage, so it is divided by 2 or 4 to give
    // samples at 44.1 kHz: 5.2424 + 1.6171 = 6.8595.
    const double expected =
        (s0.up->getLatency() + s0.down->getLatency()) / 2.0 + (s1.up->getLatency() + s1.down->getLatency()) / 4.0;
    EXPECT_NEAR (expected, 6.8595, 1e-3);
    EXPECT_NEAR (delay, expected, 2e-3);
    EXPECT_NEAR (amplitude, 1.0, 1e-4);
}

TEST (PolyphaseIIR, BlockSizesDoNotChangeTheResultAndChannelsAreIndependent)
{
    std::vector<double> x (301);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.05 * (double)i) + 0.3 * std::cos (1.3 * (double)i);

    Stage whole (prototypes[2]);
    std::vector<double> upWhole (2 * x.size()), yWhole (x.size());
    whole.up->upsample (x.data(), upWhole.data(), (int)x.size(), 0);
    whole.down->downsample (upWhole.data(), yWhole.data(), (int)upWhole.size(), 0);

    Stage pieces (prototypes[2]);
    std::vector<double> yPieces (x.size()), scratch (2 * x.size());
    // The lengths add up to 86 and repeat until all 301 samples are used; the final piece is cut
    // from 64 to 34. Pieces of one sample make the state cross a call boundary at once.
    const int pattern[] = {1, 7, 1, 64, 13};
    size_t pos = 0;
    for (int p = 0; pos < x.size(); ++p)
    {
        const int len = (int)std::min<size_t> ((size_t)pattern[p % 5], x.size() - pos);
        pieces.up->upsample (x.data() + pos, scratch.data(), len, 0);
        pieces.down->downsample (scratch.data(), yPieces.data() + pos, 2 * len, 0);
        pos += (size_t)len;
    }
    // Exact equality: the state carried between calls must match to the last bit wherever the
    // input is cut.
    EXPECT_EQ (yPieces, yWhole);

    // The right channel's state is separate: running it does not change the left result.
    Stage stereo (prototypes[2]);
    // noise is a constant 0.7, which gives the right output a known value to settle at.
    std::vector<double> noise (x.size(), 0.7), upL (2 * x.size()), upR (2 * x.size()), yL (x.size()), yR (x.size());
    stereo.up->upsample (x.data(), noise.data(), upL.data(), upR.data(), (int)x.size());
    stereo.down->downsample (upL.data(), upR.data(), yL.data(), yR.data(), (int)upL.size());
    EXPECT_EQ (yL, yWhole);
    EXPECT_NEAR (yR.back(), 0.7, 1e-6); // constant at unity gain once settled
}

TEST (PolyphaseIIR, VectorKernelEqualsThePlainPerSamplePath)
{
    for (const auto& p : prototypes)
    {
        std::vector<double> b0, b1;
        PolyphaseIIRDesigner::design (p, b0, b1);
        const int n = (int)b0.size();
        PolyphaseIIR2XUpsampler<double> fastUp (b0.data(), b1.data(), n);
        PolyphaseIIR2XDownsampler<double> fastDown (b0.data(), b1.data(), n);
        // InstructionSetScalar picks the per-sample path, and leaving it out takes the template's
        // default. The objects keep their own state, so both paths must get the same calls in the
        // same order.
        PolyphaseIIR2XUpsampler<double, InstructionSetScalar> plainUp (b0.data(), b1.data(), n);
        PolyphaseIIR2XDownsampler<double, InstructionSetScalar> plainDown (b0.data(), b1.data(), n);

        // 257 is odd, so a kernel that works through samples in even groups has a remainder to
        // handle.
        std::vector<double> l (257), r (257);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = std::sin (0.07 * (double)i);
            r[i] = std::cos (0.9 * (double)i);
        }
        std::vector<double> fl (514), fr (514), pl (514), pr (514), fyl (257), fyr (257), pyl (257), pyr (257);
        for (int round = 0; round < 2; ++round) // the second round starts from the first one's memory
        {
            fastUp.upsample (l.data(), r.data(), fl.data(), fr.data(), 257);
            plainUp.upsample (l.data(), r.data(), pl.data(), pr.data(), 257);
            EXPECT_EQ (fl, pl);
            EXPECT_EQ (fr, pr);
            fastDown.downsample (fl.data(), fr.data(), fyl.data(), fyr.data(), 514);
            plainDown.downsample (pl.data(), pr.data(), pyl.data(), pyr.data(), 514);
            EXPECT_EQ (fyl, pyl);
            EXPECT_EQ (fyr, pyr);
        }
        // Single channels, the right one included.
        fastUp.upsample (r.data(), fr.data(), 100, 1);
        plainUp.upsample (r.data(), pr.data(), 100, 1);
        EXPECT_EQ (fr, pr);
        fastDown.downsample (fr.data(), fyr.data(), 200, 1);
        plainDown.downsample (pr.data(), pyr.data(), 200, 1);
        EXPECT_EQ (fyr, pyr);
    }
}
