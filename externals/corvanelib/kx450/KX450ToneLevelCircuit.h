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

    /** Recomputes the coefficients for a new rate the same way a knob change does; nothing when the rate
        is unchanged. */
    void setSampleRate (float rate) override;

    /** The tone pot's wiper fraction for a knob position: steep at both ends, 0.5 in the middle,
        then limited to [0.005, 0.995]. Single precision, as the knob is. */
    static float toneTaper (float p);

    /** Fills the analog coefficients (ascending powers of s) for wiper fractions t (tone) and s (level). */
    static void computeAnalogCoefficients (double t, double s, double* a, double* b);

    /** The bilinear transform s = K (1 - z^-1) / (1 + z^-1), K = 2 fs (doubled in single precision, as the
        rate is), of a fourth-order pair (ascending powers, a[4] or b[4] non-zero) by its closed form; the
        digital denominator is normalised to z^0 = 1. Equal to the general expansion within rounding. */
    static void bilinearTransformFourthOrder (float rate, const double* a, const double* b, double* zetaA,
                                              double* zetaB);

private:
    /** Digital coefficients from the analog ones at the filter's rate, and the listeners told. */
    void transformAnalogCoefficients();
};

} // namespace CorvaneLib
