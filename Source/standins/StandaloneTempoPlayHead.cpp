/*
 * Answers position queries with the current tempo alone; the other optional fields of PositionInfo
 * stay empty.
 */
#include "StandaloneTempoPlayHead.h"

StandaloneTempoPlayHead& StandaloneTempoPlayHead::getInstance()
{
    static StandaloneTempoPlayHead instance;
    return instance;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> StandaloneTempoPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (getBpm());
    return info;
}
