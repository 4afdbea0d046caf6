#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The lead channel's coupling network between V1 and the lead V2, carrying the 500k lead gain pot
    (parameter 0, audio taper). Sixth order; the coefficients are polynomials in the wiper fraction x,
    1 - x and the source impedance. No DC (b0 = b1 = 0). */
class UberschallInterstage12Lead final : public ParametricIIRFilter<double, 6, 1>
{
public:
    UberschallInterstage12Lead (float sampleRate, double sourceImpedance);
    ~UberschallInterstage12Lead() override = default;

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 6, 1>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** The analog coefficients for wiper fraction x and source impedance rs: b[0..6], a[0..6]. */
    static void computeCoefficients (double x, double rs, double* b, double* a);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
