#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The passive three-knob tone stack followed by the coupling capacitor and the master volume pot,
    driven through the cathode follower's output impedance and unloaded at the volume wiper.
    Parameters: 0 bass (1 M audio taper), 1 middle (25 k linear), 2 treble (250 k linear),
    3 volume (1 M audio taper). The transfer function is written with a unit constant term in the
    denominator; its numerator starts at s^2. */
class Plexi1987Tonestack : public ParametricIIRFilter<double, 4, 4, TDFII, Bilinear>
{
public:
    static constexpr double trebleCapacitor = 500e-12, bassCapacitor = 22e-9, middleCapacitor = 22e-9;
    static constexpr double couplingCapacitor = 22e-9, slopeResistor = 33e3;
    static constexpr double bassPot = 1e6, middlePot = 25e3, treblePot = 250e3, volumePot = 1e6;

    Plexi1987Tonestack (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
