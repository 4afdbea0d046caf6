#include <framework/QuadraticToLinearTriodeGridCurrentModel.h>

#include <cmath>

namespace CorvaneLib
{

void QuadraticToLinearTriodeGridCurrentModel::setParameters (double quadratic, double linear, double constant,
                                                             double threshold)
{
    auto& P = parameters;
    P.quadraticCoefficient = quadratic;
    P.linearCoefficient = linear;
    P.constantCurrent = constant;
    P.threshold = threshold;
    P.slopeAtThreshold = 2.0 * quadratic * threshold + linear;
    P.currentAtThreshold = quadratic * threshold * threshold + linear * threshold + constant;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent (double vg, double vk, double) const
{
    const auto& P = parameters;
    const double u = vg - vk;
    if (u <= 0)
        return P.constantCurrent;
    if (u >= P.threshold)
        return P.slopeAtThreshold * (u - P.threshold) + P.currentAtThreshold;
    return P.quadraticCoefficient * u * u + P.linearCoefficient * u + P.constantCurrent;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (double vg, double vk,
                                                                                       double) const
{
    const auto& P = parameters;
    const double u = vg - vk;
    if (u <= 0)
        return 0.0;
    if (u >= P.threshold)
        return P.slopeAtThreshold;
    return 2.0 * P.quadraticCoefficient * u + P.linearCoefficient;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk (double vg, double vk,
                                                                                       double vp) const
{
    return -calculateGridCurrent1stDerivativeByVg (vg, vk, vp);
}

void QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentAndDerivatives (double vg, double vk, double vp,
                                                                                  double& ig, double& dIgdVg,
                                                                                  double& dIgdVk, double& dIgdVp) const
{
    ig = calculateGridCurrent (vg, vk, vp);
    dIgdVg = calculateGridCurrent1stDerivativeByVg (vg, vk, vp);
    dIgdVk = -dIgdVg;
    dIgdVp = 0.0;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentDirect (double& v, double vk, double r,
                                                                            double g) const
{
    const auto& P = parameters;
    const double vin = v;
    const double d = vin - vk;
    if (d <= 0)
    {
        v = vin - r * P.constantCurrent;
    }
    else if (d >= P.threshold)
    {
        v = ((P.threshold * P.slopeAtThreshold - P.currentAtThreshold) * r + vk * P.slopeAtThreshold * r + vin) /
            (P.slopeAtThreshold * r + 1.0);
    }
    else
    {
        const double a = P.quadraticCoefficient, b = P.linearCoefficient;
        const double Q = 1.0 + 2.0 * b * r + (b * b - 4.0 * a * P.constantCurrent) * r * r + 4.0 * a * r * d;
        v = vk + (std::sqrt (Q) - 1.0 - b * r) / (2.0 * a * r);
    }
    return (vin - v) * g;
}

} // namespace CorvaneLib
