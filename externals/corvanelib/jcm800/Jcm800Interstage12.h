#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The gain control between the first and second triode: 22 nF coupling capacitor, 470 kΩ ∥ 470 pF
    into the top of the 1 MΩ audio-taper gain pot (bright cap 1 nF across its upper leg), the wiper
    loaded by the second triode's grid (2.4 pF to a plate of 62.5 kΩ ∥ gm = 1.6 mS, 100 kΩ ∥ 940 kΩ,
    unbypassed 10 kΩ cathode). Rs is the impedance of the stage driving it, fixed at construction.

    Parameter 0: gain (audio taper, 0.5 at start). DC is blocked (b0 = 0). */
class Jcm800Interstage12 final : public ParametricIIRFilter<double, 4, 1>
{
public:
    Jcm800Interstage12 (double sourceImpedance, float sampleRate);

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 4, 1>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** Analog coefficients (ascending powers of s) for wiper fraction x and source impedance Rs. */
    static void computeCoefficients (double x, double Rs, double* b, double* a);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
