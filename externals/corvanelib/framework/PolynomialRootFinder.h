#pragma once

#include <framework/ComplexNumber.h>

namespace CorvaneLib
{

/** Finds every complex root of a real polynomial of small degree.

    Laguerre iteration in complex arithmetic with forward deflation finds the roots one by one (a
    complex root together with its conjugate) until one or two are left; those come from closed
    formulas. The stopping test accepts a point when the polynomial's value there is no larger than
    the change a small relative perturbation of the real part causes; the tolerance relaxes by a
    factor of about sqrt 2 per step. Iterations that do not settle restart from a random real point;
    a budget of 1000 steps per unit of degree bounds the whole search.

    Coefficient arrays are ascending (element k multiplies s^k). Roots are written as (re, im) pairs:
    first the zero roots, then the Laguerre roots in the order found (a complex root followed by its
    conjugate), then the closed-form roots. A root is real exactly when its imaginary part is 0.
*/
template <typename SampleType>
class PolynomialRootFinder
{
public:
    /** Finds the roots of coeffs[0] + coeffs[1] s + ... + coeffs[n] s^n.

        The coefficient array is destroyed by the deflation (pass a scratch copy); its highest
        non-zero coefficient is left where it was. roots receives up to 2n numbers.

        Returns how many roots were written. That is the true degree (n lowered past zero leading
        coefficients) unless the iteration budget ran out; the slots after the returned count are
        then left as they were and must not be read as roots. Allocates nothing, takes no lock.
    */
    static int findroot (SampleType* coeffs, SampleType* roots, int n);

    /** Allocating variant: returns a new array of n roots (release it with delete[]), or nullptr
        when n is 0. Entries beyond the roots found (true degree lower than n, or budget exhausted)
        are 0 + 0i. Deflates the caller's array like findroot. Not for the audio thread.
    */
    static ComplexNumber<SampleType>* findRoots (SampleType* coeffs, int n);

    /** True degree of coeffs[0..n]: n lowered while the leading coefficient is exactly 0 (a NaN
        counts as non-zero), never below 0. */
    static int trueDegree (const SampleType* coeffs, int n);
};

extern template class PolynomialRootFinder<double>;

} // namespace CorvaneLib
