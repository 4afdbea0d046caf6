#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_core/memory/TemporaryBufferHolder.h>
#include <corvane_dsp/DattorroReverb.h>
#include <corvane_dsp/SmoothGlide.h>
#include <corvane_dsp/ProcessorCrossfader.h>
#include <corvane_dsp/VicanekFilter.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Corvane
{

/** The plate reverb of the chain: two plate reverberators in a processor crossfader (the settings that
    resize delay lines, "Pre Delay" and "Time", fade over 500 ms to the standby reverberator, which starts
    from silence, its input rising over 10 ms), a high-pass and a low-pass on each wet channel, and a dry/wet mix.

    Parameters: 0 "Status", 1 "Dry Level", 2 "Wet Level", 3 "Pre Delay" (0 .. 200 ms), 4 "Early
    Reflections", 5 "Bandwidth", 6 "Decay", 7 "Damping", 8 "Density", 9 "Time" (0.1 .. 1), 10
    "Modulation", 11 "HPF Frequency" (20 .. 1000 Hz), 12 "LPF Frequency" (4000 .. 22050 Hz).

    Threads: parameter changes may come from the message thread while audio runs. "Pre Delay" and "Time"
    pass the crossfader's lock-free queue; every other value is published atomically and taken over by the
    audio thread at the start of its next block (filter coefficients are recomputed there), so no block sees
    half a setting. The reverberators' lines are sized, outside processing, for the largest "Pre Delay" and
    "Time" the ranges allow, so a crossfaded change allocates nothing on the audio thread.

    Levels glide to a new value over glideMillis. Switched on (Active) the reverb fades in over
    switchOnFadeMillis, its input too; switched off (Bypass) its Bypass routines keep processing while it fades out, the
    output moving to the dry input, and then clear its memory, so it starts from silence when it next
    plays, here or at another place of a chain.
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

    /** The standby reverberator starts from silence: its input rises over this time at the start of a
        crossfade, so the note it takes up mid-way does not enter it as a step (whose tail, full of treble,
        the crossfade would bring in). */
    static constexpr double standbyInputFadeMillis = 10.0;

    /** How long the levels and the switch-off fade take to reach a new value. */
    static constexpr double glideMillis = 10.0;

    /** How long the switch-on fade takes. A preset that switches the reverb on usually changes the
        amplifier model too, whose outgoing model is still heard for a block or two and its cross-fade (more
        when a second preset comes before the fade starts): the reverb takes that sound up slowly enough
        that the outgoing model with the incoming reverb never sounds louder than either setting. Switched
        off, it fades out over glideMillis, so the incoming sound barely enters it. */
    static constexpr double switchOnFadeMillis = 30.0;

    LongPlateReverb (const String& name, float sampleRate);
    ~LongPlateReverb() override;

    Crossfader& getReverbCrossfader() { return reverbCrossfader; }
    const VicanekFilter<double>& getHighPass (int side) const { return side == 0 ? hpfLeft : hpfRight; }
    const VicanekFilter<double>& getLowPass (int side) const { return side == 0 ? lpfLeft : lpfRight; }
    double getDryLevel() const { return dryLevel.load (std::memory_order_relaxed); }
    double getWetLevel() const { return wetLevel.load (std::memory_order_relaxed); }

    /** Audio thread: whether a level glide or a fade in or out is still running (they move on only while
        blocks are processed). */
    bool isSettling() const { return enable.isGliding() || wetGlide.isGliding() || dryGlide.isGliding(); }

    /** Audio thread: whether the reverb adds anything to its output (on, or fading out). */
    bool isSounding() const { return enable.getCurrent() > 0.0; }

    /** Audio thread, before the block of a reverb being switched on: its memory is cleared unless it still
        sounds (switched off and on again within its fade-out: it fades back in from there). */
    void prepareToFadeIn();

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

    using AudioProcessor::onProcessMonoBypass;
    using AudioProcessor::onProcessMonoToStereoBypass;
    using AudioProcessor::onProcessStereoBypass;
    void onProcessMonoBypass (double* in, double* out, int n) override;
    void onProcessMonoToStereoBypass (double* in, double* outL, double* outR, int n) override;
    void onProcessStereoBypass (double* inL, double* inR, double* outL, double* outR, int n) override;

private:
    /** Start of every processing hook: the settings, and the glides' targets. */
    void prepareBlock();
    /** The input of the reverberators: in itself, or a copy through the switch fade while it moves. */
    const double* fadedInput (const double* in, double* scratch, int n) const;
    /** After a chunk of k samples: the glides move on. */
    void advanceGlides (int k);
    /** Start of a Bypass block: whether the reverb still sounds and so fades out. */
    bool isFadingOut();
    /** A Bypass block of a silent reverb: the levels are taken as they are. */
    void settleWhileSilent();
    /** A Bypass block of a reverb still sounding: processed with the fade going down; once silent, the
        memory is cleared. */
    template <typename Hook>
    void runFadingOut (Hook&& hook);

    void reserveReverberatorLines();
    void setStandbyInputFade (float rate);
    static void runFilters (VicanekFilter<double>& hpf, VicanekFilter<double>& lpf, double* samples, int n);
    static void runFilters (VicanekFilter<double>& hpfL, VicanekFilter<double>& lpfL, double* left,
                            VicanekFilter<double>& hpfR, VicanekFilter<double>& lpfR, double* right, int n);
    void mix (double* out, const double* dry, int n) const;
    void mixGliding (double* out, const double* dry, int n) const;

    Crossfader reverbCrossfader;
    VicanekFilter<double> hpfLeft, hpfRight, lpfLeft, lpfRight;
    std::atomic<double> dryLevel { 1.0 };
    std::atomic<double> wetLevel { 0.5 };
    TemporaryBufferHolder<double, 4> dryCopies; ///< the dry inputs, then the faded inputs

    // Audio thread (and outside processing).
    SmoothGlide<double> enable { 0.0 };
    SmoothGlide<double> wetGlide { 0.5 };
    SmoothGlide<double> dryGlide { 1.0 };
    bool bypassing = false;        ///< the hook runs for a Bypass block (fading out)
    bool playedSinceReset = false; ///< a block has been processed since construction or the last reset

    // Published settings, taken over at block start.
    std::array<std::atomic<double>, Reverberator::numParameters> reverberatorValues {};
    std::atomic<float> highPassFrequency { 20.0f };
    std::atomic<float> lowPassFrequency { 22050.0f };
    std::atomic<unsigned> settingsVersion { 0 };
    unsigned appliedVersion = 0;
    bool crossfadedParametersRegistered = false;
};

} // namespace Corvane
