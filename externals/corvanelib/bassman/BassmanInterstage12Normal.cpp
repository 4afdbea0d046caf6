/*
 * Rebuilds the second-order volume network from the tapered knob position and the fixed source
 * impedance, at construction and on each later change, ending with the digital coefficients.
 */
#include <bassman/BassmanInterstage12Normal.h>

#include <framework/KnobTaper.h>

#include <bassman_networks.h>

namespace CorvaneLib
{

BassmanInterstage12Normal::BassmanInterstage12Normal (float rate, double rs)
    : SourceDrivenFilter (rate, rs)
{
    onParameterValueChange();
}

void BassmanInterstage12Normal::onParameterValueChange()
{
    const double x = KnobTaper::audio (parameters[0]);
    BassmanNetworks::normalVolume (sourceImpedance, x, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
