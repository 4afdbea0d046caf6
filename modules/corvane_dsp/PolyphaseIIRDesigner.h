#pragma once

#include <corvane_dsp/PolyphaseIIRPrototype.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvane
{

/** Closed-form design of half-band polyphase IIR filters (elliptic half-band filters split into two
    branches of first-order allpass sections in z^-2). */
class PolyphaseIIRDesigner
{
public:
    /** k and q of a transition bandwidth (fraction of the higher rate). */
    template <typename T>
    static void computeTransitionParameters (T transition, T& k, T& q)
    {
        constexpr T pi = T (3.14159265358979323846);
        const T t = std::tan ((T (1) - T (2) * transition) * pi / T (4));
        k = t * t;
        const T r = std::pow (T (1) - k * k, T (0.25));
        const T e = T (0.5) * (T (1) - r) / (T (1) + r);
        const T e4 = integerPower (e, 4);
        q = e * (T (1) + e4 * (T (2) + e4 * (T (15) + T (150) * e4)));
    }

    /** Sections per branch for a stop-band attenuation in dB (at least 1). */
    template <typename T>
    static int computeSectionCount (T attenuation, T q)
    {
        if (!(attenuation > T (0)) || !(q > T (0)) || !(q < T (1)))
            return 1;
        const T p = std::pow (T (10), -attenuation / T (10));
        const T a = p / (T (1) - p);
        const int t = static_cast<int> (std::log (a * a / T (16)) / std::log (q));
        int m = (t == 0 || t == 1) ? 1 : t / 2;
        if (m % 2 != 0)
            ++m;
        int n = m / 2;
        if (n % 2 != 0)
            ++n;
        return std::clamp (n, 1, 64);
    }

    /** One allpass coefficient of the half-band filter of odd order N, for index c = c0 + 1. */
    template <typename T>
    static T computeCoefficient (int c0, T k, T q, int order)
    {
        constexpr T pi = T (3.14159265358979323846);
        const int c = c0 + 1;

        T numerator = T (0);
        for (int i = 0;; ++i)
        {
            const T term = (i % 2 == 0 ? T (1) : T (-1)) * integerPower (q, i * (i + 1)) *
                           std::sin (T (2 * i + 1) * T (c) * pi / T (order));
            numerator += term;
            if (std::fabs (term) <= T (1e-100) || i > 1000)
                break;
        }
        T denominator = T (0);
        for (int i = 1;; ++i)
        {
            const T term =
                (i % 2 == 0 ? T (1) : T (-1)) * integerPower (q, i * i) * std::cos (T (2 * i) * T (c) * pi / T (order));
            denominator += term;
            if (std::fabs (term) <= T (1e-100) || i > 1000)
                break;
        }
        const T ratio = std::pow (q, T (0.25)) * numerator / (denominator + T (0.5));
        const T w = ratio * ratio;
        const T x = std::sqrt ((T (1) - w * k) * (T (1) - w / k)) / (T (1) + w);
        return (T (1) - x) / (T (1) + x);
    }

    /** The two branches of a stage: branch 0 takes indices c = 1, 3, 5 ..., branch 1 c = 2, 4, 6 ... */
    template <typename T>
    static void design (const PolyphaseIIRPrototype<T>& prototype, std::vector<T>& branch0, std::vector<T>& branch1)
    {
        T k, q;
        computeTransitionParameters (prototype.transitionBandwidth, k, q);
        const int n = prototype.coefficientCount > 0 ? prototype.coefficientCount
                                                     : computeSectionCount (prototype.attenuation, q);
        const int order = 4 * n + 1;
        branch0.resize (static_cast<size_t> (n));
        branch1.resize (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            branch0[static_cast<size_t> (i)] = computeCoefficient (2 * i, k, q, order);     // c = 2i + 1
            branch1[static_cast<size_t> (i)] = computeCoefficient (2 * i + 1, k, q, order); // c = 2i + 2
        }
    }

    /** x^n for n >= 0 by repeated squaring. */
    template <typename T>
    static T integerPower (T x, int n)
    {
        T result = T (1);
        while (n > 0)
        {
            if (n & 1)
                result *= x;
            x *= x;
            n >>= 1;
        }
        return result;
    }
};

} // namespace Corvane
