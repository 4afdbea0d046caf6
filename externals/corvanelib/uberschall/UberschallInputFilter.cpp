/*
 * Sets up a fixed filter by writing its analog coefficients in the constructor and converting them
 * to digital form once.
 */
#include <uberschall/UberschallInputFilter.h>

namespace CorvaneLib
{

UberschallInputFilter::UberschallInputFilter (float rate, double rs)
    : IIRFilter<double, 3> (rate), sourceImpedance (rs)
{
    // Effectively second order; DC gain 200/201, high-frequency gain 1707.55 / 205036.91.
    laplaceDenominator[0] = 378536205882.3529;
    // The index is the power of s. The rs argument is only stored, and changing it leaves these
    // numbers alone.
    laplaceDenominator[1] = 1681849576.5992708;
    laplaceDenominator[2] = 205036.91420029415;
    laplaceDenominator[3] = 0.0;
    laplaceNumerator[0] = 376652941176.4706;
    laplaceNumerator[1] = 1649244827.647059;
    laplaceNumerator[2] = 1707.5514705882356;
    laplaceNumerator[3] = 0.0;
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
