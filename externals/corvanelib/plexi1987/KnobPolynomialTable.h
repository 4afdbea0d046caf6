#pragma once

namespace CorvaneLib
{

/** s-domain coefficients written as polynomials in one pot setting u and the driving source impedance
    b (ohms): coefficient k = c1 + cu u + cuu u^2 + b (cb + cbu u + cbuu u^2), one row of six values
    {c1, cu, cuu, cb, cbu, cbuu} per power of s, ascending. */
struct KnobPolynomialTable
{
    using Row = double[6];

    static double evaluate (const Row& r, double u, double b)
    {
        return r[0] + u * (r[1] + u * r[2]) + b * (r[3] + u * (r[4] + u * r[5]));
    }

    /** Fills out[0..count-1] from rows[0..count-1]. */
    static void evaluate (const Row* rows, int count, double u, double b, double* out)
    {
        for (int k = 0; k < count; ++k)
            out[k] = evaluate (rows[k], u, b);
    }
};

} // namespace CorvaneLib
