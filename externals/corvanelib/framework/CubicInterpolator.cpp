/*
 * Fits the spline once at construction, leaving evaluate() a plain cubic per segment. Both
 * constructors set the point pointers first, then allocate the coefficients and call fit(),
 * whether the tables are owned or borrowed.
 */
#include <framework/CubicInterpolator.h>

#include <new>
#include <vector>

namespace CorvaneLib
{

CubicInterpolator::CubicInterpolator (Table& abscissae, Table& ordinates, int count)
    : ownedXs (abscissae)
    , ownedYs (ordinates)
    , xs (ownedXs.get())
    , ys (ownedYs.get())
    , n (count)
    , coefficients (StandardAllocator::allocate<double> (4 * static_cast<std::int64_t> (count)))
    , inverseSpacing (1.0 / (xs[1] - xs[0]))
{
    fit();
}

CubicInterpolator::CubicInterpolator (const double* abscissae, const double* ordinates, int count)
    : xs (abscissae)
    , ys (ordinates)
    , n (count)
    , coefficients (StandardAllocator::allocate<double> (4 * static_cast<std::int64_t> (count)))
    , inverseSpacing (1.0 / (xs[1] - xs[0]))
{
    fit();
}

void CubicInterpolator::fit()
{
    if (coefficients.get() == nullptr)
        throw std::bad_alloc();
    const double* x = xs;
    const double* y = ys;

    // Second derivatives of the natural spline (both ends 0): the classic tridiagonal sweep.
    std::vector<double> M (static_cast<size_t> (n), 0.0), u (static_cast<size_t> (n), 0.0);
    // With two points this loop is skipped and all M stay 0, which leaves a straight line.
    for (int i = 1; i <= n - 2; ++i)
    {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * M[i - 1] + 2.0;
        // M holds the elimination factor until the backward pass replaces it with the second
        // derivative.
        M[i] = (sig - 1.0) / p;
        u[i] = (6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                    (x[i + 1] - x[i - 1]) -
                sig * u[i - 1]) /
               p;
    }
    M[static_cast<size_t> (n - 1)] = 0.0;
    for (int i = n - 2; i >= 0; --i)
        M[i] = M[i] * M[i + 1] + u[i];

    for (int j = 0; j <= n - 2; ++j)
    {
        const double h = x[j + 1] - x[j];
        const double h2 = h * h;
        double* c = coefficients.get() + segmentStride * j;
        c[0] = y[j];
        // h2 converts derivatives by x into derivatives by t. The four coefficients sum to y[j +
        // 1], so neighbouring segments meet: y = 0, 1, 0 at spacing 1 gives M[1] = -3 and a first
        // segment of 0, 1.5, 0, -0.5.
        c[1] = y[j + 1] - y[j] - h2 * M[j] / 3.0 - h2 * M[j + 1] / 6.0;
        c[2] = h2 * M[j] / 2.0;
        c[3] = h2 * (M[j + 1] - M[j]) / 6.0;
    }
}

} // namespace CorvaneLib
