#pragma once

#include <framework/TBilinearFilter.h>

namespace CorvaneLib
{

/** The running first-order section: order 1 with a two-sample history, so that its state has the
    shape of a second-order section's. y = b0 x + b1 x1 - a1 y1; both history entries shift. */
template <typename SampleType>
class TBilinearFilterExtended : public TBilinearFilter<SampleType>
{
public:
    TBilinearFilterExtended() : TBilinearFilter<SampleType> (1, 2) {}

    using TBilinearFilter<SampleType>::process;

    SampleType process (SampleType x) override
    {
        const SampleType* b = this->zetaNumerator;
        const SampleType* a = this->zetaDenominator;
        SampleType* xs = this->inputState;
        SampleType* ys = this->outputState;
        const SampleType y = b[0] * x + b[1] * xs[1] - a[1] * ys[1];
        xs[2] = xs[1];
        xs[1] = x;
        ys[2] = ys[1];
        ys[1] = y;
        return y;
    }
};

extern template class TBilinearFilterExtended<double>;

} // namespace CorvaneLib
