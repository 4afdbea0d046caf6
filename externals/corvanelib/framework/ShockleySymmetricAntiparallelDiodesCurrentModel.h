#pragma once

#include <framework/DiodeCurrentModel.h>

namespace CorvaneLib
{

/** Two Shockley diodes back to back with a leakage conductance, v = vo - vi:
    i = 2 (Is sinh(c v) + G v). */
class ShockleySymmetricAntiparallelDiodesCurrentModel : public DiodeCurrentModel
{
public:
    struct Parameters
    {
        double saturationCurrent = 2.52e-9;                 // A
        double exponentCoefficient = 1 / (1.752 * 0.02585); // 1/V: 1 / (emission coefficient x thermal voltage)
        double leakageConductance = 1e-9;                   // S
    };

    ShockleySymmetricAntiparallelDiodesCurrentModel() = default;
    explicit ShockleySymmetricAntiparallelDiodesCurrentModel (const Parameters& p)
        : parameters (p)
    {
    }

    void setParameters (const Parameters& p) { parameters = p; }
    const void* getParameters() const override { return &parameters; }

    double calculateCurrent (double vi, double vo) const override;
    double calculateCurrent1stDerivativeByVi (double vi, double vo) const override;
    double calculateCurrent1stDerivativeByVo (double vi, double vo) const override;

    /** One exponential e = exp(c v); sinh and cosh as (e -+ 1/e)/2. */
    void calculateCurrentAndDerivatives (double vi, double vo, double& i, double& dIdVi, double& dIdVo) const override;

private:
    Parameters parameters;
};

} // namespace CorvaneLib
