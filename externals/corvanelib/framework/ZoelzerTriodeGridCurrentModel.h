#pragma once

#include <framework/TriodeGridCurrentModel.h>

#include <cmath>

namespace CorvaneLib
{

/** Smooth grid-current law: ig = gg (ln(1 + exp(cg vgk)) / cg)^xi + ig0. */
class ZoelzerTriodeGridCurrentModel final : public TriodeGridCurrentModel
{
public:
    struct Parameters
    {
        double xi = 1.354;  // exponent
        double gg = 6.3e-4; // A
        double cg = 13.9;   // 1/V
        double ig0 = 0;     // A, constant offset
    };

    ZoelzerTriodeGridCurrentModel() = default;
    explicit ZoelzerTriodeGridCurrentModel (const Parameters& p)
        : parameters (p)
    {
    }

    void setParameters (const Parameters& p) { parameters = p; }
    const void* getParameters() const override { return &parameters; }

    double calculateGridCurrent (double vg, double vk, double vp) const override;
    double calculateGridCurrent1stDerivativeByVp (double, double, double) const override { return 0.0; }
    double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vp) const override;
    double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vp) const override;
    void calculateGridCurrentAndDerivatives (double vg, double vk, double vp, double& ig, double& dIgdVg,
                                             double& dIgdVk, double& dIgdVp) const override;

    /** Uses a fixed quadratic law i = 7.693e-6 u^2 + 3.88e-4 u (u = grid-cathode voltage), solved exactly;
        returns 0 and leaves v alone when the source is below the cathode. */
    double calculateGridCurrentDirect (double& v, double vk, double r, double g) const override
    {
        if (vk > v)
            return 0.0;
        const double vin = v;
        // v = (2000 sqrt (T) + 7693 r vk - 194000 r - 5e8) g / 7693 with
        // T = 1923250 r (vin - vk) + 9409 r^2 + 48500000 r + 62500000000, arranged so that everything not
        // depending on vk (the stage's previous state) is formed apart: the next sample waits only on the
        // subtraction, one multiply-add, the square root and one more multiply-add.
        const double scale = g / 7693.0;
        const double T = (1923250.0 * r) * (vin - vk) + ((9409.0 * r + 48500000.0) * r + 62500000000.0);
        v = (2000.0 * scale) * std::sqrt (T) + ((r * g) * vk + (-194000.0 * r - 5e8) * scale);
        return (vin - v) * g;
    }

    /** The law's shared pieces, for the pentode grid model that uses the same law. */
    static double current (double vgk, double xi, double gg, double cg, double ig0);
    static double derivative (double vgk, double xi, double gg, double cg);

private:
    Parameters parameters;
};

} // namespace CorvaneLib
