/*
 * Derives two gain figures for a first-order section: a quick estimate from the analog
 * coefficients and the exact magnitude from the digital ones. Neither touches the history.
 */
#include <framework/TBilinearFilter.h>

#include <cmath>

namespace CorvaneLib
{

template <typename SampleType>
SampleType TBilinearFilter<SampleType>::getGain() const
{
    SampleType g = 0;
    for (int k = 0; k <= this->order; ++k)
    {
        const SampleType r = this->laplaceNumerator[k] / this->laplaceDenominator[k];
        // Magnitudes are compared but the signed ratio is kept: ratios 0.5 and -3 give -3.
        if (std::abs (g) < std::abs (r))
            g = r;
    }
    return g;
}

template <typename SampleType>
SampleType TBilinearFilter<SampleType>::getGainAtFrequency (SampleType w, bool inDecibels) const
{
    const SampleType a0 = this->zetaDenominator[0];
    const SampleType B0 = this->zetaNumerator[0] / a0, B1 = this->zetaNumerator[1] / a0;
    const SampleType A1 = this->zetaDenominator[1] / a0;
    const SampleType c = std::cos (w);
    // Squared magnitude of numerator over denominator; at w = 0 it becomes (B0 + B1)^2 / (1 +
    // A1)^2.
    const SampleType M = (B0 * B0 + B1 * B1 + 2 * B0 * B1 * c) / (1 + A1 * A1 + 2 * A1 * c);
    SampleType r = std::sqrt (std::abs (M));
    if (M < 0)
        r = -r;
    return inDecibels ? SampleType (20) * std::log10 (r) : r;
}

template class TBilinearFilter<double>;

} // namespace CorvaneLib
