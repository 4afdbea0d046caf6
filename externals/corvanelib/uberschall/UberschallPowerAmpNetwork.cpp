/*
 * Maps two knobs to resistances and evaluates the polynomials both power-amplifier filters share.
 */
#include <uberschall/UberschallPowerAmpNetwork.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

void UberschallPowerAmpNetwork::elementValues (float presence, float control, double& e, double& t)
{
    e = 220000.0 * static_cast<double> (KnobTaper::audio (control));
    const double h = 2500.0 * (1.0 - static_cast<double> (KnobTaper::linear (presence)));
    // The fixed 4700 keeps the divisor above zero even at h = 0. For h = 1250, t is about 987.4.
    t = h * 4700.0 / (h + 4700.0);
}

void UberschallPowerAmpNetwork::computeCoefficients (const Table& c, double rs, double e, double t, double* b,
                                                     double* a)
{
    const double sum = rs + e, product = rs * e;
    for (int k = 0; k < 8; ++k)
        a[k] = sum * (c.alpha[k] + c.beta[k] * t) + product * (c.gamma[k] + c.delta[k] * t);
    // At e = 0 the output is silent, while a non-zero rs keeps the denominator alive.
    for (int k = 0; k < 7; ++k)
        b[k] = e * (c.mu[k] + c.nu[k] * t);
    b[7] = 0.0;
}

} // namespace CorvaneLib
