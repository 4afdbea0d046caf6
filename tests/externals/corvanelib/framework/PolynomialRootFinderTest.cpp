/*
 * Checks a root finder for real polynomials whose coefficients are given in ascending powers and
 * whose roots come back as pairs of real and imaginary part. One entry point fills a caller's
 * buffer, returns the number of roots found and works on the coefficients in place; the other
 * returns a new array padded with zeros. Worked examples fix the output order, random polynomials
 * built from known roots test accuracy and pairing, and a NaN coefficient tests that the search
 * ends. Buffers are filled with marker values beforehand where a test must show which slots stay
 * unwritten.
 */
#include <framework/PolynomialRootFinder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <random>
#include <vector>

using CorvaneLib::ComplexNumber;
using Finder = CorvaneLib::PolynomialRootFinder<double>;

namespace
{

// n is the degree handed to the finder, so coeffs holds n + 1 values. expected can be shorter than
// n, since leading zero coefficients lower the true degree.
struct RootCase
{
    const char* name;
    std::vector<double> coeffs;
    int n;
    std::vector<std::pair<double, double>> expected; // in output order
    double tolerance;
};

} // namespace

TEST (PolynomialRootFinder, WorkedExamplesInOutputOrder)
{
    // Read in ascending powers, { 6, -5, 1 } is s^2 - 5s + 6 with roots 3 and 2, and { 5, 2, 0, 0
    // } is 2s + 5 with the single root -2.5. { 5, 7, 3, 1 } is (s + 1)(s^2 + 2s + 5): the
    // iteration finds -1 and the quadratic left over gives -1 ± 2i. Only that case needs a
    // tolerance.
    const std::vector<RootCase> cases = {
        { "closed-form real pair", { 6, -5, 1 }, 2, { { 3, 0 }, { 2, 0 } }, 0.0 },
        { "closed-form conjugate pair", { 1, 0, 1 }, 2, { { 0, -1 }, { 0, 1 } }, 0.0 },
        { "zero roots first", { 0, 0, 2, -3, 1 }, 4, { { 0, 0 }, { 0, 0 }, { 2, 0 }, { 1, 0 } }, 0.0 },
        { "leading zeros lower the degree", { 5, 2, 0, 0 }, 3, { { -2.5, 0 } }, 0.0 },
        { "Laguerre then closed form", { 5, 7, 3, 1 }, 3, { { -1, 0 }, { -1, -2 }, { -1, 2 } }, 1e-12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The finder overwrites its coefficients, so each case hands over a copy and the table
        // stays const.
        auto coeffs = c.coeffs;
        std::vector<double> roots (size_t (2 * c.n), 1234.5);
        const int found = Finder::findroot (coeffs.data(), roots.data(), c.n);
        ASSERT_EQ (found, int (c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_NEAR (roots[2 * i], c.expected[i].first, c.tolerance) << "root " << i;
            EXPECT_NEAR (roots[2 * i + 1], c.expected[i].second, c.tolerance) << "root " << i;
        }
        // Slots beyond the true degree are not written.
        for (size_t i = 2 * c.expected.size(); i < roots.size(); ++i)
            EXPECT_EQ (roots[i], 1234.5);
    }
}

TEST (PolynomialRootFinder, LaguerreRootIsExactlyRealAndDeflationKeepsLeadingCoefficient)
{
    double coeffs[] = { 10, 14, 6, 2 }; // 2 (s + 1)(s^2 + 2s + 5)
    double roots[6] = {};
    ASSERT_EQ (Finder::findroot (coeffs, roots, 3), 3);
    EXPECT_EQ (roots[1], 0.0); // the real root is made exactly real
    // Deflation divides the found root out of the lower coefficients, while the factor 2 has to
    // stay on the highest power.
    EXPECT_EQ (coeffs[3], 2.0);
    EXPECT_FALSE (coeffs[0] == 10 && coeffs[1] == 14 && coeffs[2] == 6); // deflated in place
}

TEST (PolynomialRootFinder, FindRootsPadsWithZeroAndReturnsNullForDegreeZero)
{
    // This is s^2 + 4 passed as degree 3: two roots at ±2i, and a third slot padded with zero. A
    // padded slot looks the same as a true root at zero, so a caller who must tell them apart
    // needs the count from findroot.
    double c[] = { 4, 0, 1, 0 };
    ComplexNumber<double>* r = Finder::findRoots (c, 3);
    ASSERT_NE (r, nullptr);
    EXPECT_DOUBLE_EQ (r[0].re, 0.0);
    EXPECT_DOUBLE_EQ (r[0].im, -2.0);
    EXPECT_DOUBLE_EQ (r[1].im, 2.0);
    EXPECT_EQ (r[2].re, 0.0);
    EXPECT_EQ (r[2].im, 0.0);
    // The returned array belongs to the caller and needs the array form of delete.
    delete[] r;

    double constant[] = { 3 };
    EXPECT_EQ (Finder::findRoots (constant, 0), nullptr);

    double allZero[] = { 0, 0, 0 };
    double roots[4] = {};
    EXPECT_EQ (Finder::findroot (allZero, roots, 2), 0);
}

// Random real polynomials of degree 3..7 built from known roots (real roots and conjugate pairs spread
// over the audio band in rad/s, as the factoriser meets them): every root is found once, conjugates
// adjacent, real roots exactly real.
TEST (PolynomialRootFinder, RecoversKnownRootsOfRandomPolynomials)
{
    std::mt19937 rng (1234);
    // Uniform in the logarithm, so each of the three decades from 20 Hz to 20 kHz gets an equal
    // share of the roots.
    std::uniform_real_distribution<double> logFreq (std::log (2 * M_PI * 20.0), std::log (2 * M_PI * 20000.0));
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int trial = 0; trial < 400; ++trial)
    {
        const int degree = 3 + trial % 5;
        std::vector<std::complex<double>> truth;
        while (int (truth.size()) < degree)
        {
            const double w = std::exp (logFreq (rng));
            // A pair needs two free places; with one place left a real root is added, so truth
            // ends at exactly the wanted degree.
            if (int (truth.size()) + 2 <= degree && unit (rng) < 0.5)
            {
                // The angle is measured from the negative real axis and runs from 0.2 to 1.5 rad,
                // below pi / 2. The real part therefore stays negative and the imaginary part
                // stays clear of zero, which keeps pairs distinct from real roots.
                const double angle = 0.2 + 1.3 * unit (rng);
                truth.emplace_back (-w * std::cos (angle), w * std::sin (angle));
                truth.emplace_back (-w * std::cos (angle), -w * std::sin (angle));
            }
            else
            {
                truth.emplace_back (-w, 0.0);
            }
        }
        // Expand prod (s - r) in ascending powers.
        std::vector<std::complex<double>> poly { 1.0 };
        for (auto r : truth)
        {
            std::vector<std::complex<double>> next (poly.size() + 1, 0.0);
            for (size_t k = 0; k < poly.size(); ++k)
            {
                // Multiplying by (s - r) sends each coefficient to two places: times -r at its own
                // power and unchanged one power higher.
                next[k] -= r * poly[k];
                next[k + 1] += poly[k];
            }
            poly = next;
        }
        std::vector<double> coeffs;
        // Roots were added as conjugate pairs, so the imaginary parts cancel up to rounding and
        // can be dropped.
        for (auto c : poly)
            coeffs.push_back (c.real());
        const auto original = coeffs;

        std::vector<double> roots (size_t (2 * degree));
        ASSERT_EQ (Finder::findroot (coeffs.data(), roots.data(), degree), degree) << "trial " << trial;

        std::vector<bool> matched (truth.size(), false);
        for (int i = 0; i < degree; ++i)
        {
            const std::complex<double> found (roots[size_t (2 * i)], roots[size_t (2 * i + 1)]);
            // A complex root opens a pair unless the root before it is its exact conjugate. Index
            // 2i - 1 is the previous imaginary part and 2i - 2 the previous real part; testing i
            // == 0 first keeps both from reaching below the array.
            const bool startsPair = found.imag() != 0.0 && (i == 0 || roots[size_t (2 * i - 1)] != -found.imag()
                                                            || roots[size_t (2 * i - 2)] != found.real());
            if (startsPair)
            {
                ASSERT_LT (i + 1, degree);
                EXPECT_EQ (roots[size_t (2 * i + 2)], found.real());
                EXPECT_EQ (roots[size_t (2 * i + 3)], -found.imag());
            }
            size_t best = 0;
            double bestDistance = 1e300;
            for (size_t t = 0; t < truth.size(); ++t)
                if (! matched[t] && std::abs (truth[t] - found) < bestDistance)
                    bestDistance = std::abs (truth[t] - found), best = t;
            // Each true root can be used once, so a root reported twice is compared with a more
            // distant one the second time and fails.
            matched[best] = true;
            // The bound is relative to the root's size, because the magnitudes span a factor of
            // 1000.
            EXPECT_LT (bestDistance, 1e-6 * std::abs (truth[best])) << "trial " << trial << " root " << i;
            EXPECT_EQ (found.imag() == 0.0, truth[best].imag() == 0.0) << "trial " << trial << " root " << i;
        }
    }
}

// A NaN coefficient must neither hang the search nor claim success: the budget ends it and the
// count says how far it got.
TEST (PolynomialRootFinder, ExhaustedBudgetReportsTheRootsFound)
{
    double coeffs[] = { 1, std::nan (""), 2, 3, 1 };
    double roots[8];
    std::fill (std::begin (roots), std::end (roots), -7.0);
    const int found = Finder::findroot (coeffs, roots, 4);
    EXPECT_LT (found, 4);
    for (int i = 2 * found; i < 8; ++i)
        EXPECT_EQ (roots[i], -7.0);

    // A fresh array is needed, because the first call may have changed its coefficients. The same
    // input gives the same number of roots, so found also marks where the padding starts here.
    double again[] = { 1, std::nan (""), 2, 3, 1 };
    auto* padded = Finder::findRoots (again, 4);
    for (int i = found; i < 4; ++i)
        EXPECT_EQ (padded[i].re, 0.0);
    delete[] padded;
}
