#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The clean channel's coupling network between V1 and the clean V2, with the bass pot (200k variable
    resistor to ground, parameter 0) and the gain pot (1M, wiper out, parameter 1). Seventh order;
    coefficients in closed form in the source impedance and the three pot resistances. Runs unwrapped:
    a knob change switches the coefficients at the next sample. */
class UberschallInterstage12Clean final : public ParametricIIRFilter<double, 7, 2>
{
public:
    UberschallInterstage12Clean (float sampleRate, double sourceImpedance);
    ~UberschallInterstage12Clean() override = default;

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 7, 2>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** The analog coefficients for given element values (ohms): b[0..7], a[0..7]. */
    static void computeCoefficients (double rs, double rBass, double gainLower, double gainUpper, double* b,
                                     double* a);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
