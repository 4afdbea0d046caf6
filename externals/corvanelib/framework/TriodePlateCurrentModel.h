#pragma once

namespace CorvaneLib
{

/** Static plate-current law of a triode: ip (A, flowing into the plate) from the grid, cathode and
    plate voltages (V), with its partial derivatives for Newton iteration. */
class TriodePlateCurrentModel
{
public:
    virtual ~TriodePlateCurrentModel() = default;

    /** The model's parameter record; its first field is always the amplification factor mu. */
    virtual const void* getParameters() const = 0;
    virtual double calculatePlateCurrent (double vg, double vk, double vp) const = 0;
    virtual double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const = 0;
    virtual double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const = 0;
    virtual double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const = 0;
    virtual void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& ip, double& dIpdVg,
                                                      double& dIpdVk, double& dIpdVp) const = 0;

    /** The amplification factor, the only parameter stages read. */
    double getMu() const { return *static_cast<const double*> (getParameters()); }
};

} // namespace CorvaneLib
