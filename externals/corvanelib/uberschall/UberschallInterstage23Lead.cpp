/*
 * Fills a fourth-order analog transfer function once, in the constructor, and converts it to
 * digital form there, so the source impedance cannot change later.
 */
#include <uberschall/UberschallInterstage23Lead.h>

namespace CorvaneLib
{

UberschallInterstage23Lead::UberschallInterstage23Lead (float rate, double rs)
    : IIRFilter<double, 4> (rate), sourceImpedance (rs)
{
    // Coupling capacitor in series: no DC (b0 = 0); the source impedance enters the denominator only.
    laplaceDenominator[0] = 2.8852855e17;
    // Linear in rs: at 100k this gives 2.5695e15 + 6.982e14 = 3.2677e15.
    laplaceDenominator[1] = 2.569483404748e15 + 6.98239091e9 * rs;
    laplaceDenominator[2] = 4.377853363947651e12 + 1.5795930803021604e7 * rs;
    laplaceDenominator[3] = 2.9759701040859246e8 + 1156.4607494985603 * rs;
    laplaceDenominator[4] = 98.66836155369603 + 5.089277191680002e-4 * rs;
    laplaceNumerator[0] = 0.0;
    laplaceNumerator[1] = 9.583794957e14;
    laplaceNumerator[2] = 2.1576674812511284e12;
    laplaceNumerator[3] = 1.2488025962301122e8;
    // With a[4] non-zero, this makes the gain fall to zero at high frequencies.
    laplaceNumerator[4] = 0.0;
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
