#pragma once

#include <framework/DiodeCurrentModel.h>

namespace CorvaneLib
{

/** One diode against two in series, v = vo - vi:
    i = Is (exp(c v) - exp(-c/2 v)) + 1.5 G v. */
class ShockleyAsymmetricAntiparallelDiodesCurrentModel : public DiodeCurrentModel
{
public:
    struct Parameters
    {
        double saturationCurrent = 2.52e-9;
        double exponentCoefficient = 1 / (1.752 * 0.02585);
        double leakageConductance = 1e-9;
        double reverseExponentCoefficient = 0.5 / (1.752 * 0.02585); // exponentCoefficient / 2
        double asymmetricConductance = 1.5e-9;                       // 1.5 leakageConductance
    };

    ShockleyAsymmetricAntiparallelDiodesCurrentModel() = default;
    ShockleyAsymmetricAntiparallelDiodesCurrentModel (double saturationCurrent, double exponentCoefficient,
                                                      double leakageConductance)
    {
        setParameters (saturationCurrent, exponentCoefficient, leakageConductance);
    }

    /** Derives the reverse exponent (half) and the linear term (1.5 x) from the triple. */
    void setParameters (double saturationCurrent, double exponentCoefficient, double leakageConductance);

    const void* getParameters() const override { return &parameters; }

    double calculateCurrent (double vi, double vo) const override;
    double calculateCurrent1stDerivativeByVi (double vi, double vo) const override;
    double calculateCurrent1stDerivativeByVo (double vi, double vo) const override;

    /** One exponential e = exp(c/2 v): e^2 forward, 1/e reverse. */
    void calculateCurrentAndDerivatives (double vi, double vo, double& i, double& dIdVi, double& dIdVo) const override;

private:
    Parameters parameters;
};

} // namespace CorvaneLib
