/*
 * Recomputes the lead tone stack from five knobs at construction and on each change, with the
 * external network function supplying the analog coefficients.
 */
#include <uberschall/UberschallTonestackLead.h>

#include <framework/KnobTaper.h>

#include <cmath>
#include <uberschall_networks.h>

namespace CorvaneLib
{

UberschallTonestackLead::UberschallTonestackLead (float rate, double rs)
    : ParametricIIRFilter<double, 5, 5> (rate), sourceImpedance (rs)
{
    onParameterValueChange();
}

void UberschallTonestackLead::onParameterValueChange()
{
    const double rBass = 1e6 * static_cast<double> (KnobTaper::audio (parameters[0]));
    const double mid = KnobTaper::linear (parameters[1]);
    const double treble = KnobTaper::audio (parameters[2]);
    const double volume = KnobTaper::audio (parameters[3]);
    // Runs from 270 pF to 540 pF; a taper value of 0.5 gives 405 pF.
    const double shape = 270e-12 + 270e-12 * static_cast<double> (KnobTaper::linear (parameters[4]));
    UberschallNetworks::leadTonestack (sourceImpedance, rBass, mid, treble, volume, shape, laplaceNumerator,
                                       laplaceDenominator);
    // These overrides fix zero DC gain and the unused fifth order before the conversion reads the
    // arrays.
    laplaceNumerator[0] = 0.0;
    laplaceNumerator[5] = 0.0;
    laplaceDenominator[5] = 0.0;
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
