#pragma once

#include <corvane_dsp/ComplexNumber.h>

#include <cmath>

namespace Corvane
{

/** Frequency responses of digital filters given by their coefficients. */
class IIRFilterAnalyzer
{
public:
    /** B(z) / A(z) at z = e^(j 2 pi frequency / sampleRate), B(z) = sum of b[i] z^-i for i = 0 .. order and
        A(z) = 1 + sum of a[i] z^-i for i = 1 .. order (a[0] is taken as 1 and not read). */
    template <typename T>
    static ComplexNumber<T> getDiscreteTimeFrequencyResponse (const T* a, const T* b, int order, T frequency,
                                                              T sampleRate)
    {
        constexpr T pi = T (3.14159265358979323846);
        const T w = T (2) * pi * frequency / sampleRate;
        ComplexNumber<T> numerator (b[0]), denominator (T (1));
        for (int i = 1; i <= order; ++i)
        {
            const ComplexNumber<T> zi (std::cos (w * T (i)), -std::sin (w * T (i)));
            numerator += ComplexNumber<T> (b[i]) * zi;
            denominator += ComplexNumber<T> (a[i]) * zi;
        }
        return numerator / denominator;
    }
};

} // namespace Corvane
