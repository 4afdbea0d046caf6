/*
 * Holds a symmetric and an asymmetric diode pair side by side and passes each request on to the
 * matching one. setParameters feeds the same three numbers to both, and both constructors go
 * through it, so the two parts agree from the start. The calculations only read the stored values
 * and hand their results back through the reference arguments.
 */
#pragma once

#include <framework/AntiparallelDiodesCurrentModel.h>
#include <framework/ShockleyAsymmetricAntiparallelDiodesCurrentModel.h>
#include <framework/ShockleySymmetricAntiparallelDiodesCurrentModel.h>

namespace CorvaneLib
{

/** A diode pair that answers both ways: symmetric (one diode each way) and asymmetric (one against two),
    both built from one (saturation current, exponent coefficient, leakage conductance) triple. */
class ShockleyAntiparallelDiodesCurrentModel : public AntiparallelDiodesCurrentModel
{
public:
    ShockleyAntiparallelDiodesCurrentModel() { setParameters (2.52e-9, 1 / (1.752 * 0.02585), 1e-9); }
    ShockleyAntiparallelDiodesCurrentModel (double saturationCurrent, double exponentCoefficient,
                                            double leakageConductance)
    {
        setParameters (saturationCurrent, exponentCoefficient, leakageConductance);
    }

    void setParameters (double saturationCurrent, double exponentCoefficient, double leakageConductance)
    {
        // The braces fill the record in declaration order; all three fields are doubles, so a
        // swapped pair would still compile.
        symmetric.setParameters ({saturationCurrent, exponentCoefficient, leakageConductance});
        asymmetric.setParameters (saturationCurrent, exponentCoefficient, leakageConductance);
    }

    /** The symmetric part's record. */
    const void* getParameters() const override { return symmetric.getParameters(); }

    // Here and in the asymmetric twin dIdVi comes back as -dIdVo, since the current depends only
    // on vo - vi.
    void calculateSymmetricCurrentAndDerivatives (double vi, double vo, double& i, double& dIdVi,
                                                  double& dIdVo) const override
    {
        symmetric.calculateCurrentAndDerivatives (vi, vo, i, dIdVi, dIdVo);
    }

    void calculateAsymmetricCurrentAndDerivatives (double vi, double vo, double& i, double& dIdVi,
                                                   double& dIdVo) const override
    {
        asymmetric.calculateCurrentAndDerivatives (vi, vo, i, dIdVi, dIdVo);
    }

    // Both parts are held by value, so these references and the getParameters pointer last only as
    // long as this object.
    const ShockleySymmetricAntiparallelDiodesCurrentModel& getSymmetricModel() const { return symmetric; }
    const ShockleyAsymmetricAntiparallelDiodesCurrentModel& getAsymmetricModel() const { return asymmetric; }

private:
    ShockleySymmetricAntiparallelDiodesCurrentModel symmetric;
    ShockleyAsymmetricAntiparallelDiodesCurrentModel asymmetric;
};

} // namespace CorvaneLib
