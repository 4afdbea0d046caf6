/*
 * Registers the tuner's four rows and derives one processing mode from the first two, with status
 * outranking mute.
 */
#include "GuitarTunerPassThrough.h"

namespace
{
// Start values are normalised: 0.6 on 200..600 gives 200 + 0.6 * 400 = 440.
const PassThroughModule<double>::Row tunerRows[] = {
    { "Status", 0.0f, 1.0f, 0.0f },
    { "Mute", 0.0f, 1.0f, 0.0f },
    { "Sensitivity", 200.0f, 800.0f, 0.5f },
    { "CalibrationFrequency", 200.0f, 600.0f, 0.6f },
};
}

GuitarTunerPassThrough::GuitarTunerPassThrough (const Corvane::String& name, float sampleRate)
    : PassThroughModule<double> (name, tunerRows, 4, 2, sampleRate)
{
    reloadProgram();
}

void GuitarTunerPassThrough::onParameterValueChange (int index, float)
{
    // Rows 2 and 3 have no say in the mode.
    if (index > 1)
        return;
    const bool on = getParameterValue (0) >= 0.5f;
    const bool mute = getParameterValue (1) >= 0.5f;
    setProcessingMode (! on ? ProcessingMode::Bypass : (mute ? ProcessingMode::Mute : ProcessingMode::Active));
}
