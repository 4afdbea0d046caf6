#pragma once

namespace CorvaneLib
{

/** The straight line through two points, continuing a transfer curve beyond its data. */
template <typename T>
class LinearExtrapolator
{
public:
    LinearExtrapolator() = default;
    virtual ~LinearExtrapolator() = default;

    /** The line through (x0, y0) and (x1, y1); x0 != x1. */
    void fit (T x0, T y0, T x1, T y1)
    {
        slope = (y0 - y1) / (x0 - x1);
        intercept = -(y0 * x1 - y1 * x0) / (x0 - x1);
    }

    T evaluate (T x) const { return slope * x + intercept; }

    T getSlope() const { return slope; }
    T getIntercept() const { return intercept; }

private:
    T slope = 0;
    T intercept = 0;
};

} // namespace CorvaneLib
