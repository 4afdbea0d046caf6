/*
 * Computes a smooth grid current and its slopes from vg - vk. The single-value methods go through
 * two static functions, while the combined method works the same formula inline to share its
 * exponential and powers, so a change to the law belongs in both.
 */
#include <framework/ZoelzerTriodeGridCurrentModel.h>

#include <framework/DeviceMath.h>

#include <cmath>

namespace CorvaneLib
{

double ZoelzerTriodeGridCurrentModel::current (double vgk, double xi, double gg, double cg, double ig0)
{
    // At vgk = 0 with cg = 11.99 the base is ln 2 / cg, about 0.058 V; xi = 1.156 and gg =
    // 3.263e-4 then give about 12 uA.
    return gg * std::pow (DeviceMath::softplus (cg * vgk) / cg, xi) + ig0;
}

double ZoelzerTriodeGridCurrentModel::derivative (double vgk, double xi, double gg, double cg)
{
    const double x = cg * vgk;
    // e / (1 + e) written so that it stays 1 where e itself would overflow
    const double logistic = DeviceMath::logistic (x);
    if (logistic == 0)
        return 0.0; // deep below the grid's knee; also keeps 0 x pow (0, negative) away
    // The chain rule brings out one factor cg, which leaves cg to the power xi - 1 in the divisor.
    return xi * gg * logistic * std::pow (DeviceMath::softplus (x), xi - 1.0) / std::pow (cg, xi - 1.0);
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent (double vg, double vk, double) const
{
    return current (vg - vk, parameters.xi, parameters.gg, parameters.cg, parameters.ig0);
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (double vg, double vk, double) const
{
    return derivative (vg - vk, parameters.xi, parameters.gg, parameters.cg);
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk (double vg, double vk, double) const
{
    return -derivative (vg - vk, parameters.xi, parameters.gg, parameters.cg);
}

void ZoelzerTriodeGridCurrentModel::calculateGridCurrentAndDerivatives (double vg, double vk, double, double& ig,
                                                                        double& dIgdVg, double& dIgdVk,
                                                                        double& dIgdVp) const
{
    const auto& P = parameters;
    const double x = P.cg * (vg - vk);
    double logistic, L;
    // Past the limit both expressions have reached their asymptotes, so the exponential is not
    // evaluated.
    if (x > DeviceMath::expLimit)
    {
        logistic = 1.0;
        L = x;
    }
    else
    {
        const double e = std::exp (x);
        logistic = e / (1.0 + e);
        L = std::log (1.0 + e);
    }
    // Below x of about -37, 1 + e rounds to 1 and L is exactly 0; returning here avoids raising 0
    // to a power that is negative for xi below 1.
    if (L == 0)
    {
        ig = P.ig0;
        dIgdVg = dIgdVk = dIgdVp = 0.0;
        return;
    }
    const double Lxi1 = std::pow (L, P.xi - 1.0);
    const double cgxi1 = std::pow (P.cg, P.xi - 1.0);
    // L to the power xi is rebuilt as Lxi1 times L, so each power is computed once for current and
    // slope.
    ig = P.gg * Lxi1 * L / (cgxi1 * P.cg) + P.ig0;
    dIgdVg = P.xi * P.gg * logistic * Lxi1 / cgxi1;
    dIgdVk = -dIgdVg;
    dIgdVp = 0.0;
}

} // namespace CorvaneLib
