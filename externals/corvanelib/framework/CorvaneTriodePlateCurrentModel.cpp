/*
 * Evaluates the plate law and its three partial derivatives in closed form, each method working
 * out E afresh from the node voltages. Only the differences vgk and vpk enter, so raising all
 * three nodes together changes nothing and the three derivatives sum to zero.
 */
#include <framework/CorvaneTriodePlateCurrentModel.h>

#include <cmath>

namespace CorvaneLib
{

double CorvaneTriodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vp) const
{
    const auto& P = parameters;
    const double vgk = vg - vk, vpk = vp - vk;
    const double E = P.quadraticCoefficient * vgk * vgk + P.mu * vgk + P.offsetVoltage + vpk;
    // Cutoff, which also catches NaN and keeps pow() from a negative base. With mu 100, vpk 200
    // and the other terms of E zero, vgk = -1 gives E = 100 and E^1.5 = 1000, while vgk = -2.5
    // gives E = -50 and no current.
    if (!(E > 0))
        return 0.0;
    return vpk / (vpk + P.kneeVoltage) * (P.perveanceSlope * vgk + P.perveance) * std::pow (E, 1.5);
}

double CorvaneTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const
{
    const auto& P = parameters;
    const double vgk = vg - vk, vpk = vp - vk;
    const double E = P.quadraticCoefficient * vgk * vgk + P.mu * vgk + P.offsetVoltage + vpk;
    if (!(E > 0))
        return 0.0;
    const double q = 1.0 / (P.kneeVoltage + vpk);
    const double Pv = P.perveanceSlope * vgk + P.perveance;
    const double rootE = std::sqrt (E);
    // Product rule over Pv and E^1.5, both of which depend on vgk; the knee factor vpk * q does
    // not.
    return ((2.0 * P.quadraticCoefficient * vgk + P.mu) * 1.5 * Pv * rootE + P.perveanceSlope * E * rootE) * vpk * q;
}

double CorvaneTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const
{
    const auto& P = parameters;
    const double vgk = vg - vk, vpk = vp - vk;
    const double E = P.quadraticCoefficient * vgk * vgk + P.mu * vgk + P.offsetVoltage + vpk;
    if (!(E > 0))
        return 0.0;
    const double q = 1.0 / (P.kneeVoltage + vpk);
    const double Pv = P.perveanceSlope * vgk + P.perveance;
    const double rootE = std::sqrt (E);
    const double E15 = E * rootE;
    const double ip = vpk * q * Pv * E15;
    // vk lowers vgk and vpk alike, so this is minus the sum of the derivatives by vg and vp.
    return -q * (vpk * P.perveanceSlope * E15 + E15 * Pv - ip) -
           (2.0 * P.quadraticCoefficient * vgk + 1.0 + P.mu) * 1.5 * vpk * q * Pv * rootE;
}

double CorvaneTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const
{
    const auto& P = parameters;
    const double vgk = vg - vk, vpk = vp - vk;
    const double E = P.quadraticCoefficient * vgk * vgk + P.mu * vgk + P.offsetVoltage + vpk;
    if (!(E > 0))
        return 0.0;
    const double q = 1.0 / (P.kneeVoltage + vpk);
    const double Pv = P.perveanceSlope * vgk + P.perveance;
    const double rootE = std::sqrt (E);
    const double E15 = E * rootE;
    const double ip = vpk * q * Pv * E15;
    // The first term is the slope of the knee factor, the second that of E^1.5, where dE/dvpk is
    // 1.
    return (E15 * Pv - ip) * q + 1.5 * vpk * q * Pv * rootE;
}

} // namespace CorvaneLib
