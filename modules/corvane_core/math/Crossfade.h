#pragma once

#include <corvane_core/math/Curves.h>
#include <corvane_core/math/ScaleType.h>

namespace Corvane
{
namespace Arrays
{

/**
    Crossfades target towards source along a scale curve, in place: for each sample the weight
    f = applyCurve (min (1, position)) with skew 9, knee (0.5, 0.1) or 9 steps, then
    target = f * source + (1 - f) * target, and the position advances by step.

    Runs on the audio thread: no allocation. A count of 0 or less does nothing. The position is not clamped
    from below.
*/
template <typename T>
inline void crossfade (T* target, const T* source, int count, T step, ScaleType type, T position)
{
    // The knee value is the single-precision 0.1 in every instance.
    const T kneeValue = static_cast<T> (0.1f);
    for (int i = 0; i < count; ++i)
    {
        const T x = position < T (1) ? position : T (1);
        const T f = Math::Curves::applyCurve (x, type, T (9), kneeValue);
        target[i] = f * source[i] + (T (1) - f) * target[i];
        position += step;
    }
}

} // namespace Arrays
} // namespace Corvane
