#include <framework/TFilterCoefficients.h>

#include <algorithm>
#include <cstdio>

namespace CorvaneLib
{

namespace
{

template <typename SampleType>
std::string terms (const SampleType* c, int order, bool digital)
{
    std::string line;
    for (int k = 0; k <= order; ++k)
    {
        if (k > 0)
            line += " + ";
        line += TFilterCoefficients<SampleType>::numberText (c[k]);
        if (k == 0)
            continue;
        if (digital)
            line += "*z^-" + std::to_string (k);
        else if (k == 1)
            line += "*s";
        else
            line += "*s^" + std::to_string (k);
    }
    return line;
}

std::string fraction (const std::string& prefix, const std::string& numerator, const std::string& denominator,
                      const std::string& gainText)
{
    const std::string pad (prefix.size(), ' ');
    std::string rule (std::max (numerator.size(), denominator.size()), '-');
    if (! gainText.empty())
        rule += " Gain = " + gainText;
    return "\n" + pad + numerator + "\n" + prefix + rule + "\n" + pad + denominator + "\n";
}

} // namespace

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
    delete[] laplaceDenominator;
    delete[] laplaceNumerator;
    delete[] zetaDenominator;
    delete[] zetaNumerator;
}

template <typename SampleType>
void TFilterCoefficients<SampleType>::resetCoefficients()
{
    for (int k = 0; k <= order; ++k)
        laplaceDenominator[k] = laplaceNumerator[k] = zetaDenominator[k] = zetaNumerator[k] = SampleType (0);
}

template <typename SampleType>
std::string TFilterCoefficients<SampleType>::numberText (SampleType value)
{
    if (value == SampleType (0))
        return "0";
    char text[512];
    std::snprintf (text, sizeof (text), "%f", double (value));
    return text;
}

template <typename SampleType>
std::string TFilterCoefficients<SampleType>::toStringZeta() const
{
    return fraction ("Digital Filter TF = ", terms (zetaNumerator, order, true), terms (zetaDenominator, order, true),
                     {});
}

template <typename SampleType>
std::string TFilterCoefficients<SampleType>::toStringLaplace() const
{
    return toStringLaplace (std::string());
}

template <typename SampleType>
std::string TFilterCoefficients<SampleType>::toStringLaplace (const std::string& gainText) const
{
    return fraction ("Analog Filter TF = ", terms (laplaceNumerator, order, false),
                     terms (laplaceDenominator, order, false), gainText);
}

template class TFilterCoefficients<double>;

} // namespace CorvaneLib
