#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Stand-in for the stand-alone play head: reports a tempo (120 at start) and nothing else; the preset
    tempo sets it from the message thread while the audio thread reads it. One per process. */
class StandaloneTempoPlayHead : public juce::AudioPlayHead
{
public:
    static StandaloneTempoPlayHead& getInstance();

    void setBpm (double bpm) { tempo.store (bpm, std::memory_order_relaxed); }
    double getBpm() const { return tempo.load (std::memory_order_relaxed); }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    std::atomic<double> tempo { 120.0 };
};
