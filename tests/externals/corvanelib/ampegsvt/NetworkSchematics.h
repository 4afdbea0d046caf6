#pragma once

#include <support/NodalSolver.h>

#include <cmath>
#include <complex>

// The bass amplifier's networks described element by element for the numeric nodal solver, and helpers
// that evaluate coefficient arrays. The source is "vs" (1 V), the output node "out".
namespace AmpegSVTTests
{

using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

/** Σ c_k x^k for ascending coefficients. */
inline Complex polynomial (const double* c, int order, Complex x)
{
    Complex sum = 0.0;
    for (int k = order; k >= 0; --k)
        sum = sum * x + c[k];
    return sum;
}

/** Analog H(jω) of ascending arrays. */
inline Complex analogResponse (const double* b, const double* a, int order, double omega)
{
    const Complex s (0.0, omega);
    return polynomial (b, order, s) / polynomial (a, order, s);
}

/** Digital H(e^{jωT}) of arrays ascending in z^-1. */
inline Complex digitalResponse (const double* b, const double* a, int order, double hz, double rate)
{
    const Complex zInverse = std::polar (1.0, -2.0 * pi * hz / rate);
    return polynomial (b, order, zInverse) / polynomial (a, order, zInverse);
}

inline double decibels (Complex h) { return 20.0 * std::log10 (std::abs (h)); }

/** Triode small-signal model between grid, plate and cathode: g_m, r_p and the grid-plate capacitance. */
inline void triode (Corvane::Testing::NodalSolver& net, const char* grid, const char* plate, const char* cathode)
{
    net.VCCS (plate, cathode, grid, cathode, 0.0016);
    net.R (plate, cathode, 62500.0);
    net.C (grid, plate, 2.4e-12);
}

/** The input network between the instrument and the first grid. */
inline Corvane::Testing::NodalSolver inputNetwork (int position, double sourceImpedance)
{
    Corvane::Testing::NodalSolver net;
    const double Rser = position == 1 ? 100e3 : 47e3;
    const double Cser = position == 1 ? 1e-9 : 1e-12;
    net.R ("vs", "src", sourceImpedance);
    net.R ("src", "out", Rser);
    net.C ("src", "out", Cser);
    net.R ("out", "0", position == 1 ? 47e3 : 5.6e6);
    if (position == 1)
        net.R ("out", "0", 5.6e6);
    triode (net, "out", "plate", "k");
    net.R ("k", "0", 3300.0);
    net.R ("plate", "0", 220e3);
    net.R ("plate", "0", 10e6);
    return net;
}

/** The interstage network: coupling capacitor, twin-T, gain pot with bright capacitor, gain triode. */
inline Corvane::Testing::NodalSolver interstageNetwork (double Rs, double Rb, double Rm, double CT, double Rhi,
                                                       double Rlo, double Cbr)
{
    Corvane::Testing::NodalSolver net;
    if (Rs > 0)
        net.R ("vs", "src", Rs);
    else
        net.R ("vs", "src", 1e-9); // an ideal source
    net.C ("src", "in", 100e-9);
    net.R ("in", "0", 100000.01);
    if (CT > 0)
    {
        net.C ("in", "ct", CT);
        net.C ("ct", "top", CT);
        net.R ("ct", "0", Rm);
    }
    // The all-zero row shorts the resistive T's output resistor: its node is the pot top then.
    const char* rt = Rb > 0 ? "rt" : "top";
    net.R ("in", rt, 150000.01);
    if (Rb > 0)
        net.R ("rt", "top", Rb);
    net.C (rt, "0", 2e-9);
    net.R ("top", "out", Rhi);
    net.R ("out", "0", Rlo);
    net.C ("top", "out", Cbr);
    triode (net, "out", "plate", "k");
    net.R ("k", "0", 1500.01);
    net.R ("plate", "0", 44000.01);
    return net;
}

/** The tone stack with pot fractions β (bass) and τ (treble). */
inline Corvane::Testing::NodalSolver tonestackNetwork (double beta, double tau, double Rs)
{
    Corvane::Testing::NodalSolver net;
    net.R ("vs", "src", Rs > 0 ? Rs : 1e-9);
    net.C ("src", "in", 100e-9);
    net.R ("in", "bassTop", 220e3);
    net.R ("bassTop", "bassWiper", (1.0 - beta) * 1e6);
    net.R ("bassWiper", "bassBottom", beta * 1e6);
    net.C ("bassTop", "bassWiper", 500e-12);
    net.C ("bassWiper", "bassBottom", 5e-9);
    net.R ("bassBottom", "0", 22e3);
    net.R ("bassWiper", "tone", 120e3);
    net.C ("in", "trebleTop", 94e-12);
    net.R ("trebleTop", "tone", (1.0 - tau) * 1e6);
    net.R ("tone", "trebleBottom", tau * 1e6);
    net.C ("trebleBottom", "0", 940e-12);
    net.C ("tone", "out", 10e-9);
    net.R ("out", "tap", 1e6);
    net.R ("k", "tap", 560.0);
    net.R ("tap", "0", 7500.0);
    net.R ("plate", "0", 1e6);
    net.R ("plate", "0", 220e3);
    triode (net, "out", "plate", "k");
    return net;
}

} // namespace AmpegSVTTests
