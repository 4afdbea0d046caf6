#pragma once

#include <support/NodalSolver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>

namespace SuperReverbTesting
{

using Complex = std::complex<double>;

/** b(s) / a(s) at s = j omega, coefficients in ascending powers (the analog response). */
inline Complex analogResponse (const double* b, const double* a, int order, double omega)
{
    return Corvane::Testing::NodalSolver::evaluate (b, a, order, omega);
}

/** b(z) / a(z) at z = exp(j omega / rate), coefficients of z^-k (the digital response). */
inline Complex digitalResponse (const double* b, const double* a, int order, double omega, double rate)
{
    Complex num = 0.0, den = 0.0;
    const Complex zInverse = std::exp (Complex (0.0, -omega / rate));
    Complex zk = 1.0;
    for (int k = 0; k <= order; ++k)
    {
        num += b[k] * zk;
        den += a[k] * zk;
        zk *= zInverse;
    }
    return num / den;
}

/** The analog frequency that the bilinear transform (no pre-warping) maps onto omega. */
inline double warped (double omega, double rate) { return 2.0 * rate * std::tan (omega / (2.0 * rate)); }

/** The filter's digital response at each frequency equals its analog one at the warped frequency
    within `tolerance` (relative). */
template <typename Filter>
void expectDigitalIsWarpedAnalog (const Filter& f, int order, double rate, std::initializer_list<double> frequencies,
                                  double tolerance)
{
    for (double hz : frequencies)
    {
        const double omega = 2.0 * 3.141592653589793 * hz;
        const Complex analogValue =
            analogResponse (f.getLaplaceNumerator(), f.getLaplaceDenominator(), order, warped (omega, rate));
        const Complex digitalValue = digitalResponse (f.getZetaNumerator(), f.getZetaDenominator(), order, omega, rate);
        EXPECT_LT (std::abs (digitalValue - analogValue), tolerance * std::abs (analogValue)) << rate << " Hz rate, " << hz << " Hz";
    }
}

inline double decibels (Complex h) { return 20.0 * std::log10 (std::abs (h)); }

constexpr double twoPi = 6.283185307179586476925286766559;

} // namespace SuperReverbTesting
