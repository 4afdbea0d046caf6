/*
 * Maps the knob through the audio taper to third-order Laplace coefficients, then digital ones;
 * the constructor does this once so the filter starts with a valid response.
 */
#include <bassman/BassmanInterstage12Bright.h>

#include <framework/KnobTaper.h>

#include <bassman_networks.h>

namespace CorvaneLib
{

BassmanInterstage12Bright::BassmanInterstage12Bright (float rate, double rs)
    : SourceDrivenFilter (rate, rs)
{
    onParameterValueChange();
}

void BassmanInterstage12Bright::onParameterValueChange()
{
    const double x = KnobTaper::audio (parameters[0]);
    BassmanNetworks::brightVolume (sourceImpedance, x, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
