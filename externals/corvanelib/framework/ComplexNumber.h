#pragma once

#include <cmath>

namespace CorvaneLib
{

/** A complex value as two numbers, real part first.

    A plain record: an array of n of them is also an array of 2n numbers (re0, im0, re1, im1, ...),
    which is how the root finder writes its results.
*/
template <typename SampleType>
struct ComplexNumber
{
    SampleType re = 0;
    SampleType im = 0;

    /** Squared magnitude. */
    SampleType norm() const { return re * re + im * im; }

    /** Magnitude. */
    SampleType abs() const { return std::sqrt (norm()); }

    /** True when the imaginary part is exactly zero (the root finder makes near-real roots exactly real). */
    bool isReal() const { return im == SampleType (0); }
};

extern template struct ComplexNumber<double>;

} // namespace CorvaneLib
