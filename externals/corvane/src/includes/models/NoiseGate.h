#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_dsp/Gate.h>
#include <corvane_dsp/SmoothGlide.h>

#include <atomic>

namespace Corvane
{

/** The noise gate of the chain: one input, one output, double precision.

    Parameters: 0 "Status" (active at 0.5, bypass below), 1 "Threshold" (-90 .. 0 dB), 2 "Attack"
    (0.01 .. 50 ms), 3 "Decay" (1 .. 200 ms).

    Threads: parameter changes may arrive on the message thread while the audio thread processes. They are
    published as atomic values and the gate takes them over at the start of the next block, so the audio
    thread never sees a threshold or a time constant half written.

    Switching the gate on or off never steps the signal: the gated signal is cross-faded with the dry one
    over switchMillis, and a gate switched on starts open (the dry signal it takes over from is a gate
    held open), closing with its release time only when the signal stays below the threshold.
*/
class NoiseGate : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum ParameterIndex
    {
        statusParameter = 0,
        thresholdParameter,
        attackParameter,
        decayParameter
    };

    /** How long the cross-fade between the gated and the dry signal takes when the gate is switched. */
    static constexpr double switchMillis = 10.0;

    NoiseGate (const String& name, float sampleRate);
    ~NoiseGate() override;

    /** The gate with the latest published settings (takes them over first; not while processing). */
    const Gate<double>& getGate();

protected:
    void onSampleRateChange (float rate) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int n) override;
    void onProcessMonoBypass (double* in, double* out, int n) override;
    void onParameterValueChange (int index, float value) override;

private:
    void applyPendingSettings();
    /** Gates in into out, cross-fading to the dry signal by the glide of the gated share towards share. */
    void processFaded (double* in, double* out, int n, double share);

    Gate<double> gate;
    std::atomic<double> thresholdDecibels { 0.0 };
    std::atomic<double> attackMillis { 10.0 };
    std::atomic<double> releaseMillis { 100.0 };
    std::atomic<unsigned> settingsVersion { 0 };
    unsigned appliedVersion = 0;
    SmoothGlide<double> gatedShare { 1.0 }; // audio thread: 1 gated, 0 dry
    bool playedSinceReset = false;          // audio thread
};

} // namespace Corvane
