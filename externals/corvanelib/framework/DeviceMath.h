#pragma once

#include <cmath>

namespace CorvaneLib
{

/** Overflow guards shared by the device laws.

    Below the threshold every function is exactly the plain expression of the law, so the
    reference numbers of the laws are unchanged; above it, where exp() would overflow to infinity and
    turn a Newton step into NaN, the laws continue on a finite tangent or asymptote. */
class DeviceMath
{
public:
    /** exp() is finite up to about 709.78; the logarithmic forms switch to their asymptotes at 700. */
    static constexpr double expLimit = 700.0;

    /** Where guardedExp() leaves the exponential for its tangent: low enough that the tangent stays
        finite for any argument a circuit can produce (up to about 1e178). */
    static constexpr double tangentLimit = 300.0;

    /** exp(x), continued by its tangent at tangentLimit above it. */
    static double guardedExp (double x)
    {
        if (x > tangentLimit)
            return std::exp (tangentLimit) * (1.0 + (x - tangentLimit));
        return std::exp (x);
    }

    /** e / (1 + e) with e = exp(x), written as the law has it; 1 where e would overflow. */
    static double logistic (double x)
    {
        if (x > expLimit)
            return 1.0;
        const double e = std::exp (x);
        return e / (1.0 + e);
    }

    /** ln(1 + exp(x)) as written; above expLimit it equals x to double precision. */
    static double softplus (double x)
    {
        if (x > expLimit)
            return x;
        return std::log (1.0 + std::exp (x));
    }
};

} // namespace CorvaneLib
