/*
 * Gives the screen current of a pentode and its slopes at one set of electrode voltages. A derived
 * law must supply the current and four partial derivatives; the combined call gathers all five
 * from them through virtual dispatch, and a law may override it to share intermediate terms.
 */
#pragma once

namespace CorvaneLib
{

/** Static screen-current law of a pentode (screen before plate in every argument list). */
class PentodeScreenCurrentModel
{
public:
    virtual ~PentodeScreenCurrentModel() = default;

    virtual void getParameters() const {}
    virtual double calculateScreenCurrent (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateScreenCurrent1stDerivativeByVp (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateScreenCurrent1stDerivativeByVs (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateScreenCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateScreenCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const = 0;

    /** Current, then the derivatives by vg, vk, vs, vp. */
    virtual void calculateScreenCurrentAndDerivatives (double vg, double vk, double vs, double vp, double& is,
                                                       double& dIsdVg, double& dIsdVk, double& dIsdVs,
                                                       double& dIsdVp) const
    {
        is = calculateScreenCurrent (vg, vk, vs, vp);
        dIsdVg = calculateScreenCurrent1stDerivativeByVg (vg, vk, vs, vp);
        dIsdVk = calculateScreenCurrent1stDerivativeByVk (vg, vk, vs, vp);
        // The plate slope is taken before the screen slope, the reverse of the argument order. All
        // outputs are double references, so a swapped pair would still compile.
        dIsdVp = calculateScreenCurrent1stDerivativeByVp (vg, vk, vs, vp);
        dIsdVs = calculateScreenCurrent1stDerivativeByVs (vg, vk, vs, vp);
    }
};

} // namespace CorvaneLib
