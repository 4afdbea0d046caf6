#pragma once

// Small circuit filters for the framework's tests: their analog coefficients are written straight
// from knob positions, so the tests control them exactly.

#include <framework/ParametricIIRFilter.h>

#include <atomic>

namespace CorvaneLibTests
{

/** A second-order band-limited network with two knobs: knob 0 moves the corner, knob 1 the level.
    A(s) = 1 + s tau (1 + Q) + (s tau)^2 with tau from knob 0; B(s) = level (1 + s tau / 3). */
class TwoKnobNetwork : public CorvaneLib::ParametricIIRFilter<double, 2, 2>
{
public:
    explicit TwoKnobNetwork (float rate) : ParametricIIRFilter (rate) { onParameterValueChange(); }

    void onParameterValueChange() override
    {
        recomputations.fetch_add (1, std::memory_order_relaxed);
        const double tau = 1.0 / (2.0 * 3.141592653589793 * (100.0 + 5000.0 * double (parameters[0])));
        const double level = 0.1 + double (parameters[1]);
        laplaceDenominator[0] = 1.0;
        laplaceDenominator[1] = 1.7 * tau;
        laplaceDenominator[2] = tau * tau;
        laplaceNumerator[0] = level;
        laplaceNumerator[1] = level * tau / 3.0;
        laplaceNumerator[2] = 0.0;
        updateDigitalCoefficients();
    }

    std::atomic<int> recomputations { 0 };
};

/** A circuit of order N whose analog coefficients are set directly (setAnalog), as one whose knobs
    select among prepared coefficient sets: knob k picks set round (value) of the sets given. */
template <int N>
class SettableCircuit : public CorvaneLib::ParametricIIRFilter<double, N, 1>
{
public:
    explicit SettableCircuit (float rate, const double* denominator, const double* numerator)
        : CorvaneLib::ParametricIIRFilter<double, N, 1> (rate)
    {
        setAnalog (denominator, numerator);
    }

    void setAnalog (const double* denominator, const double* numerator)
    {
        for (int k = 0; k <= N; ++k)
        {
            this->laplaceDenominator[k] = denominator[k];
            this->laplaceNumerator[k] = numerator[k];
        }
        this->updateDigitalCoefficients();
    }

    /** Knob 0 interpolates linearly between two coefficient sets (0 = first, 1 = second). */
    void setSets (const double* d0, const double* n0, const double* d1, const double* n1)
    {
        for (int k = 0; k <= N; ++k)
            first[0][k] = d0[k], first[1][k] = n0[k], second[0][k] = d1[k], second[1][k] = n1[k];
        haveSets = true;
    }

    void onParameterValueChange() override
    {
        if (! haveSets)
            return;
        const double t = double (this->parameters[0]);
        for (int k = 0; k <= N; ++k)
        {
            this->laplaceDenominator[k] = (1 - t) * first[0][k] + t * second[0][k];
            this->laplaceNumerator[k] = (1 - t) * first[1][k] + t * second[1][k];
        }
        this->updateDigitalCoefficients();
    }

private:
    double first[2][N + 1] = {};
    double second[2][N + 1] = {};
    bool haveSets = false;
};

} // namespace CorvaneLibTests
