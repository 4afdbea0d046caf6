#pragma once

#include <framework/TBaseFilter.h>

namespace CorvaneLib
{

/** The second-order section, direct form I: y = ((b0 x + b1 x1) + b2 x2) - a1 y1 - a2 y2. */
template <typename SampleType>
class TBiquadraticFilter : public TBaseFilter<SampleType>
{
public:
    TBiquadraticFilter() : TBaseFilter<SampleType> (2, -1) {}

    using TBaseFilter<SampleType>::process;

    /** Gain estimate from the analog roots: zeros and poles paired in the root finder's order, each
        pair contributing max (1, |zero| / |pole|), times N[2] when the numerator is quadratic; the
        plain N[0] / D[0] when the numerator is constant. Works in fixed-size arrays (no allocation),
        so it may run on the audio thread. */
    SampleType getGain() const override;

    SampleType getGainAtFrequency (SampleType w, bool inDecibels) const override;

    SampleType process (SampleType x) override
    {
        const SampleType* b = this->zetaNumerator;
        const SampleType* a = this->zetaDenominator;
        SampleType* xs = this->inputState;
        SampleType* ys = this->outputState;
        const SampleType y = ((b[0] * x + b[1] * xs[1]) + b[2] * xs[2]) - a[1] * ys[1] - a[2] * ys[2];
        xs[2] = xs[1];
        xs[1] = x;
        ys[2] = ys[1];
        ys[1] = y;
        return y;
    }
};

extern template class TBiquadraticFilter<double>;

} // namespace CorvaneLib
