#pragma once

#include "PassThroughModule.h"

/** Stand-in for the noise gate: "Status", "Threshold", "Attack", "Decay"; no gating. */
class NoiseGatePassThrough : public PassThroughModule<double>
{
public:
    NoiseGatePassThrough (const Corvane::String& name, float sampleRate);
};
