#pragma once

#include <cstdint>

namespace Corvane
{

/**
    The shape of the curve between a parameter's normalised position and its value range.

    Stored and compared by number: any value outside 1 to 7 behaves as linear (and 7 is linear in reverse).
*/
enum class ScaleType : std::int32_t
{
    linear = 0,
    skewSlowStart = 1, // g(x): slow start
    skewFastStart = 2, // h(x): fast start, the inverse of type 1
    skewFlatEnds = 3,  // flat ends, steep middle
    skewSteepEnds = 4, // steep ends, flat middle
    knee = 5,          // two segments through (k, p2)
    kneeMirrored = 6,  // two segments through (p2, k)
    stepped = 7        // centres of round(p1) steps
};

} // namespace Corvane
