#pragma once

#include <corvanelib_core/text/String.h>

namespace CorvaneLib
{

/** The coefficients of one section of a factorised circuit filter: its transfer function as analog
    polynomials (ascending powers of s) and as digital ones (ascending powers of z^-1), each of
    order + 1 numbers. The factoriser writes the analog pair, the gain normalisation derives the
    digital pair; processing takes zetaDenominator[0] as 1 and never reads it.

    Also prints the transfer function as a three-line fraction for diagnostics.
*/
template <typename SampleType>
class TFilterCoefficients
{
public:
    explicit TFilterCoefficients (int order);

    TFilterCoefficients (const TFilterCoefficients&) = delete;
    TFilterCoefficients& operator= (const TFilterCoefficients&) = delete;

    /** Sets all four coefficient arrays to 0. */
    virtual void resetCoefficients();

    /** The digital transfer function as text: "Digital Filter TF = " before the fraction rule. */
    virtual String toStringZeta() const;

    /** The analog transfer function as text: "Analog Filter TF = " before the fraction rule. */
    virtual String toStringLaplace() const;

    virtual ~TFilterCoefficients();

    /** The analog transfer function with " Gain = <gainText>" after the rule when gainText is not empty. */
    virtual String toStringLaplace (const String& gainText) const;

    /** Text of one coefficient: the single digit 0 when exactly 0, else fixed notation with six decimals. */
    static String numberText (SampleType value);

    int order;
    SampleType* laplaceDenominator;
    SampleType* laplaceNumerator;
    SampleType* zetaDenominator;
    SampleType* zetaNumerator;
};

extern template class TFilterCoefficients<double>;

} // namespace CorvaneLib
