#pragma once

#include <cmath>
#include <complex>

namespace SuperReverbTesting
{

using Complex = std::complex<double>;

/** b(s) / a(s) at s = j omega, coefficients in ascending powers (the analog response). */
inline Complex analogResponse (const double* b, const double* a, int order, double omega)
{
    Complex num = 0.0, den = 0.0, sk = 1.0;
    const Complex s (0.0, omega);
    for (int k = 0; k <= order; ++k)
    {
        num += b[k] * sk;
        den += a[k] * sk;
        sk *= s;
    }
    return num / den;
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

inline double decibels (Complex h) { return 20.0 * std::log10 (std::abs (h)); }

constexpr double twoPi = 6.283185307179586476925286766559;

} // namespace SuperReverbTesting
