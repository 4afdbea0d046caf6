#pragma once

namespace CorvaneLib
{

/** Static plate-current law of a pentode. Note the argument orders: the single-value operations take
    the screen voltage before the plate voltage, the combined one the plate before the screen. */
class PentodePlateCurrentModel
{
public:
    virtual ~PentodePlateCurrentModel() = default;

    /** The amplification factor mu. */
    virtual double getParameters() const = 0;
    virtual double calculatePlateCurrent (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculatePlateCurrent1stDerivativeByVs (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const = 0;

    /** Current, then the derivatives in the order of the voltage arguments (vg, vk, vp, vs). */
    virtual void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double vs, double& ip,
                                                      double& dIpdVg, double& dIpdVk, double& dIpdVp,
                                                      double& dIpdVs) const
    {
        ip = calculatePlateCurrent (vg, vk, vs, vp);
        dIpdVg = calculatePlateCurrent1stDerivativeByVg (vg, vk, vs, vp);
        dIpdVk = calculatePlateCurrent1stDerivativeByVk (vg, vk, vs, vp);
        dIpdVp = calculatePlateCurrent1stDerivativeByVp (vg, vk, vs, vp);
        dIpdVs = calculatePlateCurrent1stDerivativeByVs (vg, vk, vs, vp);
    }
};

} // namespace CorvaneLib
