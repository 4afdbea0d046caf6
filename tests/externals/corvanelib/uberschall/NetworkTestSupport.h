#pragma once

#include <cmath>
#include <complex>

namespace UberschallTesting
{
using Complex = std::complex<double>;
constexpr double twoPi = 6.283185307179586;

/** Polynomial with ascending coefficients c[0..order] at s. */
inline Complex polynomial (const double* c, int order, Complex s)
{
    Complex sum = 0.0;
    for (int k = order; k >= 0; --k)
        sum = sum * s + c[k];
    return sum;
}

/** B(s)/A(s) of a circuit filter's analog arrays at s. */
template <typename Filter>
Complex analog (const Filter& f, Complex s)
{
    return polynomial (f.getLaplaceNumerator(), Filter::order, s) / polynomial (f.getLaplaceDenominator(), Filter::order, s);
}

template <typename Filter>
double analogDb (const Filter& f, double hz)
{
    return 20.0 * std::log10 (std::abs (analog (f, Complex (0.0, twoPi * hz))));
}

/** B(z)/A(z) of the filter's digital arrays on the unit circle at hz (coefficients of z^-k). */
template <typename Filter>
Complex digital (const Filter& f, double hz)
{
    const Complex zInverse = std::polar (1.0, -twoPi * hz / f.getSampleRate());
    return polynomial (f.getZetaNumerator(), Filter::order, zInverse)
           / polynomial (f.getZetaDenominator(), Filter::order, zInverse);
}

/** The analog frequency (rad/s) the bilinear transform maps hz to. */
inline double warped (double hz, double rate)
{
    return 2.0 * rate * std::tan (twoPi * hz / (2.0 * rate));
}

/** Relative size of a filter's numerator at a real point s: |B(s)| against the sum of its terms' sizes
    (0 at a zero of the numerator, up to the rounding of the coefficients). */
template <typename Filter>
double relativeNumerator (const Filter& f, double s)
{
    const double* b = f.getLaplaceNumerator();
    double sum = 0.0, scale = 0.0, power = 1.0;
    for (int k = 0; k <= Filter::order; ++k, power *= s)
    {
        sum += b[k] * power;
        scale += std::abs (b[k] * power);
    }
    return std::abs (sum) / scale;
}

/** The knob fractions the models use: audio taper and limits in single precision. */
inline double audio (float p)
{
    float x = p / (5.5f - 4.5f * p);
    x = x < 0.995f ? x : 0.995f;
    return x > 0.005f ? x : 0.005f;
}

inline double linear (float p)
{
    p = p < 0.995f ? p : 0.995f;
    return p > 0.005f ? p : 0.005f;
}
} // namespace UberschallTesting
