/*
 * Applies each knob's taper, then passes the resulting wiper fractions and the fixed source
 * impedance to the network solution before the digital update.
 */
#include <jcm800/Jcm800Tonestack.h>

#include <framework/KnobTaper.h>
#include <jcm800_networks.h>

namespace CorvaneLib
{

Jcm800Tonestack::Jcm800Tonestack (double Rs, float rate)
    : ParametricIIRFilter<double, 3, 3> (rate)
    , sourceImpedance (Rs)
{
    onParameterValueChange();
}

void Jcm800Tonestack::computeCoefficients (double l, double m, double t, double Rs, double* b, double* a)
{
    // Rs moves from last to first here; all four are doubles, so a swapped order would still
    // compile.
    Jcm800Networks::tonestack (Rs, l, m, t, b, a);
}

void Jcm800Tonestack::onParameterValueChange()
{
    const double l = KnobTaper::audio (parameters[0]);
    const double m = KnobTaper::linear (parameters[1]);
    const double t = KnobTaper::audio (parameters[2]);
    computeCoefficients (l, m, t, sourceImpedance, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
