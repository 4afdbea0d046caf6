/*
 * Computes the current and slopes of an equal diode pair from hyperbolic sine and cosine, both
 * built from one pair of exponentials. Each calculation scales vo - vi by the exponent
 * coefficient, gets the pair from expPair and combines it with the linear leakage. The combined
 * method repeats the formulas of the single-value ones, so they must change together.
 */
#include <framework/ShockleySymmetricAntiparallelDiodesCurrentModel.h>

#include <framework/DeviceMath.h>

#include <cmath>

namespace CorvaneLib
{

namespace
{
// exp(x) and exp(-x) as (e, 1/e) in the normal range; both guarded where one would overflow.
void expPair (double x, double& e, double& inverse)
{
    // Testing the magnitude covers both signs: x = -3 is as far from the limit as x = 3, with e
    // and inverse swapped.
    if (std::abs (x) <= DeviceMath::tangentLimit)
    {
        e = std::exp (x);
        inverse = 1.0 / e;
    }
    else
    {
        e = DeviceMath::guardedExp (x);
        inverse = DeviceMath::guardedExp (-x);
    }
}
} // namespace

double ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrent (double vi, double vo) const
{
    const auto& P = parameters;
    const double v = vo - vi;
    double e, inverse;
    expPair (P.exponentCoefficient * v, e, inverse);
    // The difference of the pair makes the current odd: swapping vi and vo flips its sign, and
    // equal voltages give 0.
    return 2.0 * (P.saturationCurrent * ((e - inverse) * 0.5) + P.leakageConductance * v);
}

double ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVo (double vi, double vo) const
{
    const auto& P = parameters;
    double e, inverse;
    expPair (P.exponentCoefficient * (vo - vi), e, inverse);
    return 2.0 * (P.saturationCurrent * P.exponentCoefficient * ((e + inverse) * 0.5) + P.leakageConductance);
}

double ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVi (double vi, double vo) const
{
    return -calculateCurrent1stDerivativeByVo (vi, vo);
}

void ShockleySymmetricAntiparallelDiodesCurrentModel::calculateCurrentAndDerivatives (double vi, double vo, double& i,
                                                                                      double& dIdVi,
                                                                                      double& dIdVo) const
{
    const auto& P = parameters;
    const double v = vo - vi;
    double e, inverse;
    expPair (P.exponentCoefficient * v, e, inverse);
    i = 2.0 * (P.saturationCurrent * ((e - inverse) * 0.5) + P.leakageConductance * v);
    // At v = 0 both exponentials are 1, so the slope is 2 (Is c + G), about 1.13e-7 S with the
    // default parameters.
    dIdVo = 2.0 * (P.saturationCurrent * P.exponentCoefficient * ((e + inverse) * 0.5) + P.leakageConductance);
    dIdVi = -dIdVo;
}

} // namespace CorvaneLib
