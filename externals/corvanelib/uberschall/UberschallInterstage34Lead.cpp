#include <uberschall/UberschallInterstage34Lead.h>

namespace CorvaneLib
{

UberschallInterstage34Lead::UberschallInterstage34Lead (float rate, double rs)
    : IIRFilter<double, 3> (rate), sourceImpedance (rs)
{
    // Source Rs into P; 1 nF P-ground; 22 nF P-A; 470k A-ground; 470k A-B; 1418.2026 Ohm + 99.655294 pF
    // B-ground; output at B. Scaled polynomials of that network.
    laplaceDenominator[0] = 244329.900990099;
    laplaceDenominator[1] = 2549.293549642772 + 0.0056195877227722775 * rs;
    laplaceDenominator[2] = 0.11868719828283565 + 3.05358576455604e-6 * rs;
    laplaceDenominator[3] = 1.1868719828283567e-10 * rs;
    laplaceNumerator[0] = 0.0;
    laplaceNumerator[1] = 2526.371176237624;
    laplaceNumerator[2] = 3.5705555643564355e-4;
    laplaceNumerator[3] = 0.0;
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
