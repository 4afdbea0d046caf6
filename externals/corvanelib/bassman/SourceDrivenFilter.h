#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** A circuit filter of order N with M knobs, driven by a stage whose output impedance (ohms) is part
    of the network; the owner gives it once, at construction. A deriving network computes its
    coefficients in onParameterValueChange() and calls it from its own constructor.

    It runs in direct form I: the volume networks run themselves while their knob glides, recomputed every
    few samples, and direct form I keeps only past inputs and outputs, which stay true when the coefficients
    change. The transposed form's states are partial sums of the old coefficients: near the bottom of the
    pot, where each update changes the level by a large ratio, every update left a small step (a burst of
    treble all along the glide). */
template <int N, int M>
class SourceDrivenFilter : public ParametricIIRFilter<double, N, M, DFI>
{
public:
    SourceDrivenFilter (float sampleRate, double sourceImpedance_)
        : ParametricIIRFilter<double, N, M, DFI> (sampleRate)
        , sourceImpedance (sourceImpedance_)
    {
    }

    using ParametricIIRFilter<double, N, M, DFI>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

protected:
    const double sourceImpedance;
};

} // namespace CorvaneLib
