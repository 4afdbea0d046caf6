#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The normal channel's tone stack between the two preamp triodes, with everything that loads it: the
    channel volume pot (its wiper drives the second grid), the bright capacitor across the pot's upper
    leg, and the second triode itself as a small-signal load (mu 100, rp 62.5 k, Cgp 2.4 pF, plate load
    100 k || 440 k, cathode 820 ohms bypassed by 25 uF).

    Treble 250 pF / 250 k pot, slope resistor 100 k, bass 100 nF / 250 k audio pot as a variable
    resistor, middle 22 nF / 10 k linear pot as a variable resistor to ground, volume 1 M audio pot,
    bright capacitor 120 pF. The coefficients of v(volume wiper) / v(source) are derived symbolically
    at build time (tools/circuit_networks/superreverb_networks.py); this class only maps the knobs to
    element values. Sixth order; the numerator has no constant term (no DC passes). */
class SuperReverbTonestackNormal : public ParametricIIRFilter<double, 6, 5, TDFII, Bilinear>
{
public:
    enum Parameters
    {
        bass = 0,
        middle = 1,
        treble = 2,
        volume = 3,
        bright = 4
    };

    /** Element values in ohms and farads for the present knob positions. */
    struct Elements
    {
        double bass, middle, trebleUpper, trebleLower, volumeUpper, volumeLower, brightCapacitance;
    };

    static constexpr double bassPot = 250e3;
    static constexpr double middlePot = 10e3;
    static constexpr double treblePot = 250e3;
    static constexpr double volumePot = 1e6;
    static constexpr double brightCapacitor = 120e-12;

    /** sourceImpedance: output impedance of the stage that drives the stack (ohms, >= 0; 0 is an ideal
        voltage source). */
    SuperReverbTonestackNormal (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }
    Elements getElements() const;

    /** The bright switch as a wiper fraction: 0.995 from 0.5 up (and for NaN), 0.005 below. */
    static float switchFraction (float p);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
