#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_dsp/Gate.h>

#include <atomic>

namespace Corvane
{

/** The noise gate of the chain: one input, one output, double precision.

    Parameters: 0 "Status" (active at 0.5, bypass below), 1 "Threshold" (-90 .. 0 dB), 2 "Attack"
    (0.01 .. 50 ms), 3 "Decay" (1 .. 200 ms).

    Threads: parameter changes may arrive on the message thread while the audio thread processes. They are
    published as atomic values and the gate takes them over at the start of the next block, so the audio
    thread never sees a threshold or a time constant half written.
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

    NoiseGate (const String& name, float sampleRate);
    ~NoiseGate() override;

    /** The gate with the latest published settings (takes them over first; not while processing). */
    const Gate<double>& getGate();

protected:
    void onSampleRateChange (float rate) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int n) override;
    void onParameterValueChange (int index, float value) override;

private:
    void applyPendingSettings();

    Gate<double> gate;
    std::atomic<double> thresholdDecibels { 0.0 };
    std::atomic<double> attackMillis { 10.0 };
    std::atomic<double> releaseMillis { 100.0 };
    std::atomic<unsigned> settingsVersion { 0 };
    unsigned appliedVersion = 0;
};

} // namespace Corvane
