#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The passive network between the instrument and the first triode's grid, loaded by that triode's
    Miller input impedance. Parameter 0 is the two-way switch ("Ch1 Mode"): position 0 passes the signal
    (47 kΩ into 5.6 MΩ), position 1 pads it (100 kΩ bridged by 1 nF into 47 kΩ || 5.6 MΩ).

    The analog pair is H(s) = Z_g / (R_S + Z_ser + Z_g), multiplied out so that
    a0 = (R_S + R_ser + R_g)·S0, with the triode seen as Z_in(s) = (S0 + S1·s) / (T1·s). */
class AmpegSVTInputFilter final : public ParametricIIRFilter<double, 2, 1, TDFII>
{
public:
    static constexpr double defaultSourceImpedance = 5000.0;

    explicit AmpegSVTInputFilter (float sampleRate, double sourceImpedance = defaultSourceImpedance);

    /** Recomputes the analog pair from the switch and the source impedance, then the digital one. */
    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** The switch position parameter 0 selects: 1 from 0.5 up, else 0 (a NaN gives 0). */
    static int switchPosition (float value) { return value >= 0.5f ? 1 : 0; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
