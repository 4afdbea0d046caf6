#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The nearest step of 0..1 to x (interval 1 / steps), limited to 0..1; NaN gives 0. */
template <typename T>
T quantiseToMeterStep (T x, T interval)
{
    if (!(interval > T (0)) || std::isnan (x))
        return T (0);
    return juce::jlimit (T (0), T (1), std::floor (x / interval + T (0.5)) * interval);
}
