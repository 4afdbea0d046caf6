#pragma once

#include "PassThroughModule.h"

/** Stand-in for the long plate reverb: its thirteen parameters ("Status", "Dry Level", "Wet Level",
    "Pre Delay", "Early Reflections", "Bandwidth", "Decay", "Damping", "Density", "Time", "Modulation",
    "HPF Frequency", "LPF Frequency"), "Status" switching Active and Bypass; no reverberation. */
class LongPlateReverbPassThrough : public PassThroughModule<double>
{
public:
    LongPlateReverbPassThrough (const Corvane::String& name, float sampleRate);

protected:
    void onParameterValueChange (int index, float value) override;
};
