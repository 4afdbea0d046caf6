/*
 * Computes the third-order tone network from all three knobs together, since the controls interact
 * and cannot be updated separately. The Laplace coefficients must be written before the digital
 * ones are derived.
 */
#include <bassman/BassmanTonestack.h>

#include <framework/KnobTaper.h>

#include <bassman_networks.h>

namespace CorvaneLib
{

BassmanTonestack::BassmanTonestack (float rate, double rs)
    : SourceDrivenFilter (rate, rs)
{
    onParameterValueChange();
}

void BassmanTonestack::onParameterValueChange()
{
    const double bass = KnobTaper::audio (parameters[0]);
    const double mids = KnobTaper::linear (parameters[1]);
    const double treble = KnobTaper::linear (parameters[2]);
    BassmanNetworks::toneStack (sourceImpedance, bass, mids, treble, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
