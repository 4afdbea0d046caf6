#pragma once

#include <corvanelib_core/memory/AutoPointer.h>
#include <corvanelib_core/memory/StandardAllocator.h>

namespace CorvaneLib
{

/** Natural cubic spline through points with uniformly spaced abscissae.

    Segment j holds c0..c3 for t = (x - x[j]) / spacing in [0, 1]; the segment index comes from one
    multiplication, not a search, which is why the abscissae must be uniform. */
class CubicInterpolator
{
public:
    using Table = AutoPointer<double, StandardAllocator>;

    /** Takes over both arrays (n >= 2 points, strictly increasing abscissae); the sources are left empty.
        Taken by reference so that nothing changes hands before the owner has checked the data. */
    CubicInterpolator (Table& abscissae, Table& ordinates, int n);

    /** Reads the caller's arrays in place instead (n >= 2 points, strictly increasing abscissae): they must
        outlive the interpolator, as tables compiled into the program do. Only the coefficients are held. */
    CubicInterpolator (const double* abscissae, const double* ordinates, int n);
    virtual ~CubicInterpolator() = default;

    CubicInterpolator (const CubicInterpolator&) = delete;
    CubicInterpolator& operator= (const CubicInterpolator&) = delete;

    /** The spline at x inside [x0, x(n-1)]; callers handle the outside. */
    double evaluate (double x) const
    {
        const double position = (x - xs[0]) * inverseSpacing;
        // Positions are non-negative inside; a NaN goes to segment 0. Accumulated abscissae are not
        // exactly uniform, so the index is kept on a used segment (t may then lie a hair outside [0, 1]).
        int i = position >= 1.0 ? static_cast<int> (position) : 0;
        if (i > n - 2)
            i = n - 2;
        const double t = (x - xs[i]) * inverseSpacing;
        const double* c = coefficients.get() + segmentStride * i;
        return c[0] + t * (c[1] + t * (c[2] + t * c[3]));
    }

    /** The spline at x inside [x0, x(n-1)] with a shorter chain of dependent operations, for a stage whose
        next sample waits on this value: the position in the segment comes from the segment index instead
        of the stored abscissa, and the cubic is summed as two halves. Differs from evaluate() by
        rounding only. */
    double evaluateShortChain (double x) const
    {
        const double position = (x - xs[0]) * inverseSpacing;
        int i = position >= 1.0 ? static_cast<int> (position) : 0;
        if (i > n - 2)
            i = n - 2;
        const double t = position - static_cast<double> (i);
        const double* c = coefficients.get() + segmentStride * i;
        return (c[0] + t * c[1]) + (t * t) * (c[2] + t * c[3]);
    }

    int size() const { return n; }
    const double* getAbscissae() const { return xs; }
    const double* getOrdinates() const { return ys; }

private:
    static constexpr int segmentStride = 4;

    void fit();

    Table ownedXs; // empty when the caller's arrays are read in place
    Table ownedYs;
    const double* xs;
    const double* ys;
    int n;
    Table coefficients; // 4 per segment, 4n zero-filled, n - 1 segments used
    double inverseSpacing;
};

} // namespace CorvaneLib
