/*
 * Registers thirteen reverb rows and lets row 0 alone choose between active and bypass.
 */
#include "LongPlateReverbPassThrough.h"

namespace
{
// A row's position is its parameter index, so "Status" must stay first for the test on index 0.
// The filters start wide open: normalised 0 puts the high-pass at 20, normalised 1 the low-pass at
// 20000.
const PassThroughModule<double>::Row reverbRows[] = {
    { "Status", 0.0f, 1.0f, 0.0f },         { "Dry Level", 0.0f, 1.0f, 1.0f },
    { "Wet Level", 0.0f, 1.0f, 0.5f },      { "Pre Delay", 0.0f, 100.0f, 0.0f },
    { "Early Reflections", 0.0f, 1.0f, 0.5f }, { "Bandwidth", 0.0f, 1.0f, 0.5f },
    { "Decay", 0.0f, 1.0f, 0.5f },          { "Damping", 0.0f, 1.0f, 0.5f },
    { "Density", 0.0f, 1.0f, 0.5f },        { "Time", 0.0f, 1.0f, 0.5f },
    { "Modulation", 0.0f, 1.0f, 0.5f },     { "HPF Frequency", 20.0f, 1000.0f, 0.0f },
    { "LPF Frequency", 1000.0f, 20000.0f, 1.0f },
};
}

LongPlateReverbPassThrough::LongPlateReverbPassThrough (const Corvane::String& name, float sampleRate)
    : PassThroughModule<double> (name, reverbRows, 13, 2, sampleRate)
{
    reloadProgram();
}

void LongPlateReverbPassThrough::onParameterValueChange (int index, float value)
{
    if (index == 0)
        setProcessingMode (value >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass);
}
