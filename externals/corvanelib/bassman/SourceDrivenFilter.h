#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** A circuit filter of order N with M knobs, driven by a stage whose output impedance (ohms) is part
    of the network; the owner gives it once, at construction. A deriving network computes its
    coefficients in onParameterValueChange() and calls it from its own constructor. */
template <int N, int M>
class SourceDrivenFilter : public ParametricIIRFilter<double, N, M>
{
public:
    SourceDrivenFilter (float sampleRate, double sourceImpedance_)
        : ParametricIIRFilter<double, N, M> (sampleRate)
        , sourceImpedance (sourceImpedance_)
    {
    }

    using ParametricIIRFilter<double, N, M>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

protected:
    const double sourceImpedance;
};

} // namespace CorvaneLib
