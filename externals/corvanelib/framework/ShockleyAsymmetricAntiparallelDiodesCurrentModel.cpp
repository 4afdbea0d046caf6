/*
 * Computes the current and slopes of an unequal diode pair from the voltage difference vo - vi.
 * setParameters stores the triple with two derived values, which the calculations then read. The
 * single-value methods evaluate two guarded exponentials, while the combined method gets both
 * terms from one exponential when the range allows. Changes to the formula must be made in both
 * places to keep them in agreement.
 */
#include <framework/ShockleyAsymmetricAntiparallelDiodesCurrentModel.h>

#include <framework/DeviceMath.h>

#include <cmath>

namespace CorvaneLib
{

// The two derived fields must change together with the triple, because
// calculateCurrentAndDerivatives reads them instead of deriving them again.
void ShockleyAsymmetricAntiparallelDiodesCurrentModel::setParameters (double saturationCurrent,
                                                                      double exponentCoefficient,
                                                                      double leakageConductance)
{
    parameters.saturationCurrent = saturationCurrent;
    parameters.exponentCoefficient = exponentCoefficient;
    parameters.leakageConductance = leakageConductance;
    parameters.reverseExponentCoefficient = exponentCoefficient / 2.0;
    parameters.asymmetricConductance = 1.5 * leakageConductance;
}

// With the default parameters, v = 0.5 gives about 0.157 mA, but v = -0.5 only about -0.63 uA, as
// the reverse exponent is half as steep.
double ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrent (double vi, double vo) const
{
    const auto& P = parameters;
    const double v = vo - vi;
    return P.saturationCurrent * (DeviceMath::guardedExp (P.exponentCoefficient * v) -
                                  DeviceMath::guardedExp (-P.reverseExponentCoefficient * v)) +
           1.5 * P.leakageConductance * v;
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVo (double vi, double vo) const
{
    const auto& P = parameters;
    const double v = vo - vi;
    // The 0.5 is the inner derivative of the reverse term; its minus sign cancels the one in front
    // of that term, so both parts add.
    return P.saturationCurrent * P.exponentCoefficient *
               (DeviceMath::guardedExp (P.exponentCoefficient * v) +
                0.5 * DeviceMath::guardedExp (-P.reverseExponentCoefficient * v)) +
           1.5 * P.leakageConductance;
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrent1stDerivativeByVi (double vi, double vo) const
{
    return -calculateCurrent1stDerivativeByVo (vi, vo);
}

void ShockleyAsymmetricAntiparallelDiodesCurrentModel::calculateCurrentAndDerivatives (double vi, double vo, double& i,
                                                                                       double& dIdVi,
                                                                                       double& dIdVo) const
{
    const auto& P = parameters;
    const double v = vo - vi;
    const double x = P.reverseExponentCoefficient * v;
    double forward, reverse;
    // Half the limit, because forward squares e: its exponent 2x then stays within tangentLimit.
    if (std::abs (x) <= DeviceMath::tangentLimit / 2)
    {
        const double e = std::exp (x);
        forward = e * e;
        reverse = 1.0 / e;
    }
    else
    {
        // e^2 would overflow: evaluate both terms on their own guarded exponentials
        forward = DeviceMath::guardedExp (2.0 * x);
        reverse = DeviceMath::guardedExp (-x);
    }
    i = P.saturationCurrent * (forward - reverse) + P.asymmetricConductance * v;
    dIdVo = P.saturationCurrent * P.exponentCoefficient * (forward + 0.5 * reverse) + P.asymmetricConductance;
    // The current depends only on vo - vi, so raising vi acts like lowering vo by the same amount.
    dIdVi = -dIdVo;
}

} // namespace CorvaneLib
