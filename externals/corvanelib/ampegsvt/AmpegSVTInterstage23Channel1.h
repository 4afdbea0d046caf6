#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The network between the input stage's cathode follower and the gain triode's grid: a 100 nF coupling
    capacitor, a twin-T whose components the "Ultra Low" switch exchanges, a 1 MΩ linear gain pot with a
    bright capacitor across its upper leg ("Ultra High"), loaded by the gain triode's Miller input
    impedance.

    Parameters: 0 the gain pot position, 1 the three-position Ultra Low switch, 2 the Ultra High switch.
    The coefficients are the network's determinant expansion (generated from the schematic) scaled by the
    product of its ten resistances, a0 = S0g·(R_a + R_t + R_B + R_hi + R_lo). Ultra Low values that fall on
    no position take the all-zero row (R_B = R_M = C_T = 0), which leaves a fourth-order network. */
class AmpegSVTInterstage23Channel1 : public ParametricIIRFilter<double, 6, 3, TDFII>
{
public:
    /** Component values one switch setting selects. */
    struct Components
    {
        double Rs, Rb, Rm, Rhi, Rlo, CT, Cbr;
    };

    AmpegSVTInterstage23Channel1 (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** The component values for the stored parameters. */
    Components components() const;

    /** Ultra Low position for a value: 0, 1 or 2, or -1 (the all-zero row) for NaN and values outside. */
    static int ultraLowPosition (float value);

    /** Analog pair at explicit component values (ascending powers of s). */
    static void coefficients (const Components& c, double* numerator, double* denominator);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
