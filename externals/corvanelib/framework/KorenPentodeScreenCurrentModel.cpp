/*
 * Computes a pentode's screen current and its slopes from one combined drive voltage D. The grid
 * derivative holds the power rule, and the screen and cathode derivatives only scale it by how D
 * depends on their voltage.
 */
#include <framework/KorenPentodeScreenCurrentModel.h>

#include <cmath>

namespace CorvaneLib
{

double KorenPentodeScreenCurrentModel::calculateScreenCurrent (double vg, double vk, double vs, double) const
{
    const auto& P = parameters;
    const double D = vg - vk + (vs - vk) / P.mu;
    if (!(D > 0))
        return 0.0;
    // Equals D^ex; the guard above keeps the logarithm's argument positive.
    return std::exp (P.ex * std::log (D)) / P.kg2;
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVg (double vg, double vk, double vs,
                                                                                double) const
{
    const auto& P = parameters;
    const double D = vg - vk + (vs - vk) / P.mu;
    if (!(D > 0))
        return 0.0;
    return P.ex * std::pow (D, P.ex - 1.0) / P.kg2;
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVs (double vg, double vk, double vs,
                                                                                double vp) const
{
    return calculateScreenCurrent1stDerivativeByVg (vg, vk, vs, vp) / parameters.mu;
}

double KorenPentodeScreenCurrentModel::calculateScreenCurrent1stDerivativeByVk (double vg, double vk, double vs,
                                                                                double vp) const
{
    // vk enters D twice, with weights -1 and -1/mu; for mu = 11 the factor is about -1.091.
    return calculateScreenCurrent1stDerivativeByVg (vg, vk, vs, vp) * -(1.0 + 1.0 / parameters.mu);
}

} // namespace CorvaneLib
