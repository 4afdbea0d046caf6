#pragma once

#include <corvane_dsp/IIRFilterAnalyzer.h>
#include <corvane_dsp/Polynomial.h>

#include <cmath>
#include <vector>

namespace Corvane
{

/** What the 2x half-band up- and downsamplers share: the filter as one rational function and its
    latency (the phase delay near DC, in samples of the higher rate). */
template <typename T>
class BasePolyphaseIIR2XResampler
{
public:
    /** Latency in samples of the higher rate. */
    float getLatency() const { return latency; }

    /** H(z) = A0(z^2) + z^-1 A1(z^2) multiplied out: 4n + 2 denominator coefficients (a[0] = 1) into a and
        4n + 2 numerator coefficients into b. */
    static void getExpandedFilterCoefficients (int n, const T* branch0, const T* branch1, T* a, T* b)
    {
        Polynomial<T> N0 = Polynomial<T>::unity(), D0 = Polynomial<T>::unity();
        Polynomial<T> N1{T (0), T (1)}, D1 = Polynomial<T>::unity();
        for (int i = 0; i < n; ++i)
        {
            N0 *= Polynomial<T>{branch0[i], T (0), T (1)};
            D0 *= Polynomial<T>{T (1), T (0), branch0[i]};
            N1 *= Polynomial<T>{branch1[i], T (0), T (1)};
            D1 *= Polynomial<T>{T (1), T (0), branch1[i]};
        }
        D1 *= Polynomial<T>{T (1), T (0)}; // raises the formal degree to 2n + 1

        Polynomial<T> left = N0, right = N1, denominator = D0;
        left *= D1;
        right *= D0;
        denominator *= D1;
        const Polynomial<T> numerator = left + right;

        const int count = 4 * n + 2;
        const T lead = denominator[0];
        for (int i = 0; i < count; ++i)
        {
            a[i] = i <= denominator.getDegree() ? denominator[i] / lead : T (0);
            b[i] = i <= numerator.getDegree() ? numerator[i] / lead : T (0);
        }
    }

protected:
    void computeLatency (int n, const T* branch0, const T* branch1)
    {
        std::vector<T> a (static_cast<size_t> (4 * n + 2), T (0)), b (static_cast<size_t> (4 * n + 2), T (0));
        getExpandedFilterCoefficients (n, branch0, branch1, a.data(), b.data());
        const T f = T (0.0001);
        const auto h = IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse<T> (a.data(), b.data(), 4 * n + 1, f, T (1));
        constexpr T pi = T (3.14159265358979323846);
        latency = static_cast<float> (-std::atan2 (h.imag, h.real) / (T (2) * pi * f));
    }

    float latency = 0.0f;
};

} // namespace Corvane
