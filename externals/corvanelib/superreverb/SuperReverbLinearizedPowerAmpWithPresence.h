#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The power amplifier around the push-pull stage as a linear network: the master volume pot
    (220 k audio, driven by the second preamp stage through its output impedance), the phase inverter
    and the negative feedback loop with the 1 k presence pot. Fourth order, inverting, no DC.

    The coefficients are closed-form polynomials in the volume pot's legs and the presence pot's
    segments; the network's fixed components are folded into the numbers. */
class SuperReverbLinearizedPowerAmpWithPresence : public ParametricIIRFilter<double, 4, 2, TDFII, Bilinear>
{
public:
    enum Parameters
    {
        volume = 0,
        presence = 1
    };

    static constexpr double volumePot = 220e3;
    static constexpr double presencePot = 1e3;

    /** sourceImpedance: output impedance of the stage that drives the volume pot (ohms). */
    SuperReverbLinearizedPowerAmpWithPresence (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** Fills denominator[0..4] and numerator[0..4] for a volume pot with ground leg G and upper leg U
        (source impedance included) and presence segments h and r (ohms). */
    static void computeCoefficients (double G, double U, double h, double r, double* denominator,
                                     double* numerator);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
