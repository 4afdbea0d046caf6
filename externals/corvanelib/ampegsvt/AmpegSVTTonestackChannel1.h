#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The bass and treble tone stack: 1 MΩ audio-taper bass and treble pots, driven through a coupling
    capacitor by the gain stage and loaded by the following triode (grid coupling, grid-plate capacitance
    and gain included). Seventh order for every setting.

    Parameters: 0 the bass position, 1 the treble position. Each coefficient is a fixed polynomial in the
    pot parts β, 1 − β, β(1 − β) and τ, 1 − τ, τ(1 − τ) plus the source impedance times another, on the
    scale a0 = R_L + R_bias + r_p + (μ + 1)·R_k = 306887.868852459 Ω. */
class AmpegSVTTonestackChannel1 : public ParametricIIRFilter<double, 7, 2, TDFII>
{
public:
    static constexpr double constantDenominator = 306887.868852459;

    AmpegSVTTonestackChannel1 (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    /** Analog pair at explicit pot fractions and source impedance (ascending powers of s). */
    static void coefficients (double beta, double tau, double sourceImpedance, double* numerator,
                              double* denominator);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
