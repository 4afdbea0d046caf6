#pragma once

// Shared helpers of the factoriser tests: a probe that opens the wrapper's internals, random
// stable analog filters, and polynomial expansion.

#include "TestCircuits.h"

#include <framework/FilterFactorizerWrapper.h>

#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace CorvaneLibTests
{

template <int N>
using Wrapper = CorvaneLib::FilterFactorizerWrapper<double, SettableCircuit<N>, N>;

/** The wrapper with its internals opened for inspection and for driving single steps. */
template <int N>
class Probe : public Wrapper<N>
{
public:
    using Base = Wrapper<N>;

    template <typename Owner>
    explicit Probe (Owner&& owner, typename Base::RootsAssociationPolicy a = Base::RootsAssociationPolicy::FF,
                    typename Base::RootsSortingPolicy s = Base::RootsSortingPolicy::Ascending,
                    typename Base::FilterMemoryResetPolicy m = Base::FilterMemoryResetPolicy::TransferMemory,
                    typename Base::CrossfadePolicy c = Base::CrossfadePolicy::Linear, double threshold = 1000.0)
        : Base (std::forward<Owner> (owner), a, s, m, c, threshold)
    {
    }

    using Base::activeCount;
    using Base::activeSections;
    using Base::association;
    using Base::denominator;
    using Base::inactiveCount;
    using Base::inactiveSections;
    using Base::numerator;
    using Base::previousAssociation;
    using Base::sortRoots;

    /** The standby cascade becomes the running one (as a switch does). */
    void switchCascades()
    {
        std::swap (activeSections, inactiveSections);
        std::swap (activeCount, inactiveCount);
    }

    void setWorkingPolynomials (const std::vector<double>& num, const std::vector<double>& den)
    {
        for (int k = 0; k <= N; ++k)
        {
            numerator[k] = k < int (num.size()) ? num[size_t (k)] : 0.0;
            denominator[k] = k < int (den.size()) ? den[size_t (k)] : 0.0;
        }
    }
};

/** prod (s - r) over the roots, ascending real coefficients (conjugates must come in pairs). */
inline std::vector<double> expand (const std::vector<std::complex<double>>& roots, double scale = 1.0)
{
    std::vector<std::complex<double>> p { scale };
    for (auto r : roots)
    {
        std::vector<std::complex<double>> next (p.size() + 1, 0.0);
        for (size_t k = 0; k < p.size(); ++k)
        {
            next[k] -= r * p[k];
            next[k + 1] += p[k];
        }
        p = next;
    }
    std::vector<double> out;
    for (auto c : p)
        out.push_back (c.real());
    return out;
}

/** Roots of a random stable network of the given degree: real roots and conjugate pairs with
    magnitudes spread log-uniformly over [lowHz, highHz] (in rad/s); left half-plane when stable. */
inline std::vector<std::complex<double>> randomRoots (std::mt19937& rng, int degree, double lowHz, double highHz,
                                                      bool stable)
{
    std::uniform_real_distribution<double> logW (std::log (2 * M_PI * lowHz), std::log (2 * M_PI * highHz));
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<std::complex<double>> roots;
    while (int (roots.size()) < degree)
    {
        const double w = std::exp (logW (rng));
        const double sign = stable || unit (rng) < 0.7 ? -1.0 : 1.0;
        if (int (roots.size()) + 2 <= degree && unit (rng) < 0.5)
        {
            const double angle = 0.15 + 1.2 * unit (rng); // damping ratio from about 0.99 down to 0.35
            roots.emplace_back (sign * w * std::cos (angle), w * std::sin (angle));
            roots.emplace_back (sign * w * std::cos (angle), -w * std::sin (angle));
        }
        else
        {
            roots.emplace_back (sign * w, 0.0);
        }
    }
    return roots;
}

/** The direct (transposed direct form II) realisation of an analog set's bilinear image, computed and
    run in binary128. In double precision a direct form of order 5 to 7 loses up to several digits
    to coefficient rounding (at 176.4 kHz it may even diverge), so the reference keeps its own
    rounding far below what the tests resolve. K = 2 fs is formed in single precision, as in the
    filters' transform. */
class QuadDirectForm
{
public:
    using Quad = __float128;

    QuadDirectForm (const std::vector<double>& den, const std::vector<double>& num, float rate)
    {
        const int N = int (std::max (den.size(), num.size())) - 1;
        int n = 0;
        for (int k = N; k > 0; --k)
            if (coefficient (den, k) != 0.0 || coefficient (num, k) != 0.0)
            {
                n = k;
                break;
            }
        const float twiceRate = rate + rate;
        const Quad K = Quad (twiceRate);
        a.assign (size_t (n + 1), Quad (0));
        b.assign (size_t (n + 1), Quad (0));
        for (int k = 0; k <= n; ++k)
        {
            // K^k (1 - z^-1)^k (1 + z^-1)^(n - k)
            std::vector<Quad> p { Quad (1) };
            for (int i = 0; i < n; ++i)
            {
                std::vector<Quad> q (p.size() + 1, Quad (0));
                const bool minus = i < k;
                for (size_t j = 0; j < p.size(); ++j)
                {
                    q[j] += (minus ? K : Quad (1)) * p[j];
                    q[j + 1] += (minus ? -K : Quad (1)) * p[j];
                }
                p = q;
            }
            for (int j = 0; j <= n; ++j)
            {
                a[size_t (j)] += Quad (coefficient (den, k)) * p[size_t (j)];
                b[size_t (j)] += Quad (coefficient (num, k)) * p[size_t (j)];
            }
        }
        const Quad a0 = a[0];
        for (int j = 0; j <= n; ++j)
            a[size_t (j)] /= a0, b[size_t (j)] /= a0;
        state.assign (size_t (std::max (n, 1)), Quad (0));
        order = n;
    }

    double process (double xIn)
    {
        const Quad x = xIn;
        const Quad y = b[0] * x + (order > 0 ? state[0] : Quad (0));
        for (int i = 1; i < order; ++i)
            state[size_t (i - 1)] = b[size_t (i)] * x + state[size_t (i)] - a[size_t (i)] * y;
        if (order > 0)
            state[size_t (order - 1)] = b[size_t (order)] * x - a[size_t (order)] * y;
        return double (y);
    }

private:
    static double coefficient (const std::vector<double>& c, int k) { return k < int (c.size()) ? c[size_t (k)] : 0.0; }

    std::vector<Quad> a, b, state;
    int order = 0;
};

template <int N>
std::unique_ptr<SettableCircuit<N>> makeCircuit (float rate, std::vector<double> den, std::vector<double> num)
{
    den.resize (N + 1, 0.0);
    num.resize (N + 1, 0.0);
    return std::make_unique<SettableCircuit<N>> (rate, den.data(), num.data());
}

} // namespace CorvaneLibTests
