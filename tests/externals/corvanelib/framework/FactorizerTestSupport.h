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

template <int N>
std::unique_ptr<SettableCircuit<N>> makeCircuit (float rate, std::vector<double> den, std::vector<double> num)
{
    den.resize (N + 1, 0.0);
    num.resize (N + 1, 0.0);
    return std::make_unique<SettableCircuit<N>> (rate, den.data(), num.data());
}

} // namespace CorvaneLibTests
