#pragma once

#include <cmath>
#include <framework/PentodeType.h>

namespace CorvaneLib
{

/** The mappings every amplifier model applies to its shared rows (switches, power-stage bias and tube
    type). Float-to-int conversions are range-tested first: a NaN or out-of-range value never reaches a
    cast (that would be undefined behaviour). */
struct ModelParameterMapping
{
    /** (int)(positions·v) truncated toward zero, lowered by one when it reaches positions; -1 when the
        product is not finite or falls outside [0, positions] (callers keep what they had, or take their
        own "any other position" outcome). */
    static int switchPosition (float v, int positions)
    {
        const float scaled = static_cast<float> (positions) * v;
        if (! (scaled > -1.0f && scaled < static_cast<float> (positions) + 1.0f))
            return -1;
        int n = static_cast<int> (scaled);
        if (n >= positions)
            n -= 1;
        return n >= 0 && n < positions ? n : -1;
    }

    /** "Channel"/"Mode": 0 below 0.5, 1 from 0.5 up; -1 for NaN or values far outside 0..1. */
    static int twoWaySwitch (float v) { return switchPosition (v, 2); }

    /** "Bias Main": 30 v - 60 V. */
    static double mainBias (float v) { return 30.0 * static_cast<double> (v) - 60.0; }

    /** "Bias Push"/"Bias Pull": 20 v - 10 V. */
    static double biasOffset (float v) { return 20.0 * static_cast<double> (v) - 10.0; }

    /** "Pentodes Type": writes EL34, 6L6GC or KT88 into type and returns true; a non-finite or
        out-of-range value leaves type unchanged and returns false. */
    static bool pentodeType (float v, PentodeType& type)
    {
        const int n = switchPosition (v, 3);
        if (n < 0)
            return false;
        type = static_cast<PentodeType> (n);
        return true;
    }
};

} // namespace CorvaneLib
