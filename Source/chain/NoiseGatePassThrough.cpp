/*
 * Registers four gate rows on one channel and adds no reaction to their changes.
 */
#include "NoiseGatePassThrough.h"

namespace
{
const PassThroughModule<double>::Row gateRows[] = {
    { "Status", 0.0f, 1.0f, 0.0f },
    { "Threshold", 0.0f, 1.0f, 0.5f },
    { "Attack", 0.0f, 1.0f, 0.5f },
    { "Decay", 0.0f, 1.0f, 0.5f },
};
}

// The 4 must match gateRows, which the base reads by index.
NoiseGatePassThrough::NoiseGatePassThrough (const Corvane::String& name, float sampleRate)
    : PassThroughModule<double> (name, gateRows, 4, 1, sampleRate)
{
    reloadProgram();
}
