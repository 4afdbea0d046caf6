#pragma once

namespace Corvane
{
namespace SpectrumFunctions
{

/** Gives a magnitude spectrum the minimum phase of its floored log magnitude.

    input and output hold n + 2 floats in the packed layout of OouraFFTProcessor (bins 0 .. n/2 as
    (re, im) pairs); input is a magnitude spectrum (non-negative real parts, zero imaginary parts).
    Magnitudes more than floorDecibels below the peak are raised to that floor before the phase is
    computed. Each output bin keeps its input magnitude with the minimum phase; bin 0 becomes (0, 0).
    An all-zero (or non-finite) input gives an all-zero output. output may be input. Allocates its work
    memory: set-up time only.
*/
void convertToMinimumPhase (float* output, const float* input, int n, float floorDecibels);

} // namespace SpectrumFunctions
} // namespace Corvane
