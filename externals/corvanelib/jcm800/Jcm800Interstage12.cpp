/*
 * Maps the gain knob through its taper to a wiper fraction, writes the analog coefficients for
 * that fraction and the fixed source impedance, then has the base class derive the digital filter
 * from them.
 */
#include <jcm800/Jcm800Interstage12.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

Jcm800Interstage12::Jcm800Interstage12 (double Rs, float rate)
    : ParametricIIRFilter<double, 4, 1> (rate)
    , sourceImpedance (Rs)
{
    onParameterValueChange();
}

void Jcm800Interstage12::computeCoefficients (double x, double Rs, double* b, double* a)
{
    // Nodal solution of the network, scaled so that a0 = 1162884.6153846155.
    const double xx = x * x;
    a[0] = 1162884.6153846155;
    a[1] = 39027.68694 + 0.02558346154 * Rs - 1138.401385 * x;
    a[2] = 17.94030273 + 3.123996649e-05 * Rs + 14.12380001 * x - 2.504483046e-05 * x * Rs - 26.14657585 * xx;
    a[3] = 3.587625855e-06 + 5.657635586e-09 * Rs + 0.006031596517 * x - 4.998890272e-09 * x * Rs
           - 0.006034053511 * xx - 5.386310769e-10 * xx * Rs;
    a[4] = 1.13063247e-15 * Rs + 1.13063247e-09 * x * (1.0 - x) + 1.178529724e-13 * x * Rs - 1.189836049e-13 * xx * Rs;
    b[0] = 0.0;
    // The whole numerator vanishes at x = 0, which mutes the output, while a0 stays nonzero.
    b[1] = 25583.46154 * x;
    b[2] = 31.23996649 * x - 25.58346154 * xx;
    b[3] = 0.005657635586 * x - 0.005656504954 * xx;
    // With Rs = 0 this equals a4, so between the pot's ends the highest frequencies pass at unity
    // gain.
    b[4] = 1.13063247e-09 * x * (1.0 - x);
}

void Jcm800Interstage12::onParameterValueChange()
{
    const double x = KnobTaper::audio (parameters[0]);
    computeCoefficients (x, sourceImpedance, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
