#pragma once

#include <framework/TBaseFilter.h>

namespace CorvaneLib
{

/** A pure gain: the cascade of a circuit filter that has no poles. y = b0 x. */
template <typename SampleType>
class TZeroOrderFilter : public TBaseFilter<SampleType>
{
public:
    TZeroOrderFilter() : TBaseFilter<SampleType> (0, -1) {}

    using TBaseFilter<SampleType>::process;

    /** The digital gain b0. */
    SampleType getGain() const override { return this->zetaNumerator[0]; }

    SampleType process (SampleType x) override { return x * this->zetaNumerator[0]; }
};

extern template class TZeroOrderFilter<double>;

} // namespace CorvaneLib
