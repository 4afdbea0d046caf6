#pragma once

#include <cmath>

namespace CorvaneLib
{

/** Solves the small dense systems J dx = F of the stage solvers' Newton steps
    (Gaussian elimination with partial pivoting, in place, no allocation). */
template <int N>
class LinearSystem
{
public:
    /** Overwrites J and F; writes the solution to dx. Returns false (dx untouched) when J is singular
        or not finite. */
    static bool solve (double (&J)[N][N], double (&F)[N], double (&dx)[N])
    {
        for (int col = 0; col < N; ++col)
        {
            int pivot = col;
            double largest = std::abs (J[col][col]);
            for (int row = col + 1; row < N; ++row)
            {
                const double candidate = std::abs (J[row][col]);
                if (candidate > largest)
                {
                    largest = candidate;
                    pivot = row;
                }
            }
            if (!(largest > 0) || !std::isfinite (largest))
                return false;
            if (pivot != col)
            {
                for (int k = 0; k < N; ++k)
                {
                    const double t = J[col][k];
                    J[col][k] = J[pivot][k];
                    J[pivot][k] = t;
                }
                const double t = F[col];
                F[col] = F[pivot];
                F[pivot] = t;
            }
            const double inverse = 1.0 / J[col][col];
            for (int row = col + 1; row < N; ++row)
            {
                const double factor = J[row][col] * inverse;
                if (factor == 0)
                    continue;
                for (int k = col; k < N; ++k)
                    J[row][k] -= factor * J[col][k];
                F[row] -= factor * F[col];
            }
        }
        double x[N];
        for (int row = N - 1; row >= 0; --row)
        {
            double acc = F[row];
            for (int k = row + 1; k < N; ++k)
                acc -= J[row][k] * x[k];
            x[row] = acc / J[row][row];
        }
        for (int k = 0; k < N; ++k)
            dx[k] = x[k];
        return true;
    }
};

} // namespace CorvaneLib
