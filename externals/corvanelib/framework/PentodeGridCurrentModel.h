/*
 * Defines the grid-current law as one current and four partial derivatives, which a concrete tube
 * law supplies. The combined call gathers all five at one operating point through virtual calls,
 * so a law that implements just the single-value methods already works with it.
 */
#pragma once

namespace CorvaneLib
{

/** Static control-grid current law of a pentode (screen before plate in every argument list). */
class PentodeGridCurrentModel
{
public:
    virtual ~PentodeGridCurrentModel() = default;

    virtual void getParameters() const {}
    virtual double calculateGridCurrent (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateGridCurrent1stDerivativeByVp (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateGridCurrent1stDerivativeByVs (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const = 0;
    virtual double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const = 0;

    /** Current, then the derivatives by vg, vk, vs, vp. */
    virtual void calculateGridCurrentAndDerivatives (double vg, double vk, double vs, double vp, double& ig,
                                                     double& dIgdVg, double& dIgdVk, double& dIgdVs,
                                                     double& dIgdVp) const
    {
        // All arguments are doubles, so swapping vs and vp compiles silently; the plate-current
        // law's combined call takes them the other way round. An override that shares work between
        // the five results must still agree with the single-value methods.
        ig = calculateGridCurrent (vg, vk, vs, vp);
        dIgdVg = calculateGridCurrent1stDerivativeByVg (vg, vk, vs, vp);
        dIgdVk = calculateGridCurrent1stDerivativeByVk (vg, vk, vs, vp);
        dIgdVp = calculateGridCurrent1stDerivativeByVp (vg, vk, vs, vp);
        dIgdVs = calculateGridCurrent1stDerivativeByVs (vg, vk, vs, vp);
    }
};

} // namespace CorvaneLib
