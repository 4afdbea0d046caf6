#pragma once

namespace CorvaneLib
{

/** Static grid-current law of a triode: ig (A, flowing into the grid) from the grid, cathode and plate
    voltages, its partial derivatives, and the grid node solved in closed form. */
class TriodeGridCurrentModel
{
public:
    virtual ~TriodeGridCurrentModel() = default;

    virtual const void* getParameters() const = 0;
    virtual double calculateGridCurrent (double vg, double vk, double vp) const = 0;
    virtual double calculateGridCurrent1stDerivativeByVp (double vg, double vk, double vp) const = 0;
    virtual double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vp) const = 0;
    virtual double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vp) const = 0;
    virtual void calculateGridCurrentAndDerivatives (double vg, double vk, double vp, double& ig, double& dIgdVg,
                                                     double& dIgdVk, double& dIgdVp) const = 0;

    /** Grid driven from a source voltage v through the series resistance r (g = 1/r), cathode at vk.
        On entry v is the source voltage, on exit the grid voltage; returns the grid current. */
    virtual double calculateGridCurrentDirect (double& v, double vk, double r, double g) const = 0;
};

} // namespace CorvaneLib
