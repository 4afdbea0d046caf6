// Real FFT: the packed and split layouts against a direct DFT, small hand-computed cases, and the inverse.
#include <corvane_dsp/OouraFFTProcessor.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

using Corvane::OouraFFTProcessor;

namespace
{
// Direct DFT in long double: the oracle.
void directDft (const std::vector<double>& x, std::vector<long double>& re, std::vector<long double>& im)
{
    const size_t n = x.size();
    // The input is real, so bins above n/2 are conjugates of those below and need not be computed.
    re.assign (n / 2 + 1, 0.0L);
    im.assign (n / 2 + 1, 0.0L);
    const long double pi = 3.141592653589793238462643383279502884L;
    for (size_t k = 0; k <= n / 2; ++k)
        for (size_t j = 0; j < n; ++j)
        {
            // The exponential repeats after n steps, so j * k is reduced first and the angle stays
            // within one turn, where cos and sin lose no digits to a large argument. For n = 1024,
            // j = 1023, k = 512 the product 523776 becomes 512, an angle of -pi.
            const long double a = -2.0L * pi * (long double)((j * k) % n) / (long double)n;
            re[k] += x[j] * std::cos (a);
            im[k] += x[j] * std::sin (a);
        }
}

// Samples lie within 1, and the same seed gives the same signal, which the comparison of code
// paths relies on.
std::vector<double> randomSignal (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = d (rng);
    return x;
}
} // namespace

TEST (OouraFFTProcessor, SmallHandComputedCases)
{
    OouraFFTProcessor fft (4);
    // The in-place form needs n + 2 places. The last two start at 99 to show that the forward
    // transform fills them with the Nyquist bin.
    float packed[6] = {0, 1, 0, 0, 99, 99};
    fft.fft (packed);
    // An impulse at sample 1 has the bins 1, -i, -1. The packed layout stores pairs of real part
    // and negated imaginary part, so bin 1 appears as 0, 1.
    const float expectedPacked[6] = {1, 0, 0, 1, -1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (packed[i], expectedPacked[i]) << i;

    const float input[4] = {0, 1, 0, 0};
    float re[3], im[3];
    fft.fft (input, re, im);
    // The split layout keeps the true sign: the imaginary part of bin 1 is -1 here.
    const float expRe[3] = {1, 0, -1}, expIm[3] = {0, -1, 0};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (re[i], expRe[i]);
        EXPECT_FLOAT_EQ (im[i], expIm[i]);
    }

    float back[4];
    // The inverse applies its own scaling, so the samples come back without a division by the
    // caller.
    fft.ifft (back, expectedPacked);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (back[i], input[i], 1e-7f);

    OouraFFTProcessor two (2);
    // Length 2 has only DC and Nyquist: 3 + 5 = 8 and 3 - 5 = -2. The sevens must be overwritten.
    double ab[4] = {3.0, 5.0, 7.0, 7.0};
    two.fft (ab);
    EXPECT_DOUBLE_EQ (ab[0], 8.0);
    EXPECT_DOUBLE_EQ (ab[1], 0.0);
    EXPECT_DOUBLE_EQ (ab[2], -2.0);
    EXPECT_DOUBLE_EQ (ab[3], 0.0);
}

TEST (OouraFFTProcessor, ImpulseGivesFlatSpectrum)
{
    const int n = 64;
    OouraFFTProcessor fft (n);
    std::vector<double> x (n + 2, 0.0);
    x[0] = 1.0;
    fft.fft (x.data());
    // Even positions hold real parts, all 1 for an impulse at sample 0; odd positions hold
    // imaginary parts, all 0.
    for (int i = 0; i <= n + 1; ++i)
        EXPECT_DOUBLE_EQ (x[(size_t)i], i % 2 == 0 ? 1.0 : 0.0) << i;
}

// Lengths whose half is odd (6, 30) or not a power of two (96) leave bins outside whole groups of four.
TEST (OouraFFTProcessor, BothLayoutsMatchDirectDftForManySizes)
{
    for (size_t n : {2u, 6u, 8u, 16u, 30u, 96u, 256u, 1024u})
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, (unsigned)n);
        std::vector<long double> re, im;
        directDft (x, re, im);

        OouraFFTProcessor fft (n);
        std::vector<double> packed (n + 2), sr (n / 2 + 1), si (n / 2 + 1);
        fft.fft (x.data(), packed.data());
        fft.fft (x.data(), sr.data(), si.data());
        std::vector<float> xf (x.begin(), x.end()), pf (n + 2), fr (n / 2 + 1), fi (n / 2 + 1);
        fft.fft (xf.data(), pf.data());
        fft.fft (xf.data(), fr.data(), fi.data());

        // Rounding error grows with the length, and the bounds follow: at n = 1024 they are about
        // 1e-9 for double and 3.2e-4 for float.
        const double tol = 1e-12 * (double)n, ftol = 1e-5 * std::sqrt ((double)n);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR (packed[2 * k], (double)re[k], tol);
            EXPECT_NEAR (packed[2 * k + 1], -(double)im[k], tol);
            EXPECT_NEAR (sr[k], (double)re[k], tol);
            EXPECT_NEAR (si[k], (double)im[k], tol);
            EXPECT_NEAR (pf[2 * k], (double)re[k], ftol);
            EXPECT_NEAR (pf[2 * k + 1], -(double)im[k], ftol);
            EXPECT_NEAR (fr[k], (double)re[k], ftol);
            EXPECT_NEAR (fi[k], (double)im[k], ftol);
        }
        // DC and Nyquist of a real signal have no imaginary part, so these places must be exactly
        // zero and not merely small.
        EXPECT_EQ (packed[1], 0.0);
        EXPECT_EQ (packed[n + 1], 0.0);
        EXPECT_EQ (si[0], 0.0);
        EXPECT_EQ (si[n / 2], 0.0);

        // The double inverses give the samples back at every length, not only at powers of two.
        std::vector<double> fromSplit (n), fromPacked (packed);
        fft.ifft (fromSplit.data(), sr.data(), si.data());
        // This inverse works in place, which is why it runs on a copy of the packed spectrum.
        fft.ifft (fromPacked.data());
        for (size_t j = 0; j < n; ++j)
        {
            EXPECT_NEAR (fromSplit[j], x[j], 1e-14);
            EXPECT_NEAR (fromPacked[j], x[j], 1e-14);
        }
    }
}

TEST (OouraFFTProcessor, InversesUndoForwardAndIgnoreUnreadPositions)
{
    const size_t n = 512;
    OouraFFTProcessor fft (n);
    const auto x = randomSignal (n, 7);

    // Packed, double, in place: garbage in positions 1 and n + 1 is ignored; n and n + 1 keep their values.
    std::vector<double> packed (x.begin(), x.end());
    // The two extra places are added after the samples are copied in; the forward transform writes
    // the Nyquist pair there.
    packed.resize (n + 2);
    fft.fft (packed.data());
    packed[1] = 123.0;
    packed[n + 1] = -77.0;
    // Saved because the inverse overwrites the first n places with samples but must leave this one
    // as it was.
    const double nyquist = packed[n];
    fft.ifft (packed.data());
    for (size_t j = 0; j < n; ++j)
        EXPECT_NEAR (packed[j], x[j], 1e-14);
    EXPECT_EQ (packed[n], nyquist);
    EXPECT_EQ (packed[n + 1], -77.0);

    // Split, double and float: imag[0] and imag[n/2] are not read.
    std::vector<double> re (n / 2 + 1), im (n / 2 + 1), back (n);
    fft.fft (x.data(), re.data(), im.data());
    im[0] = 5.0;
    im[n / 2] = -5.0;
    fft.ifft (back.data(), re.data(), im.data());
    for (size_t j = 0; j < n; ++j)
        EXPECT_NEAR (back[j], x[j], 1e-14);

    std::vector<float> xf (x.begin(), x.end()), fr (n / 2 + 1), fi (n / 2 + 1), fb (n), pf (n + 2), pb (n);
    // The float split inverse has intact end bins, while the packed one gets garbage in position 1
    // and writes to a separate buffer.
    fft.fft (xf.data(), fr.data(), fi.data());
    fft.ifft (fb.data(), fr.data(), fi.data());
    fft.fft (xf.data(), pf.data());
    pf[1] = 9.0f;
    fft.ifft (pb.data(), pf.data());
    for (size_t j = 0; j < n; ++j)
    {
        EXPECT_NEAR (fb[j], xf[j], 1e-6f);
        EXPECT_NEAR (pb[j], xf[j], 1e-6f);
    }
    // In-place float forms.
    std::vector<float> inPlace (xf);
    // The copy has only n samples, so it must grow by two before the forward transform may use it.
    inPlace.resize (n + 2);
    fft.fft (inPlace.data());
    fft.ifft (inPlace.data());
    for (size_t j = 0; j < n; ++j)
        EXPECT_NEAR (inPlace[j], xf[j], 1e-6f);
}

TEST (OouraFFTProcessor, InitializeKeepsOrReplacesAndTransformsAllocateNothing)
{
    // Without a length the size and the scale are both 0, and a transform leaves its buffer alone.
    OouraFFTProcessor fft;
    EXPECT_EQ (fft.getSize(), 0u);
    EXPECT_EQ (fft.getInverseScale(), 0.0f);
    float untouched[4] = {1, 2, 3, 4};
    fft.fft (untouched); // unsized: does nothing
    EXPECT_EQ (untouched[3], 4.0f);

    fft.initialize (256);
    // The scale is 2 / n, not 1 / n. Both lengths are powers of two, so the quotient is exact and
    // can be compared with EXPECT_EQ.
    EXPECT_EQ (fft.getInverseScale(), 2.0f / 256.0f);
    {
        Corvane::Testing::AllocationCounter counter;
        fft.initialize (256);      // same length: nothing at all
        std::vector<float> buffer; // allocation outside the counted section below
        (void)buffer;
        EXPECT_EQ (counter.heapOperations(), 0u);
    }
    fft.initialize (1024);
    EXPECT_EQ (fft.getSize(), 1024u);
    EXPECT_EQ (fft.getInverseScale(), 2.0f / 1024.0f);

    std::vector<float> data (1026, 0.25f), re (513), im (513), out (1024);
    std::vector<double> ddata (1026, 0.5);
    // The buffers and the plan for 1024 exist before counting starts, so the count covers only the
    // six transforms: in place and split in float, in place in double.
    Corvane::Testing::AllocationCounter counter;
    fft.fft (data.data());
    fft.ifft (data.data());
    fft.fft (out.data(), re.data(), im.data());
    fft.ifft (out.data(), re.data(), im.data());
    fft.fft (ddata.data());
    fft.ifft (ddata.data());
    EXPECT_EQ (counter.heapOperations(), 0u);

    // A refused length does not leave the earlier plan of 1024 in force.
    fft.initialize (3); // odd lengths are refused: unsized again
    EXPECT_EQ (fft.getSize(), 0u);
}

namespace
{
// Appends every form's output in precision T, in order, with the samples starting at an offset that
// changes their alignment.
template <typename T>
void appendAllForms (OouraFFTProcessor& fft, const std::vector<double>& x, size_t offset, std::vector<double>& out)
{
    const size_t n = fft.getSize();
    // Float results are widened to double, which is exact, so a difference in one float bit
    // survives into the byte comparison.
    auto keep = [&out] (const T* p, size_t count) { out.insert (out.end(), p, p + count); };
    // The in-place forward transform writes n + 2 values from samples onward, so n + 4 places
    // leave room for an offset of at most 2.
    std::vector<T> buffer (n + 4), re (n / 2 + 1), im (n / 2 + 1), packed (n + 2);
    T* samples = buffer.data() + offset;
    std::copy (x.begin(), x.begin() + (long)n, samples);

    fft.fft (samples, re.data(), im.data());
    keep (re.data(), re.size());
    keep (im.data(), im.size());
    // The inverse overwrites the samples, so the forms below start from its result and not from x.
    // A difference between two code paths is therefore carried on into later output.
    fft.ifft (samples, re.data(), im.data());
    keep (samples, n);
    fft.fft (samples, packed.data());
    keep (packed.data(), n + 2);
    if constexpr (std::is_same_v<T, float>) // no out-of-place packed inverse in double
    {
        fft.ifft (samples, packed.data());
        keep (samples, n);
    }
    fft.fft (samples);
    keep (samples, n + 2);
    fft.ifft (samples);
    keep (samples, n);
}

// The seed comes from length and offset, so two calls with the same pair transform the same
// signal. Double results come first, then float; together they make 11n + 12 values, 34 for n = 2.
std::vector<double> allFormsOutput (OouraFFTProcessor& fft, size_t offset)
{
    const auto x = randomSignal (fft.getSize(), (unsigned)(fft.getSize() + offset));
    std::vector<double> out;
    appendAllForms<double> (fft, x, offset, out);
    appendAllForms<float> (fft, x, offset, out);
    return out;
}
} // namespace

// The AVX2 passes and the baseline ones are separate code: both must give the same bits, for bin counts
// that fill whole vectors and ones that leave a remainder, aligned and unaligned.
TEST (OouraFFTProcessor, Avx2AndBaselinePathsGiveIdenticalResults)
{
    // Without AVX2 both runs would take the baseline path and their equality would prove nothing.
    if (! OouraFFTProcessor::usesAvx2())
        GTEST_SKIP() << "no AVX2 on this processor: only the baseline path exists";
    for (size_t n : {2u, 4u, 16u, 30u, 96u, 512u, 4096u})
        for (size_t offset : {0u, 1u})
        {
            SCOPED_TRACE (testing::Message() << "n " << n << " offset " << offset);
            OouraFFTProcessor fft (n); // one plan for both paths
            const auto fast = allFormsOutput (fft, offset);
            // The switch acts on the whole class. It is turned on again before the ASSERT below,
            // which could leave the test early and keep AVX2 off for the tests that follow.
            OouraFFTProcessor::setAvx2Allowed (false);
            EXPECT_FALSE (OouraFFTProcessor::usesAvx2());
            const auto baseline = allFormsOutput (fft, offset);
            OouraFFTProcessor::setAvx2Allowed (true);
            // memcmp reads fast.size() values from both vectors, so the lengths must agree first.
            ASSERT_EQ (fast.size(), baseline.size());
            EXPECT_EQ (std::memcmp (fast.data(), baseline.data(), fast.size() * sizeof (double)), 0);
        }
}
