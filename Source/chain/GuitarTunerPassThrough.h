#pragma once

#include "PassThroughModule.h"

/** Stand-in for the guitar tuner: its four parameters ("Status", "Mute", "Sensitivity" 200..800 Hz,
    "CalibrationFrequency" 200..600 Hz) and its processing modes (Active, Mute while "Mute" is on,
    Bypass while "Status" is off); no pitch detection. */
class GuitarTunerPassThrough : public PassThroughModule<double>
{
public:
    GuitarTunerPassThrough (const Corvane::String& name, float sampleRate);

protected:
    void onParameterValueChange (int index, float value) override;
};
