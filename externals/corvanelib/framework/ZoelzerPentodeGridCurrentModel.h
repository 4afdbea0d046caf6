#pragma once

#include <framework/PentodeGridCurrentModel.h>

namespace CorvaneLib
{

/** The smooth grid law of the triode model applied to a pentode's control grid:
    ig = gg (ln(1 + exp(cg vgk)) / cg)^xi + ig0. Note the field order differs from the triode's. */
class ZoelzerPentodeGridCurrentModel : public PentodeGridCurrentModel
{
public:
    struct Parameters
    {
        double gg = 3.263e-4, cg = 11.99, xi = 1.156, ig0 = 0;
    };

    ZoelzerPentodeGridCurrentModel() = default;
    explicit ZoelzerPentodeGridCurrentModel (const Parameters& p)
        : parameters (p)
    {
    }

    void setParameters (const Parameters& p) { parameters = p; }

    double calculateGridCurrent (double vg, double vk, double vs, double vp) const override;
    double calculateGridCurrent1stDerivativeByVp (double, double, double, double) const override { return 0.0; }
    double calculateGridCurrent1stDerivativeByVs (double, double, double, double) const override { return 0.0; }
    double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const override;
    double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const override;

private:
    Parameters parameters;
};

} // namespace CorvaneLib
