/*
 * Checks the bilinear transform, which turns analog polynomials in s into digital ones in z^-1,
 * against results obtained in other ways. Small hand-checkable cases fix the formula, the
 * precision of K, order zero and vanishing top terms. The broad test draws random polynomials with
 * known roots, transforms their coefficients and compares them with a product built from the
 * roots, so the two paths share no expansion code. It then requires the general, capacity-16 and
 * fixed-order routines to agree bit for bit. Coefficients run from the lowest power upwards, and a
 * polynomial of a given order has order + 1 of them.
 */
#include <framework/ZTransform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using CorvaneLib::BilinearTransform;

namespace
{
// Independent oracle built from the roots: the factor (s + r) maps to (K + r) + (r - K) z^-1, so the
// digital polynomial is the product of these first-order factors, normalised by its z^0 term.
std::vector<double> digitalFromRoots (const std::vector<double>& roots, double scale, double K)
{
    std::vector<double> p{scale};
    for (double r : roots)
    {
        // Multiplying by one first-order factor raises the order by one. For p = {1}, K = 2 and r
        // = 1 the result is {3, -1}.
        std::vector<double> q (p.size() + 1, 0.0);
        for (size_t i = 0; i < p.size(); ++i)
        {
            q[i] += p[i] * (K + r);
            q[i + 1] += p[i] * (r - K);
        }
        p = q;
    }
    return p;
}

// Keeps both forms of one polynomial: the roots feed the oracle and the coefficients feed the code
// under test. A stored root r is positive and stands for a zero at s = -r.
struct RootPolynomial
{
    std::vector<double> roots, coefficients;
    double scale; // coefficients = scale x prod (s + r_i)
};

RootPolynomial randomPolynomial (std::mt19937& rng, int order, double timeConstant)
{
    // Real roots on the left half-plane between 20 Hz and 20 kHz, like a circuit's.
    std::uniform_real_distribution<double> u (0.0, 1.0);
    RootPolynomial result;
    result.coefficients = {1.0};
    result.scale = 1.0;
    for (int k = 0; k < order; ++k)
    {
        // The exponent makes the draw uniform per decade: u = 0 gives 20 Hz, 0.5 about 632 Hz, and
        // 1 would give 20 kHz.
        const double root = 2.0 * 3.141592653589793 * 20.0 * std::pow (1000.0, u (rng));
        result.roots.push_back (root);
        result.scale *= timeConstant;
        auto& p = result.coefficients;
        std::vector<double> q (p.size() + 1, 0.0);
        for (size_t i = 0; i < p.size(); ++i)
        {
            // Each factor is (s + root) x timeConstant, so a root of 1000 with 1e-4 turns {1} into
            // {0.1, 1e-4}. The scale is multiplied by the same constant, which keeps roots and
            // coefficients describing one polynomial.
            q[i] += p[i] * root * timeConstant;
            q[i + 1] += p[i] * timeConstant;
        }
        p = q;
    }
    return result;
}

void expectNearCoefficients (const std::vector<double>& actual, const std::vector<double>& expected, double relative)
{
    // The error is measured against the largest expected coefficient, since small ones can be the
    // remainder of large terms that cancel. The actual vector needs at least as many entries as
    // the expected one.
    double largest = 0;
    for (double v : expected)
        largest = std::max (largest, std::abs (v));
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR (actual[k], expected[k], relative * largest) << "k=" << k;
}
} // namespace

TEST (BilinearTransform, OrderOneWorkedCase)
{
    const float fs = 44100.0f;
    const double K = 88200.0;
    const double a[] = {3.0, 2e-4}, b[] = {1.5, -7e-5};
    double alpha[2], beta[2];
    BilinearTransform::transform (fs, a, b, alpha, beta, 1);
    // Here c0 = 3 + 88200 x 2e-4 = 20.64, so alpha[1] = (3 - 17.64) / 20.64, about -0.709. Both
    // polynomials are divided by this same c0.
    const double c0 = a[0] + K * a[1];
    EXPECT_DOUBLE_EQ (alpha[0], 1.0);
    EXPECT_DOUBLE_EQ (alpha[1], (a[0] - K * a[1]) / c0);
    EXPECT_DOUBLE_EQ (beta[0], (b[0] + K * b[1]) / c0);
    EXPECT_DOUBLE_EQ (beta[1], (b[0] - K * b[1]) / c0);
}

TEST (BilinearTransform, KIsDoubledInSinglePrecision)
{
    // 44100.3 is not representable; K must be float(fs) + float(fs), not 2 x the double value.
    const float fs = 44100.3f;
    const double a[] = {1.0, 1e-3}, b[] = {0.0, 1e-3};
    double alpha[2], beta[2];
    BilinearTransform::transform (fs, a, b, alpha, beta, 1);
    const double K = static_cast<double> (fs + fs);
    // Exact equality is deliberate: a K of 88200.6 instead of the doubled float, 88200.6015625, is
    // a difference that a loose tolerance would hide.
    EXPECT_EQ (beta[0], (0.0 + K * 1e-3) / (1.0 + K * 1e-3));
}

TEST (BilinearTransform, OrderZeroIsAGain)
{
    const double a[] = {4.0}, b[] = {3.0};
    double alpha[1], beta[1];
    BilinearTransform::transform (48000.0f, a, b, alpha, beta, 0);
    EXPECT_DOUBLE_EQ (alpha[0], 1.0);
    EXPECT_DOUBLE_EQ (beta[0], 0.75);
}

TEST (BilinearTransform, VanishingTopTermsGiveTheLowerOrder)
{
    const double a[] = {3.0, 2e-4, 0.0}, b[] = {1.5, -7e-5, 0.0};
    // The 9s make an output entry that was never written show up in the checks below.
    double alpha[3] = {9, 9, 9}, beta[3] = {9, 9, 9};
    BilinearTransform::bilinearTransform<double, 2> (44100.0f, a, b, alpha, beta, 2);
    double alpha1[2], beta1[2];
    BilinearTransform::transform (44100.0f, a, b, alpha1, beta1, 1);
    EXPECT_DOUBLE_EQ (alpha[0], 1.0);
    EXPECT_DOUBLE_EQ (alpha[1], alpha1[1]);
    EXPECT_DOUBLE_EQ (beta[0], beta1[0]);
    EXPECT_DOUBLE_EQ (beta[1], beta1[1]);
    EXPECT_EQ (alpha[2], 0.0);
    EXPECT_EQ (beta[2], 0.0);

    // Only the numerator's top term vanishing keeps the full order.
    const double a2[] = {1.0, 1e-4, 1e-9}, b2[] = {1.0, 0.0, 0.0};
    // With b = 1 the numerator becomes (1 + z^-1)^2 / c0, so beta[2] equals beta[0] and is not
    // zero, although the analog numerator has order 0.
    BilinearTransform::bilinearTransform<double, 2> (44100.0f, a2, b2, alpha, beta, 2);
    EXPECT_NE (alpha[2], 0.0);
    EXPECT_NE (beta[2], 0.0);

    // Both polynomials zero: effective order 0, division by zero gives non-finite values, no crash.
    const double z[] = {0.0, 0.0, 0.0};
    BilinearTransform::bilinearTransform<double, 2> (44100.0f, z, z, alpha, beta, 2);
    EXPECT_FALSE (std::isfinite (beta[0]));
    EXPECT_EQ (alpha[1], 0.0);
}

TEST (BilinearTransform, MatchesTheAnalogResponseAndAllRoutesAgree)
{
    std::mt19937 rng (7);
    for (int order = 1; order <= 16; ++order)
    {
        // The higher rate makes K eight times larger, which gives the high powers of s far more
        // weight.
        for (float fs : {44100.0f, 352800.0f})
        {
            const auto A = randomPolynomial (rng, order, 1e-4);
            const auto B = randomPolynomial (rng, order, 3e-4);
            const auto& a = A.coefficients;
            const auto& b = B.coefficients;
            // The copies prove that the transform leaves its input arrays unchanged.
            const auto aCopy = a, bCopy = b;

            std::vector<double> alpha (order + 1), beta (order + 1), alpha16 (order + 1), beta16 (order + 1);
            BilinearTransform::transform (fs, a.data(), b.data(), alpha.data(), beta.data(), order);
            EXPECT_EQ (a, aCopy);
            EXPECT_EQ (b, bCopy);
            const double K = static_cast<double> (fs + fs);
            auto alphaOracle = digitalFromRoots (A.roots, A.scale, K);
            auto betaOracle = digitalFromRoots (B.roots, B.scale, K);
            // The value is copied because the loop below divides alphaOracle[0] itself; dividing
            // by the element directly would leave every later coefficient unscaled.
            const double c0 = alphaOracle[0];
            for (auto* p : {&alphaOracle, &betaOracle})
                for (auto& v : *p)
                    v /= c0;
            const double tolerance = order <= 7 ? 1e-12 : 1e-9;
            expectNearCoefficients (alpha, alphaOracle, tolerance);
            expectNearCoefficients (beta, betaOracle, tolerance);
            // Stops at the first order and rate that fail, so one error does not repeat through
            // all the remaining cases.
            if (HasFailure())
            {
                ADD_FAILURE() << "order " << order << " fs " << fs;
                return;
            }

            // The capacity-16 routine and the routine of the order itself give identical digits.
            if (order >= 2)
            {
                BilinearTransform::bilinearTransform<double, 16> (fs, a.data(), b.data(), alpha16.data(), beta16.data(),
                                                                  order);
                EXPECT_EQ (alpha, alpha16) << order;
                EXPECT_EQ (beta, beta16) << order;
            }
            std::vector<double> alphaN (order + 1), betaN (order + 1);
            // The order argument 99 is deliberately wrong: a routine with a fixed order must
            // ignore it, and the buffers hold just order + 1 values.
            auto fixed = [&] (auto routine) { routine (fs, a.data(), b.data(), alphaN.data(), betaN.data(), 99); };
            switch (order)
            {
                case 2:
                    fixed (BilinearTransform::bilinearTransform<double, 2>);
                    break;
                case 3:
                    fixed (BilinearTransform::bilinearTransform<double, 3>);
                    break;
                case 4:
                    fixed (BilinearTransform::bilinearTransform<double, 4>);
                    break;
                case 5:
                    fixed (BilinearTransform::bilinearTransform<double, 5>);
                    break;
                case 6:
                    fixed (BilinearTransform::bilinearTransform<double, 6>);
                    break;
                default:
                    // Orders without a case here copy the reference, so the two comparisons after
                    // the switch hold trivially for them.
                    alphaN = alpha;
                    betaN = beta;
                    break;
            }
            EXPECT_EQ (alpha, alphaN) << order;
            EXPECT_EQ (beta, betaN) << order;
        }
    }
}

TEST (BilinearTransform, ConstantGainStaysAConstantGain)
{
    std::mt19937 rng (3);
    for (int order : {2, 5, 7})
    {
        const auto a = randomPolynomial (rng, order, 1e-4).coefficients;
        std::vector<double> b (a.size());
        // Proportional polynomials cancel to a pure gain, so every beta[k] must be 2.5 x alpha[k];
        // with alpha[0] = 1 this makes beta[0] = 2.5.
        for (size_t k = 0; k < a.size(); ++k)
            b[k] = 2.5 * a[k];
        std::vector<double> alpha (order + 1), beta (order + 1);
        BilinearTransform::transform (96000.0f, a.data(), b.data(), alpha.data(), beta.data(), order);
        EXPECT_NEAR (beta[0], 2.5, 1e-12);
        for (int k = 0; k <= order; ++k)
            EXPECT_NEAR (beta[k], 2.5 * alpha[k], 1e-12 * (1 + std::abs (beta[k])));
    }
}
