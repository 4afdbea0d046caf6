#pragma once

#include <framework/TriodeGridCurrentModel.h>

namespace CorvaneLib
{

/** Piecewise grid-current law on u = vgk: a constant below 0, a parabola up to `threshold`, then its
    tangent line (continuous with a continuous slope at the threshold). */
class QuadraticToLinearTriodeGridCurrentModel final : public TriodeGridCurrentModel
{
public:
    struct Parameters
    {
        double quadraticCoefficient = 0; // A/V^2
        double linearCoefficient = 0;    // A/V
        double constantCurrent = 0;      // A
        double threshold = 1;            // V
        double slopeAtThreshold = 0;     // derived
        double currentAtThreshold = 0;   // derived
    };

    QuadraticToLinearTriodeGridCurrentModel() = default;
    QuadraticToLinearTriodeGridCurrentModel (double quadratic, double linear, double constant, double threshold)
    {
        setParameters (quadratic, linear, constant, threshold);
    }

    /** Stores the four values and derives the slope and current at the threshold. */
    void setParameters (double quadratic, double linear, double constant, double threshold);

    const void* getParameters() const override { return &parameters; }

    // Defined here so that the per-sample solvers, which call them through the concrete type, inline them.
    double calculateGridCurrent (double vg, double vk, double) const override
    {
        const auto& P = parameters;
        const double u = vg - vk;
        if (u <= 0)
            return P.constantCurrent;
        if (u >= P.threshold)
            return P.slopeAtThreshold * (u - P.threshold) + P.currentAtThreshold;
        return P.quadraticCoefficient * u * u + P.linearCoefficient * u + P.constantCurrent;
    }
    double calculateGridCurrent1stDerivativeByVp (double, double, double) const override { return 0.0; }
    double calculateGridCurrent1stDerivativeByVg (double vg, double vk, double) const override
    {
        const auto& P = parameters;
        const double u = vg - vk;
        if (u <= 0)
            return 0.0;
        if (u >= P.threshold)
            return P.slopeAtThreshold;
        return 2.0 * P.quadraticCoefficient * u + P.linearCoefficient;
    }
    double calculateGridCurrent1stDerivativeByVk (double vg, double vk, double vp) const override
    {
        return -QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (vg, vk, vp);
    }
    void calculateGridCurrentAndDerivatives (double vg, double vk, double vp, double& ig, double& dIgdVg,
                                             double& dIgdVk, double& dIgdVp) const override
    {
        ig = QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent (vg, vk, vp);
        dIgdVg = QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (vg, vk, vp);
        dIgdVk = -dIgdVg;
        dIgdVp = 0.0;
    }

    /** Exact grid node; the branch is chosen from the source voltage, not from the resulting grid voltage. */
    double calculateGridCurrentDirect (double& v, double vk, double r, double g) const override;

private:
    Parameters parameters;
};

} // namespace CorvaneLib
