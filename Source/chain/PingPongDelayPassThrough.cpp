/*
 * Registers eight delay rows, swaps in the caller's delay time limits, and picks the processing
 * mode from "Status" and "Tail Spillover" together.
 */
#include "PingPongDelayPassThrough.h"

namespace
{
const PassThroughModule<double>::Row delayRows[] = {
    { "Status", 0.0f, 1.0f, 0.0f },       { "Delay Time", 0.01f, 1000.0f, 0.5f }, { "Delay Tempo", 0.0f, 1.0f, 0.5f },
    { "BPM Sync", 0.0f, 1.0f, 0.0f },     { "Feedback", 0.0f, 1.0f, 0.5f },       { "Dry Level", 0.0f, 1.0f, 1.0f },
    { "Wet Level", 0.0f, 1.0f, 0.5f },    { "Tail Spillover", 0.0f, 1.0f, 1.0f },
};
}

// The unnamed int is ignored; the table fixes the row count at 8.
PingPongDelayPassThrough::PingPongDelayPassThrough (const Corvane::String& name, int, double minimumDelayMillis,
                                                    double maximumDelayMillis, float sampleRate)
    : PassThroughModule<double> (name, delayRows, 8, 2, sampleRate)
{
    setParameterRange (1, Corvane::Range<float> { static_cast<float> (minimumDelayMillis),
                                                  static_cast<float> (maximumDelayMillis), Corvane::ScaleType::linear,
                                                  0.0f, 0.0f, true, true });
    reloadProgram();
}

void PingPongDelayPassThrough::onParameterValueChange (int index, float)
{
    // Either row re-evaluates both, so turning spillover off while status is already off moves
    // from TemporaryTail to Bypass.
    if (index != 0 && index != 7)
        return;
    if (getParameterValue (0) >= 0.5f)
        setProcessingMode (ProcessingMode::Active);
    else if (getParameterValue (7) >= 0.5f)
        setProcessingMode (ProcessingMode::TemporaryTail);
    else
    {
        setProcessingMode (ProcessingMode::Bypass);
        // Without spillover nothing may ring on, so the memory is cleared; the tail branch leaves
        // it alone.
        resetMemory();
    }
}
