#pragma once

#include <bassman/SourceDrivenFilter.h>

namespace CorvaneLib
{

/** The linearised power amplifier between the tone stack and the push-pull stage: the 220 kΩ "Volume"
    pot (audio) fed from the tone stack, its wiper coupled by 22 nF into the amplifier core (phase
    inverter and feedback loop with the "Presence" control, linear). The core is given by its input
    impedance Nz(s)/Dz(s) and its voltage gain Nout(s)/Nz(s), each coefficient c0 + cq q + cQ q (1 - q)
    in the presence position q. Order 5 (zero at DC, inverting); parameters 0 "Volume", 1 "Presence". */
class BassmanLinearizedPowerAmp final : public SourceDrivenFilter<5, 2>
{
public:
    static constexpr double volumePot = 220e3;       // R
    static constexpr double couplingCapacitor = 22e-9; // C

    /** sourceImpedance: impedance driving the volume pot (ohms). */
    BassmanLinearizedPowerAmp (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using SourceDrivenFilter::onParameterValueChange;

    /** The core's polynomials Dz, Nz, Nout (ascending powers of s, degree 4) at presence position q. */
    static void corePolynomials (double q, double* dz, double* nz, double* nout);
};

} // namespace CorvaneLib
