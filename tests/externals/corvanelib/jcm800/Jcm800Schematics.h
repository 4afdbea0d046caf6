#pragma once

#include <support/NodalSolver.h>

#include <algorithm>

namespace Jcm800Schematics
{

using Corvane::Testing::NodalSolver;

constexpr double twoPi = 6.283185307179586;

inline float clampWiper (float x) { return std::max (0.005f, std::min (0.995f, x)); }
inline float audioWiper (float p) { return clampWiper (p / (5.5f - 4.5f * p)); }

/** Gain pot network from "src" to the wiper "w", loaded by the second triode as a linear small-signal
    device (gm = 1.6 mS, rp = 62.5 kΩ, 2.4 pF grid-plate, 100 kΩ ∥ 940 kΩ plate load, 10 kΩ cathode). */
inline void addGainNetwork (NodalSolver& n, const char* source, double x, double Rs)
{
    n.R (source, "in", Rs);
    n.C ("in", "c", 22e-9);
    n.R ("c", "top", 470e3);
    n.C ("c", "top", 470e-12);
    n.R ("top", "w", (1.0 - x) * 1e6);
    n.C ("top", "w", 1e-9);
    n.R ("w", "0", x * 1e6);
    n.C ("w", "p2", 2.4e-12);
    n.R ("p2", "k2", 62500.0);
    n.VCCS ("p2", "k2", "w", "k2", 0.0016);
    n.R ("p2", "0", 100e3);
    n.R ("p2", "0", 940e3);
    n.R ("k2", "0", 10e3);
}

inline NodalSolver gainNetwork (double x, double Rs)
{
    NodalSolver n;
    addGainNetwork (n, "src", x, Rs);
    return n;
}

} // namespace Jcm800Schematics
