#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_core/memory/TemporaryBufferHolder.h>
#include <corvane_dsp/DattorroReverb.h>
#include <corvane_dsp/ProcessorCrossfader.h>
#include <corvane_dsp/VicanekFilter.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Corvane
{

/** The plate reverb of the chain: two plate reverberators in a processor crossfader (the settings that
    resize delay lines, "Pre Delay" and "Time", fade over 500 ms to the standby reverberator, which starts
    from silence), a high-pass and a low-pass on each wet channel, and a dry/wet mix.

    Parameters: 0 "Status", 1 "Dry Level", 2 "Wet Level", 3 "Pre Delay" (0 .. 200 ms), 4 "Early
    Reflections", 5 "Bandwidth", 6 "Decay", 7 "Damping", 8 "Density", 9 "Time" (0.1 .. 1), 10
    "Modulation", 11 "HPF Frequency" (20 .. 1000 Hz), 12 "LPF Frequency" (4000 .. 22050 Hz).

    Threads: parameter changes may come from the message thread while audio runs. "Pre Delay" and "Time"
    pass the crossfader's lock-free queue; every other value is published atomically and taken over by the
    audio thread at the start of its next block (filter coefficients are recomputed there), so no block sees
    half a setting. The reverberators' lines are sized, outside processing, for the largest "Pre Delay" and
    "Time" the ranges allow, so a crossfaded change allocates nothing on the audio thread.
*/
class LongPlateReverb : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    using Reverberator = DattorroReverb<double>;
    using Crossfader = ProcessorCrossfader<Reverberator, double>;

    enum ParameterIndex
    {
        statusParameter = 0,
        dryLevelParameter,
        wetLevelParameter,
        preDelayParameter,
        earlyReflectionsParameter,
        bandwidthParameter,
        decayParameter,
        dampingParameter,
        densityParameter,
        timeParameter,
        modulationParameter,
        hpfFrequencyParameter,
        lpfFrequencyParameter,
        numParameters
    };

    static constexpr float crossfadeMillis = 500.0f;

    LongPlateReverb (const String& name, float sampleRate);
    ~LongPlateReverb() override;

    Crossfader& getReverbCrossfader() { return reverbCrossfader; }
    const VicanekFilter<double>& getHighPass (int side) const { return side == 0 ? hpfLeft : hpfRight; }
    const VicanekFilter<double>& getLowPass (int side) const { return side == 0 ? lpfLeft : lpfRight; }
    double getDryLevel() const { return dryLevel.load (std::memory_order_relaxed); }
    double getWetLevel() const { return wetLevel.load (std::memory_order_relaxed); }

    /** Takes over published settings now (outside processing; processing does it at every block). */
    void applyPendingSettings();

    /** Audio thread, instead of processing samples of silence the reverb has already decayed into: moves
        the playing reverberator's modulation on as processing them would. */
    void advanceSilently (std::int64_t samples) { reverbCrossfader.getActiveInstance().advanceLfo (samples); }

protected:
    void onSampleRateChange (float rate) override;
    void onBlockSizeChange (int size) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int n) override;
    void onProcessMonoToStereo (double* in, double* outL, double* outR, int n) override;
    void onProcessStereo (double* inL, double* inR, double* outL, double* outR, int n) override;
    void onParameterValueChange (int index, float value) override;
    void onParameterRangeChange (int index, const Range<float>& range) override;

private:
    void reserveReverberatorLines();
    static void runFilters (VicanekFilter<double>& hpf, VicanekFilter<double>& lpf, double* samples, int n);
    static void runFilters (VicanekFilter<double>& hpfL, VicanekFilter<double>& lpfL, double* left,
                            VicanekFilter<double>& hpfR, VicanekFilter<double>& lpfR, double* right, int n);
    void mix (double* out, const double* dry, int n) const;

    Crossfader reverbCrossfader;
    VicanekFilter<double> hpfLeft, hpfRight, lpfLeft, lpfRight;
    std::atomic<double> dryLevel { 1.0 };
    std::atomic<double> wetLevel { 0.5 };
    TemporaryBufferHolder<double, 2> dryCopies;

    // Published settings, taken over at block start.
    std::array<std::atomic<double>, Reverberator::numParameters> reverberatorValues {};
    std::atomic<float> highPassFrequency { 20.0f };
    std::atomic<float> lowPassFrequency { 22050.0f };
    std::atomic<unsigned> settingsVersion { 0 };
    unsigned appliedVersion = 0;
    bool crossfadedParametersRegistered = false;
};

} // namespace Corvane
