#pragma once

#include <cmath>

/** The last line of defence of the output: a channel whose samples do not sum to a finite value has
    every infinity and NaN set to 0; finite samples are never changed, also when only the sum overflowed.
    Returns whether the channel was found not finite (the caller then resets the chain's memory). */
struct NonFiniteGuard
{
    static bool silenceNonFinite (float* samples, int n)
    {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += samples[i];
        if (std::isfinite (sum))
            return false;
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
        return true;
    }
};
