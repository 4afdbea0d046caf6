/*
 * Exercises filter sections of order zero, one and two by writing their coefficient arrays
 * directly and comparing the results with hand-worked numbers. The zeta arrays hold powers of z^-1
 * and drive the sample recursion and the response at a frequency, while the laplace arrays hold
 * powers of s and feed the gain estimates of the first- and second-order sections. Processing
 * shifts samples through inputState and outputState, which can be copied between sections of
 * different order. Nothing here converts one pair of arrays into the other, so each test fills the
 * pair it needs.
 */
#include <framework/TBilinearFilterExtended.h>
#include <framework/TBiquadraticFilter.h>
#include <framework/TZeroOrderFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace CorvaneLib;

TEST (SectionFilters, ProcessingAndHistory)
{
    TBiquadraticFilter<double> biquad;
    biquad.zetaNumerator[0] = 1;
    // Denominator terms are subtracted in the recursion, so -0.5 feeds back half of the last
    // output: an impulse gives 1, 0.5, 0.25.
    biquad.zetaDenominator[0] = 1, biquad.zetaDenominator[1] = -0.5;
    EXPECT_EQ (biquad.process (1.0), 1.0);
    EXPECT_EQ (biquad.process (0.0), 0.5);
    EXPECT_EQ (biquad.process (0.0), 0.25);

    TBilinearFilterExtended<double> first;
    first.zetaNumerator[0] = 0.5, first.zetaNumerator[1] = 0.5;
    first.zetaDenominator[0] = 1;
    double block[] = { 1.0, 1.0 };
    // The input must be saved before the output overwrites it. The second result is 0.5 x 1 + 0.5
    // x 1 = 1; reading back the overwritten 0.5 would give 0.75.
    first.process (block, block, 2); // in place
    EXPECT_EQ (block[0], 0.5);
    EXPECT_EQ (block[1], 1.0);
    EXPECT_EQ (first.inputState[1], 1.0);
    // The first-order section keeps a second past input that its own recursion does not need, so
    // that its history fits a second-order section.
    EXPECT_EQ (first.inputState[2], 1.0);
    EXPECT_EQ (first.stateOrder, 2);

    TZeroOrderFilter<double> gain;
    gain.zetaNumerator[0] = -3;
    EXPECT_EQ (gain.process (2.0), -6.0);
    EXPECT_EQ (gain.getGain(), -3.0);

    // History moves between first- and second-order sections: three entries of each array.
    first.copyMemoryFrom (biquad);
    for (int k = 0; k <= 2; ++k)
    {
        EXPECT_EQ (first.inputState[k], biquad.inputState[k]);
        EXPECT_EQ (first.outputState[k], biquad.outputState[k]);
    }
    first.resetMemory();
    EXPECT_EQ (first.outputState[1], 0.0);
    biquad.resetCoefficients();
    // Before the reset the sum for k = 0 was 2 and for k = 1 it was -0.5. The leading denominator
    // term is cleared too and does not return to 1.
    for (int k = 0; k <= 2; ++k)
        EXPECT_EQ (biquad.zetaDenominator[k] + biquad.zetaNumerator[k] + biquad.laplaceNumerator[k]
                       + biquad.laplaceDenominator[k],
                   0.0);
}

TEST (SectionFilters, GainEstimates)
{
    struct FirstCase
    {
        double n0, n1, d0, d1, expected;
    } firstCases[] = { { 2, 0, 1, 1, 2 }, { 0, 3, 1, 1, 3 }, { -4, 2, 1, 1, -4 }, { 2, -2, 1, 1, 2 } };
    // The expected value is n0 / d0 (low frequencies) or n1 / d1 (high frequencies), whichever is
    // larger in magnitude, with its sign kept: -4 beats 2. In the tie of 2 and -2 the
    // low-frequency value is returned.
    for (const auto& c : firstCases)
    {
        TBilinearFilterExtended<double> f;
        f.laplaceNumerator[0] = c.n0, f.laplaceNumerator[1] = c.n1;
        f.laplaceDenominator[0] = c.d0, f.laplaceDenominator[1] = c.d1;
        EXPECT_EQ (f.getGain(), c.expected);
    }

    struct SecondCase
    {
        // Coefficients ascend in powers of s. In the second case the zeros are -50 +/- 5j and the
        // poles -10 and -1000: the first ratio is 50.25 / 10, and the second, about 0.05, counts
        // as 1.
        double n[3], d[3], expected;
    } secondCases[] = {
        { { 1, 0, 0 }, { 2, 3, 1 }, 0.5 },                       // constant numerator: no roots needed
        { { 2525, 100, 1 }, { 10000, 1010, 1 }, 1.0 * (std::abs (std::complex<double> (-50, 5)) / 10.0) * 1.0 },
        // Zeros -2, -3 and poles -1, -2 in the root finder's order: (2 / 1) x (3 / 2).
        { { 6, 5, 1 }, { 2, 3, 1 }, 3.0 },
        // One zero at -10 over the first pole found, -1; no N[2] factor for a linear numerator.
        { { 10, 1, 0 }, { 2, 3, 1 }, 10.0 },
        // Zeros smaller than the poles never count below 1.
        { { 2, 3, 1 }, { 6, 5, 1 }, 1.0 },
    };
    for (const auto& c : secondCases)
    {
        TBiquadraticFilter<double> f;
        for (int k = 0; k < 3; ++k)
            f.laplaceNumerator[k] = c.n[k], f.laplaceDenominator[k] = c.d[k];
        EXPECT_NEAR (f.getGain(), c.expected, 1e-12 * std::abs (c.expected));
        for (int k = 0; k < 3; ++k) // the analog arrays are left alone
            EXPECT_EQ (f.laplaceNumerator[k], c.n[k]);
    }
}

TEST (SectionFilters, GainAtFrequencyMatchesTheResponse)
{
    TBiquadraticFilter<double> f;
    // The numerator is (1 + z^-1)^2, which is 4 at frequency 0. The flag selects decibels: 10
    // log10(16) equals 20 log10(4), about 12.04.
    double b[] = { 1, 2, 1 }, a[] = { 1, 0, 0 };
    for (int k = 0; k < 3; ++k)
        f.zetaNumerator[k] = b[k], f.zetaDenominator[k] = a[k];
    EXPECT_NEAR (f.getGainAtFrequency (0, true), 10 * std::log10 (16.0), 1e-12);
    EXPECT_NEAR (f.getGainAtFrequency (0, false), 4.0, 1e-12);

    // Against the response evaluated directly, for a generic section of each order.
    double b2[] = { 0.3, -0.2, 0.1 }, a2[] = { 1, -1.2, 0.5 };
    for (int k = 0; k < 3; ++k)
        f.zetaNumerator[k] = b2[k], f.zetaDenominator[k] = a2[k];
    TBilinearFilterExtended<double> g;
    g.zetaNumerator[0] = 0.4, g.zetaNumerator[1] = 0.1, g.zetaDenominator[0] = 1, g.zetaDenominator[1] = -0.7;
    for (double w : { 0.01, 0.5, 1.5, 3.0 })
    {
        // w is in radians per sample, so pi would be half the sample rate and 3.0 lies just below
        // it.
        const auto z1 = std::polar (1.0, -w);
        const double h2 = std::abs ((b2[0] + b2[1] * z1 + b2[2] * z1 * z1) / (1.0 + a2[1] * z1 + a2[2] * z1 * z1));
        const double h1 = std::abs ((0.4 + 0.1 * z1) / (1.0 - 0.7 * z1));
        EXPECT_NEAR (f.getGainAtFrequency (w, false), h2, 1e-12);
        EXPECT_NEAR (g.getGainAtFrequency (w, true), 20 * std::log10 (h1), 1e-10);
    }
    TZeroOrderFilter<double> z;
    EXPECT_EQ (z.getGainAtFrequency (1.0, false), 0.0);
}

TEST (SectionFilters, TextDumps)
{
    TZeroOrderFilter<double> z;
    z.zetaNumerator[0] = 1;
    // Twenty spaces match the length of "Digital Filter TF = ", which centres the fraction on its
    // bar; the analog label is one character shorter. A zero coefficient prints as a bare 0.
    const std::string pad (20, ' ');
    EXPECT_EQ (z.toStringZeta().toStdString(), "\n" + pad + "1.000000\nDigital Filter TF = --------\n" + pad + "0\n");

    TBilinearFilterExtended<double> f;
    f.laplaceNumerator[0] = 2, f.laplaceNumerator[1] = -1.5;
    f.laplaceDenominator[0] = 1, f.laplaceDenominator[1] = 1;
    const std::string apad (19, ' ');
    const std::string num = "2.000000 + -1.500000*s", den = "1.000000 + 1.000000*s";
    EXPECT_EQ (f.toStringLaplace().toStdString(),
               "\n" + apad + num + "\nAnalog Filter TF = " + std::string (num.size(), '-') + " Gain = 2.000000\n" + apad
                   + den + "\n");
    // The qualified call reaches the base class version, which prints the same fraction without
    // the gain.
    EXPECT_EQ (f.TFilterCoefficients<double>::toStringLaplace (CorvaneLib::String ("")).toStdString(),
               "\n" + apad + num + "\nAnalog Filter TF = " + std::string (num.size(), '-') + "\n" + apad + den + "\n");

    TBiquadraticFilter<double> q;
    q.zetaNumerator[2] = 0.5;
    q.zetaDenominator[0] = 1;
    EXPECT_NE (q.toStringZeta().toStdString().find ("0 + 0*z^-1 + 0.500000*z^-2"), std::string::npos);
    q.laplaceDenominator[2] = 1;
    EXPECT_NE (q.TFilterCoefficients<double>::toStringLaplace().toStdString().find ("0 + 0*s + 1.000000*s^2"), std::string::npos);
}
