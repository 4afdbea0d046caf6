/*
 * Owns the four coefficient arrays of a filter section and prints its transfer function as a
 * fraction. For printing, terms turns each polynomial into a line and fraction stacks the two
 * lines around a rule, with the analog form optionally carrying a gain text. The arrays start at 0
 * and are filled from outside through the public pointers.
 */
#include <framework/TFilterCoefficients.h>

#include <algorithm>

namespace CorvaneLib
{

namespace
{

// Coefficients 1, 0.5 and 0.25 give "1.000000 + 0.500000*z^-1 + 0.250000*z^-2" when digital, and
// the same numbers with *s and *s^2 when analog.
template <typename SampleType>
String terms (const SampleType* c, int order, bool digital)
{
    String line ("");
    for (int k = 0; k <= order; ++k)
    {
        if (k > 0)
            line = line + " + ";
        line = line + TFilterCoefficients<SampleType>::numberText (c[k]);
        if (k == 0)
            continue;
        if (digital)
            line = line + "*z^-" + String::valueOf (k, "%d");
        else if (k == 1)
            line = line + "*s";
        else
            line = line + "*s^" + String::valueOf (k, "%d");
    }
    return line;
}

String repeated (char c, long long count)
{
    // Clamping comes before the cast, because a negative count would turn into a huge unsigned
    // size.
    return String (std::string (size_t (std::max (count, 0LL)), c));
}

String fraction (const char* prefixText, const String& numerator, const String& denominator, const String& gainText)
{
    const String prefix (prefixText);
    const String pad = repeated (' ', prefix.length());
    // The rule spans the longer polynomial: lines of 21 and 8 characters get 21 dashes. The
    // padding matches the prefix, so both polynomials start above and below the first dash.
    String rule = repeated ('-', std::max (numerator.length(), denominator.length()));
    if (gainText.length() > 0)
        rule = rule + " Gain = " + gainText;
    return String ("\n") + pad + numerator + "\n" + prefix + rule + "\n" + pad + denominator + "\n";
}

} // namespace

// A polynomial of order 2 needs three coefficients, hence order + 1 entries in each array.
template <typename SampleType>
TFilterCoefficients<SampleType>::TFilterCoefficients (int order_)
    : order (order_)
    , laplaceDenominator (new SampleType[size_t (order_ + 1)]())
    , laplaceNumerator (new SampleType[size_t (order_ + 1)]())
    , zetaDenominator (new SampleType[size_t (order_ + 1)]())
    , zetaNumerator (new SampleType[size_t (order_ + 1)]())
{
}

template <typename SampleType>
TFilterCoefficients<SampleType>::~TFilterCoefficients()
{
    // Copying is deleted in the header, so two objects cannot end up freeing the same arrays
    // through a copy.
    delete[] laplaceDenominator;
    delete[] laplaceNumerator;
    delete[] zetaDenominator;
    delete[] zetaNumerator;
}

// This also sets zetaDenominator[0] to 0, which the sections' getGainAtFrequency divides by, so
// new digital coefficients are needed before calling it.
template <typename SampleType>
void TFilterCoefficients<SampleType>::resetCoefficients()
{
    for (int k = 0; k <= order; ++k)
        laplaceDenominator[k] = laplaceNumerator[k] = zetaDenominator[k] = zetaNumerator[k] = SampleType (0);
}

template <typename SampleType>
String TFilterCoefficients<SampleType>::numberText (SampleType value)
{
    // The single digit 0 for an exact zero, otherwise fixed notation with six decimals.
    return String::valueOf (double (value), "%f");
}

template <typename SampleType>
String TFilterCoefficients<SampleType>::toStringZeta() const
{
    return fraction ("Digital Filter TF = ", terms (zetaNumerator, order, true), terms (zetaDenominator, order, true),
                     String (""));
}

template <typename SampleType>
String TFilterCoefficients<SampleType>::toStringLaplace() const
{
    // TBaseFilter overrides this overload to pass its gain estimate, while the formatting stays in
    // the overload below.
    return toStringLaplace (String (""));
}

template <typename SampleType>
String TFilterCoefficients<SampleType>::toStringLaplace (const String& gainText) const
{
    return fraction ("Analog Filter TF = ", terms (laplaceNumerator, order, false),
                     terms (laplaceDenominator, order, false), gainText);
}

template class TFilterCoefficients<double>;

} // namespace CorvaneLib
