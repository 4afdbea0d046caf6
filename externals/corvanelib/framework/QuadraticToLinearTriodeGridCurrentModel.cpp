/*
 * Solves a grid node fed from a source voltage through a resistance, without iteration. Setting
 * the parameters also derives the tangent at the threshold; the solver then picks one piece of the
 * law, solves v = vin - r * ig(v) for it, overwrites v with the grid voltage and returns the
 * current.
 */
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
        // Positive root of a*r*u^2 + (1 + b*r)*u + r*c - d = 0. With a = r = 1, b = c = 0 and d =
        // 2, Q is 9 and u is 1.
        v = vk + (std::sqrt (Q) - 1.0 - b * r) / (2.0 * a * r);
    }
    // Yields the grid current when g is 1/r.
    return (vin - v) * g;
}

} // namespace CorvaneLib
