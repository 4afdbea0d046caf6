/*
 * Derives gain figures for a second-order section without touching its history. The estimate finds
 * the roots of both analog polynomials in local arrays and compares their magnitudes, while the
 * frequency response comes directly from the digital coefficients.
 */
#include <framework/TBiquadraticFilter.h>

#include <framework/PolynomialRootFinder.h>

#include <algorithm>
#include <cmath>

namespace CorvaneLib
{

namespace
{

/** The roots of c[0..n] (n <= 2) into two complex slots cleared to 0 first; leading zeros lower the degree. */
template <typename SampleType>
void quadraticRoots (const SampleType* c, int n, SampleType (&roots)[4])
{
    // Coefficients above n are taken as 0 and never read from c.
    SampleType scratch[3] = { c[0], n >= 1 ? c[1] : SampleType (0), n >= 2 ? c[2] : SampleType (0) };
    for (auto& r : roots)
        r = SampleType (0);
    const int degree = PolynomialRootFinder<SampleType>::trueDegree (scratch, n);
    // A constant has no roots, so its slots stay 0; a zero slot in the numerator then contributes
    // the factor 1.
    if (degree >= 1)
        PolynomialRootFinder<SampleType>::findroot (scratch, roots, degree);
}

} // namespace

template <typename SampleType>
SampleType TBiquadraticFilter<SampleType>::getGain() const
{
    const SampleType* N = this->laplaceNumerator;
    const SampleType* D = this->laplaceDenominator;
    // A constant numerator has no zeros to pair, so the gain at s = 0 is used.
    if (N[2] == SampleType (0) && N[1] == SampleType (0))
        return N[0] / D[0];

    const bool quadratic = N[2] != SampleType (0);
    SampleType zeros[4], poles[4];
    quadraticRoots (N, quadratic ? 2 : 1, zeros);
    quadraticRoots (D, this->order, poles);

    // Each root takes two slots, real then imaginary part, which is why the second root starts at
    // offset 2.
    auto magnitude = [] (const SampleType* r) { return std::sqrt (r[0] * r[0] + r[1] * r[1]); };
    const SampleType g1 = std::max (SampleType (1), magnitude (zeros) / magnitude (poles));
    const SampleType g2 = quadratic ? std::max (SampleType (1), magnitude (zeros + 2) / magnitude (poles + 2))
                                    : SampleType (1);
    // For example, zero magnitudes 6 and 1 against pole magnitudes 3 and 5 give factors 2 and 1;
    // with N[2] = 0.5 the result is 1.
    return quadratic ? g1 * g2 * N[2] : g1 * g2;
}

template <typename SampleType>
SampleType TBiquadraticFilter<SampleType>::getGainAtFrequency (SampleType w, bool inDecibels) const
{
    const SampleType a0 = this->zetaDenominator[0];
    const SampleType B0 = this->zetaNumerator[0] / a0, B1 = this->zetaNumerator[1] / a0,
                     B2 = this->zetaNumerator[2] / a0;
    const SampleType A1 = this->zetaDenominator[1] / a0, A2 = this->zetaDenominator[2] / a0;
    const SampleType s = std::sin (w / 2);
    // f equals 2 - 2 cos w, which turns the squared magnitudes into polynomials in f: at w = 0
    // only the squared coefficient sum remains, and at w = pi, f = 4 leaves (B0 - B1 + B2)^2.
    const SampleType f = 4 * s * s;
    const SampleType N = (B0 + B1 + B2) * (B0 + B1 + B2) + f * (f * B0 * B2 - 4 * B0 * B2 - B1 * (B0 + B2));
    const SampleType D = (1 + A1 + A2) * (1 + A1 + A2) + f * (f * A2 - 4 * A2 - A1 * (1 + A2));
    // N and D are already squared magnitudes, hence 10 rather than 20; the linear result undoes
    // this with 0.05, so 20 dB returns 10.
    const SampleType level = 10 * std::log10 (N) - 10 * std::log10 (D);
    return inDecibels ? level : std::pow (SampleType (10), SampleType (0.05) * level);
}

template class TBiquadraticFilter<double>;

} // namespace CorvaneLib
