#pragma once

namespace CorvaneLib
{

/** An antiparallel diode pair used either symmetrically (one diode each way) or asymmetrically
    (one diode against two in series). Both operations write (i, di/dvi, di/dvo). */
class AntiparallelDiodesCurrentModel
{
public:
    virtual ~AntiparallelDiodesCurrentModel() = default;

    virtual const void* getParameters() const = 0;
    virtual void calculateSymmetricCurrentAndDerivatives (double vi, double vo, double& i, double& dIdVi,
                                                          double& dIdVo) const = 0;
    virtual void calculateAsymmetricCurrentAndDerivatives (double vi, double vo, double& i, double& dIdVi,
                                                           double& dIdVo) const = 0;
};

} // namespace CorvaneLib
