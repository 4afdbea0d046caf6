/*
 * Computes a triode's plate current and its partial derivatives, either one at a time or all in a
 * single pass. The single-value operations share evaluate(), while the combined one repeats the
 * formula inline with cached reciprocals and its own handling of large exponents. A change to the
 * law therefore has to be made in both places.
 */
#include <framework/KorenTriodePlateCurrentModel.h>

#include <framework/DeviceMath.h>

#include <cmath>

namespace CorvaneLib
{

void KorenTriodePlateCurrentModel::setParameters (double mu, double ex, double kg1, double kp, double kvb, double vct)
{
    parameters.mu = mu;
    parameters.ex = ex;
    parameters.kg1 = kg1;
    parameters.kp = kp;
    parameters.kvb = kvb;
    parameters.vct = vct;
    // The combined calculation reads these reciprocals while the single-value operations divide by
    // the originals, so both must be set together or the two would disagree.
    parameters.invMu = 1.0 / mu;
    parameters.invKg1 = 1.0 / kg1;
    parameters.invKp = 1.0 / kp;
}

double KorenTriodePlateCurrentModel::evaluate (double vg, double vk, double vp, double& logistic, double& L, double& s,
                                               double& g) const
{
    const auto& P = parameters;
    const double vpk = vp - vk;
    g = vg - vk + P.vct;
    // A positive kvb keeps the root above zero, so s stays finite even at vpk = 0.
    s = 1.0 / std::sqrt (P.kvb + vpk * vpk);
    const double x = P.kp * (1.0 / P.mu + g * s);
    logistic = DeviceMath::logistic (x);
    L = DeviceMath::softplus (x);
    return vpk / P.kp * L;
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vp) const
{
    double logistic, L, s, g;
    const double E1 = evaluate (vg, vk, vp, logistic, L, s, g);
    if (E1 > 0)
        return 2.0 * std::pow (E1, parameters.ex) / parameters.kg1;
    return 0.0;
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const
{
    const auto& P = parameters;
    double logistic, L, s, g;
    const double E1 = evaluate (vg, vk, vp, logistic, L, s, g);
    if (!(E1 > 0))
        return 0.0;
    const double A = (vp - vk) / P.kp;
    // E1 = A L and dE1/dvg = A kp s logistic, which is why A carries the exponent ex but L only ex
    // - 1.
    return 2.0 * P.ex * std::pow (A, P.ex) * std::pow (L, P.ex - 1.0) * P.kp * s * logistic / P.kg1;
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const
{
    const auto& P = parameters;
    double logistic, L, s, g;
    const double E1 = evaluate (vg, vk, vp, logistic, L, s, g);
    if (!(E1 > 0))
        return 0.0;
    const double vpk = vp - vk;
    const double A = vpk / P.kp;
    const double ip = 2.0 * std::pow (E1, P.ex) / P.kg1;
    // The first term comes from vpk as a factor of E1, the second from s, whose slope is -vpk s^3.
    // E1 > 0 rules out vpk = 0, so the division is defined.
    return ip * P.ex / vpk -
           2.0 * P.ex * std::pow (A, P.ex) * P.kp * g * vpk * s * s * s * logistic * std::pow (L, P.ex - 1.0) / P.kg1;
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const
{
    const auto& P = parameters;
    double logistic, L, s, g;
    const double E1 = evaluate (vg, vk, vp, logistic, L, s, g);
    if (!(E1 > 0))
        return 0.0;
    const double vpk = vp - vk;
    const double A = vpk / P.kp;
    return (vpk * g * s * s * s - s) * P.kp * P.ex * 2.0 * std::pow (A, P.ex) * logistic * std::pow (L, P.ex - 1.0) /
               P.kg1 -
           2.0 * P.ex * std::pow (A, P.ex - 1.0) * std::pow (L, P.ex) / (P.kp * P.kg1);
}

void KorenTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& ip,
                                                                        double& dIpdVg, double& dIpdVk,
                                                                        double& dIpdVp) const
{
    const auto& P = parameters;
    const double vpk = vp - vk;
    const double g = vg - vk + P.vct;
    const double s = 1.0 / std::sqrt (vpk * vpk + P.kvb);
    const double x = P.kp * (P.invMu + g * s);

    double e;
    // Above 400 the exponential continues along its tangent, so an x beyond about 709 does not
    // overflow: x = 402 gives 3 exp(400).
    if (x > 400.0)
        e = std::exp (400.0) * (x - 399.0);
    else if (x < -400.0)
        e = std::exp (-401.0) / (-(x + 400.0));
    else
        e = std::exp (x);

    // For x below about -37 the sum rounds to 1 and L to 0; the test on E1 then returns zero
    // current and zero slopes.
    const double L = std::log (1.0 + e);
    const double A = vpk * P.invKp;
    const double E1 = A * L;
    if (!(E1 > 0))
    {
        ip = dIpdVg = dIpdVk = dIpdVp = 0.0;
        return;
    }

    const double Aex = std::pow (A, P.ex);
    const double Lex1 = std::pow (L, P.ex - 1.0);
    // Infinity over infinity would be NaN, so the limit 1 is used.
    const double logistic = std::isinf (e) ? 1.0 : e / (1.0 + e);
    const double common = 2.0 * P.ex * Aex * Lex1 * logistic * P.invKg1; // 2 ex A^ex L^(ex-1) e / ((1+e) kg1)

    ip = 2.0 * std::pow (E1, P.ex) * P.invKg1;
    dIpdVg = common * P.kp * s;
    // 2 ex A^(ex-1) L^ex / (kp kg1) = ip ex / vpk
    dIpdVk = (vpk * g * s * s * s - s) * P.kp * common - ip * P.ex / vpk;
    // Like the law itself, the slopes depend only on differences to vk, so the three add up to
    // zero apart from rounding.
    dIpdVp = ip * P.ex / vpk - common * P.kp * g * vpk * s * s * s;
}

} // namespace CorvaneLib
