#pragma once

#include <corvane_core/math/ScaleType.h>

#include <cmath>

namespace Corvane
{
namespace Math
{
/**
    The scale curves: shape a normalised position (applyCurve) and undo the shaping (applyReverseCurve).

    p1 is the skew factor of types 1 to 4, the knee position of types 5 and 6 (0.5 when it is 1 or more) and the
    step count of type 7; p2 is the knee value of types 5 and 6. Nothing is clamped: inputs outside 0 to 1 continue
    the formulas. These run per sample: no allocation, no table.
*/
namespace Curves
{
namespace Detail
{
template <typename T>
struct Same
{
    using type = T;
};

// g(t) = t / (p1 - (p1 - 1) t): slow start. Its inverse h(t) = p1 t / ((p1 - 1) t + 1): fast start.
template <typename T>
inline T skewSlow (T t, T p1)
{
    return t / (p1 - (p1 - T (1)) * t);
}

template <typename T>
inline T skewFast (T t, T p1)
{
    return p1 * t / ((p1 - T (1)) * t + T (1));
}

// Knee from (0, 0) through (k, v) to (1, 1); the lower segment holds the knee itself.
template <typename T>
inline T kneeThrough (T x, T k, T v)
{
    if (x <= k)
        return x / k * v;
    return (x - k) * (v - T (1)) / (k - T (1)) + v;
}

// The mirror image: through (v, k), written as the inverse of kneeThrough (k, v).
template <typename T>
inline T kneeMirror (T x, T k, T v)
{
    if (x <= v)
        return k * x / v;
    return ((k - T (1)) * x + v - k) / (v - T (1));
}

template <typename T>
inline bool kneeIsDegenerate (T k, T v)
{
    return v == T (0) || v == T (1) || k == T (0) || k == T (1);
}

template <typename T>
inline T kneePosition (T p1)
{
    return p1 >= T (1) ? T (0.5) : p1;
}
} // namespace Detail

/** Returns the shaped position of x. */
template <typename T>
inline T applyCurve (T x, ScaleType type, typename Detail::Same<T>::type p1, typename Detail::Same<T>::type p2)
{
    using namespace Detail;
    const T half = T (0.5);
    switch (type)
    {
        case ScaleType::skewSlowStart:
            return skewSlow (x, p1);
        case ScaleType::skewFastStart:
            return skewFast (x, p1);
        case ScaleType::skewFlatEnds:
            return x < half ? skewSlow (T (2) * x, p1) / T (2) : (skewFast (T (2) * x - T (1), p1) + T (1)) / T (2);
        case ScaleType::skewSteepEnds:
            return x < half ? skewFast (T (2) * x, p1) / T (2) : (skewSlow (T (2) * x - T (1), p1) + T (1)) / T (2);
        case ScaleType::knee:
        {
            const T k = kneePosition (p1);
            return kneeIsDegenerate (k, p2) ? x : kneeThrough (x, k, p2);
        }
        case ScaleType::kneeMirrored:
        {
            const T k = kneePosition (p1);
            return kneeIsDegenerate (k, p2) ? x : kneeMirror (x, k, p2);
        }
        case ScaleType::stepped:
        {
            // n: p1 to the nearest integer, ties to even. The step centre is worked out in single precision.
            const float n = std::nearbyint (static_cast<float> (p1));
            float j = std::trunc (static_cast<float> (x * static_cast<T> (n)));
            if (j >= n)
                j -= 1.0f;
            return static_cast<T> ((j + 0.5f) / n);
        }
        case ScaleType::linear:
        default:
            return x;
    }
}

/** Returns the position whose shape is y (types 1 to 6; every other type returns y). */
template <typename T>
inline T applyReverseCurve (T y, ScaleType type, typename Detail::Same<T>::type p1, typename Detail::Same<T>::type p2)
{
    using namespace Detail;
    const T half = T (0.5);
    switch (type)
    {
        case ScaleType::skewSlowStart:
            return skewFast (y, p1);
        case ScaleType::skewFastStart:
            return skewSlow (y, p1);
        case ScaleType::skewFlatEnds:
            return y < half ? skewFast (T (2) * y, p1) / T (2) : (skewSlow (T (2) * y - T (1), p1) + T (1)) / T (2);
        case ScaleType::skewSteepEnds:
            return y < half ? skewSlow (T (2) * y, p1) / T (2) : (skewFast (T (2) * y - T (1), p1) + T (1)) / T (2);
        case ScaleType::knee:
        {
            const T k = kneePosition (p1);
            return kneeIsDegenerate (k, p2) ? y : kneeMirror (y, k, p2);
        }
        case ScaleType::kneeMirrored:
        {
            const T k = kneePosition (p1);
            return kneeIsDegenerate (k, p2) ? y : kneeThrough (y, k, p2);
        }
        case ScaleType::stepped:
        case ScaleType::linear:
        default:
            return y;
    }
}

/** The same function as applyReverseCurve, named for turning a stored curve value back into a linear one. */
template <typename T>
inline T linearizeFromCurve (T y, ScaleType type, typename Detail::Same<T>::type p1, typename Detail::Same<T>::type p2)
{
    return applyReverseCurve (y, type, p1, p2);
}

} // namespace Curves
} // namespace Math
} // namespace Corvane
