#pragma once

#include <corvane_core/memory/Singleton.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace Corvane
{
namespace juce_ext
{

/** The stand-alone application's play head: there is no host transport, so it reports nothing but a
    tempo that the application sets itself. One instance per process, created on first use.

    The tempo is written on the message thread and read on the audio thread; it is atomic, so a reader
    never sees a partly written value. */
class StandaloneBasicAudioPlayHead : public juce::AudioPlayHead, public Singleton<StandaloneBasicAudioPlayHead>
{
public:
    ~StandaloneBasicAudioPlayHead() override = default;

    /** A position whose only field is the tempo; nothing plays, records or loops. */
    juce::Optional<PositionInfo> getPosition() const override;

    double getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    void setTempo (double bpm) noexcept { tempo.store (bpm, std::memory_order_relaxed); }

private:
    friend class Singleton<StandaloneBasicAudioPlayHead>;
    StandaloneBasicAudioPlayHead() = default;

    std::atomic<double> tempo { 120.0 };
};

} // namespace juce_ext
} // namespace Corvane
