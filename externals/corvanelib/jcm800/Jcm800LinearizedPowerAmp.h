#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The small-signal response of the power section around the master volume and the presence
    control: 1 MΩ master volume pot (audio taper) and the 22 kΩ presence pot in the feedback loop,
    acting as (1 - y)·22 kΩ. Passes DC and inverts: DC gain -20.1522 x / (1 + 0.37676 x (1 - x)).

    Parameters: 0 volume, 1 presence (both 0.5 at start). */
class Jcm800LinearizedPowerAmp final : public ParametricIIRFilter<double, 4, 2>
{
public:
    explicit Jcm800LinearizedPowerAmp (float sampleRate);

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 4, 2>::onParameterValueChange;

    /** Analog coefficients (ascending powers of s) for the volume wiper fraction x and the presence
        position y. */
    static void computeCoefficients (double x, double y, double* b, double* a);
};

} // namespace CorvaneLib
