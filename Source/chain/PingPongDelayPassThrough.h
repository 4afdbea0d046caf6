#pragma once

#include "PassThroughModule.h"

/** Stand-in for the ping-pong delay: its eight parameters ("Status", "Delay Time", "Delay Tempo",
    "BPM Sync", "Feedback", "Dry Level", "Wet Level", "Tail Spillover") and its status rule ("Status" on:
    Active; off: TemporaryTail with "Tail Spillover" on, else Bypass with a memory reset); no echo. */
class PingPongDelayPassThrough : public PassThroughModule<double>
{
public:
    PingPongDelayPassThrough (const Corvane::String& name, int numParameters, double minimumDelayMillis,
                              double maximumDelayMillis, float sampleRate);

protected:
    void onParameterValueChange (int index, float value) override;
};
