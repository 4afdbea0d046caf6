#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The three-knob passive tone stack: 470 pF into the 220 kΩ treble pot (audio taper, wiper = output),
    33 kΩ slope resistor and two 22 nF capacitors, 1 MΩ bass pot as a variable resistor (audio taper)
    into the 22 kΩ middle pot (linear), loaded by 1 MΩ. Rs is the cathode follower's output impedance,
    fixed at construction.

    Parameters: 0 bass, 1 mids, 2 treble (all 0.5 at start). Coefficients come from the generated
    nodal solution of the network. */
class Jcm800Tonestack final : public ParametricIIRFilter<double, 3, 3>
{
public:
    Jcm800Tonestack (double sourceImpedance, float sampleRate);

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 3, 3>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** Analog coefficients (ascending powers of s) for the wiper fractions l (bass), m (mids),
        t (treble) and the source impedance Rs; a0 = 1022000 + 1000000 l + 220000 t. */
    static void computeCoefficients (double l, double m, double t, double Rs, double* b, double* a);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
