/*
 * Computes a pentode's plate current and its partial derivatives from the four electrode voltages.
 * Each operation except the cathode derivative first calls evaluate() for the effective drive E1,
 * then applies the power law and the arctangent plate factor. The cathode derivative is built from
 * the other three, so a change to the law has to reach all of them. Only the parameters are kept
 * between calls.
 */
#include <framework/KorenPentodePlateCurrentModel.h>

#include <framework/DeviceMath.h>

#include <cmath>

namespace CorvaneLib
{

// Returns E1 and hands out the softplus L and its slope, the logistic, for the derivatives. With
// the default parameters, vg = -10, vk = 0 and vs = 250, x is about 3.05, L about 3.10 and E1
// about 12.9.
double KorenPentodePlateCurrentModel::evaluate (double vg, double vk, double vs, double& logistic, double& L) const
{
    const auto& P = parameters;
    const double vsk = vs - vk;
    const double x = P.kp * (1.0 / P.mu + (vg - vk + P.vct) / vsk);
    logistic = DeviceMath::logistic (x);
    L = DeviceMath::softplus (x);
    return vsk / P.kp * L;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vs, double vp) const
{
    const auto& P = parameters;
    double logistic, L;
    const double E1 = evaluate (vg, vk, vs, logistic, L);
    // Written as a negation so that NaN also gives zero; a screen below the cathode makes E1
    // negative, which pow could not raise to a fractional exponent.
    if (!(E1 > 0))
        return 0.0;
    return 2.0 * std::pow (E1, P.ex) / P.kg1 * std::atan ((vp - vk) / P.kvb);
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vs,
                                                                              double vp) const
{
    const auto& P = parameters;
    double logistic, L;
    const double E1 = evaluate (vg, vk, vs, logistic, L);
    if (!(E1 > 0))
        return 0.0;
    const double ratio = (vp - vk) / P.kvb;
    // The slope of atan(u / kvb) is 1 / (kvb (1 + (u / kvb)^2)), so at vpk = kvb it has fallen to
    // half its value at zero.
    return 2.0 * std::pow (E1, P.ex) / (P.kg1 * P.kvb * (1.0 + ratio * ratio));
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vs,
                                                                              double vp) const
{
    const auto& P = parameters;
    double logistic, L;
    const double E1 = evaluate (vg, vk, vs, logistic, L);
    if (!(E1 > 0))
        return 0.0;
    // dE1/dvg = (vsk/kp) logistic kp / vsk = logistic
    return 2.0 * P.ex * std::pow (E1, P.ex - 1.0) / P.kg1 * logistic * std::atan ((vp - vk) / P.kvb);
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVs (double vg, double vk, double vs,
                                                                              double vp) const
{
    const auto& P = parameters;
    double logistic, L;
    const double E1 = evaluate (vg, vk, vs, logistic, L);
    if (!(E1 > 0))
        return 0.0;
    // dE1/dvs = L/kp - logistic (vgk + vct)/vsk
    const double vsk = vs - vk;
    // Product rule, as vsk is both a factor of E1 and a divisor inside x. For the voltages in the
    // example at evaluate() it gives about 0.090, close to 1/mu.
    const double dE1 = L / P.kp - logistic * (vg - vk + P.vct) / vsk;
    return 2.0 * P.ex * std::pow (E1, P.ex - 1.0) / P.kg1 * dE1 * std::atan ((vp - vk) / P.kvb);
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                                              double vp) const
{
    // The law depends on vg, vs and vp only through their differences to vk.
    return -(calculatePlateCurrent1stDerivativeByVg (vg, vk, vs, vp) +
             calculatePlateCurrent1stDerivativeByVs (vg, vk, vs, vp) +
             calculatePlateCurrent1stDerivativeByVp (vg, vk, vs, vp));
}

} // namespace CorvaneLib
