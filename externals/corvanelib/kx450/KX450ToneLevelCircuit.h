#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The overdrive's tone and level network between the clipper and the output buffer: one fourth-order
    band-pass whose analog coefficients follow the tone pot (a 20 kΩ pot with a piecewise taper) and the
    level pot (linear), behind a 1 kΩ series resistor. Parameters: 0 tone, 1 level (0.5 at start). */
class KX450ToneLevelCircuit : public ParametricIIRFilter<double, 4, 2>
{
public:
    explicit KX450ToneLevelCircuit (float sampleRate);

    using ParametricIIRFilter<double, 4, 2>::onParameterValueChange;
    void onParameterValueChange() override;

    /** The tone pot's wiper fraction for a knob position: steep at both ends, 0.5 in the middle,
        then limited to [0.005, 0.995]. Single precision, as the knob is. */
    static float toneTaper (float p);

    /** Fills the analog coefficients (ascending powers of s) for wiper fractions t (tone) and s (level). */
    static void computeAnalogCoefficients (double t, double s, double* a, double* b);
};

} // namespace CorvaneLib
