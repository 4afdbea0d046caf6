#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_dsp/DelayLine.h>
#include <corvane_dsp/SmoothGlide.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <utility>

namespace Corvane
{

/** The base of the delay pedals: N delay lines, eight parameters, a 21-entry tempo table and the length of
    the tail that rings out when the delay is switched off with "Tail Spillover" on.

    Parameters: 0 "Status", 1 "Delay Time" (ms, the constructor's range), 2 "Delay Tempo" (tempo-table
    entry), 3 "BPM Sync", 4 "Feedback", 5 "Dry Level", 6 "Wet Level", 7 "Tail Spillover".

    Real time: the lines are sized, outside processing, for the longest delay the "Delay Time" range and the
    tempo table can ask for (synchronised delays longer than maximumSyncedDelayMillis are halved until they
    fit, so they stay on the beat). A delay change from any thread only publishes the new length in samples;
    the audio thread takes it at the start of its next block and cross-fades from the old read position to
    the new one over timeFadeMillis (a change arriving during a cross-fade waits for its end). Nothing is
    allocated or freed while audio runs. Gains are atomic doubles; the audio thread glides to them over
    glideMillis, so no level steps.

    Switching on and off: the effect fades in and out over glideMillis. Its Bypass routines keep processing
    while the fade-out lasts (the output moving from the effect's to the dry input), then forget the lines,
    so an effect switched on later, or at another place of a chain, starts from silence. The lines take the
    input through the same fade, so the first echo fades in as well. An owner may hold the lines' intake
    shut for a while (holdIntake): what comes in meanwhile passes dry but is not echoed, and the intake
    opens over glideMillis.
*/
template <typename T, int N>
class BaseMultichannelDelayEffect : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using Mode = AudioProcessor::ProcessingMode;

    enum ParameterIndex
    {
        statusParameter = 0,
        delayTimeParameter,
        delayTempoParameter,
        bpmSyncParameter,
        feedbackParameter,
        dryLevelParameter,
        wetLevelParameter,
        tailSpilloverParameter
    };

    static constexpr int tempoTableSize = 21;

    /** The longest synchronised delay the lines are sized for: three whole notes at 60 bpm. */
    static constexpr double maximumSyncedDelayMillis = 12000.0;

    /** The longest tail, in milliseconds. */
    static constexpr float maximumTailMillis = 120000.0f;

    /** How long gains, mixes and the switch-on/off fade take to reach a new value. */
    static constexpr double glideMillis = 10.0;

    /** How long a delay change cross-fades between the old and the new read position. */
    static constexpr double timeFadeMillis = 20.0;

    BaseMultichannelDelayEffect (const String& name, int parameterCount, double minimumDelayMs, double maximumDelayMs,
                                 float sampleRate)
        : ProgrammableSpecializedAudioProcessor<T> (name, parameterCount, 2, 2, sampleRate)
        , lines (makeLines (sampleRate))
    {
        const int initial = DelayLine<T>::millisToSamples (maximumDelayMs, static_cast<double> (sampleRate));
        // The seconds of room are resident from the start (here and wherever the lines are reserved anew, never
        // on the audio thread), so a delay switched on or loaded with a preset never faults a page while it
        // first fills its lines.
        for (auto& line : lines)
            line.resize (initial);
        appliedDelay = initial;
        requestedDelay.store (initial);

        const auto linear = [] (float lo, float hi) { return Range<float> { lo, hi, ScaleType::linear, 0, 0, true, true }; };
        this->registerParameter (statusParameter, "Status", 1.0f, linear (0, 1));
        this->registerParameter (delayTimeParameter, "Delay Time", 0.5f,
                                 linear (static_cast<float> (minimumDelayMs), static_cast<float> (maximumDelayMs)));
        this->registerParameter (delayTempoParameter, "Delay Tempo", 0.5f, linear (0, 1));
        this->registerParameter (bpmSyncParameter, "BPM Sync", 0.0f, linear (0, 1));
        this->registerParameter (feedbackParameter, "Feedback", 0.5f, linear (0, 1));
        this->registerParameter (dryLevelParameter, "Dry Level", 1.0f, linear (0, 1));
        this->registerParameter (wetLevelParameter, "Wet Level", 0.5f, linear (0, 1));
        this->registerParameter (tailSpilloverParameter, "Tail Spillover", 0.0f, linear (0, 1));
        reserveLines();
        this->reloadProgram();
        applyRequestedDelay();
        for (auto* glide : { &enable, &feedbackGlide, &wetGlide, &dryGlide, &intake })
            glide->setLength (glideMillis, static_cast<double> (sampleRate));
        timeFade.setLength (timeFadeMillis, static_cast<double> (sampleRate));
        feedbackGlide.reset (getFeedbackGain());
        wetGlide.reset (getWetGain());
        dryGlide.reset (getDryGain());
        enable.reset (this->getEffectiveProcessingMode() == Mode::Active ? 1.0 : 0.0);
    }

    /** Whole notes of each tempo-table entry, from "1/32 T" to "2 D". */
    static float getTempoTableEntry (int i)
    {
        static constexpr float table[tempoTableSize] = { 1.0f / 48, 1.0f / 32, 3.0f / 64, 1.0f / 24, 1.0f / 16, 3.0f / 32, 1.0f / 12,
                                                         1.0f / 8,  3.0f / 16, 1.0f / 6,  1.0f / 4,  3.0f / 8,  1.0f / 3,  1.0f / 2,
                                                         3.0f / 4,  2.0f / 3,  1.0f,     3.0f / 2,  4.0f / 3,  2.0f,     3.0f };
        return table[std::clamp (i, 0, tempoTableSize - 1)];
    }

    static const char* getTempoTableLabel (int i)
    {
        static const char* const labels[tempoTableSize] = { "1/32 T", "1/32", "1/32 D", "1/16 T", "1/16", "1/16 D", "1/8 T",
                                                            "1/8",    "1/8 D", "1/4 T",  "1/4",    "1/4 D", "1/2 T", "1/2",
                                                            "1/2 D",  "1 T",  "1",      "1 D",    "2 T",  "2",     "2 D" };
        return labels[std::clamp (i, 0, tempoTableSize - 1)];
    }

    /** The tempo-table entry of a normalised "Delay Tempo" value. */
    static int getTempoEntryFor (float normalised)
    {
        int entry = static_cast<int> (std::floor (static_cast<float> (tempoTableSize) * normalised));
        return std::clamp (entry, 0, tempoTableSize - 1);
    }

    /** Publishes a new delay in samples (below 1 counts as 0) and recomputes the tail length. Any thread. */
    void setDelay (int samples)
    {
        samples = std::clamp (samples, 0, lines[0].getCapacity() - 1);
        requestedDelay.store (samples, std::memory_order_relaxed);
        updateTailLength();
    }

    /** The delay last asked for, in samples; the lines take it at the next block. */
    int getDelaySamples() const { return requestedDelay.load (std::memory_order_relaxed); }
    /** The delay the lines run with now. */
    int getAppliedDelaySamples() const { return appliedDelay; }
    const DelayLine<T>& getLine (int i) const { return lines[static_cast<size_t> (i)]; }

    /** Audio thread: whether a gain glide, a delay cross-fade or a fade in or out is still running (they
        move on only while blocks are processed). */
    bool isSettling() const
    {
        return enable.isGliding() || timeFade.isGliding() || feedbackGlide.isGliding() || wetGlide.isGliding()
               || dryGlide.isGliding() || intake.isGliding();
    }

    /** Audio thread, before a block: while held, the lines take in nothing new (their feedback goes on, the
        input passes dry); let go, they take the input again over glideMillis. For an owner whose input
        still carries the sound of settings being left when the effect is switched on with new ones, so
        the echoes hold only the new sound. */
    void holdIntake (bool held) { intakeHeld = held; }

    /** Audio thread: whether the effect adds anything to its output (on, or fading out). */
    bool isSounding() const { return enable.getCurrent() > 0.0; }

    /** Audio thread, before the block of an effect being switched on: the lines are cleared unless the
        effect still sounds (switched off and on again within its fade-out: it fades back in from there). */
    void prepareToFadeIn()
    {
        if (! isSounding())
            forgetLines();
    }

    double getFeedbackGain() const { return feedbackGain.load (std::memory_order_relaxed); }
    double getWetGain() const { return wetGain.load (std::memory_order_relaxed); }
    double getDryGain() const { return dryGain.load (std::memory_order_relaxed); }
    bool isTempoSynced() const { return tempoSync.load (std::memory_order_relaxed); }
    float getTailLengthMillis() const { return tailMillis.load (std::memory_order_relaxed); }
    int getTailEchoes() const { return tailEchoes.load (std::memory_order_relaxed); }

protected:
    /** A subclass may take a parameter change first; true means handled. */
    virtual bool onBaseParameterValueChange (int index, float value) { return false; }

    void onParameterValueChange (int index, float value) override
    {
        if (onBaseParameterValueChange (index, value))
            return;

        switch (index)
        {
            case statusParameter:
                if (value >= 0.5f)
                    this->setProcessingMode (Mode::Active);
                else if (this->getParameterValue (tailSpilloverParameter) >= 0.5f)
                    this->setProcessingMode (Mode::TemporaryTail);
                else
                {
                    this->setProcessingMode (Mode::Bypass);
                    requestClear();
                }
                break;
            case delayTimeParameter:
                delayTimeMillis.store (this->getParameterValueInRange (delayTimeParameter), std::memory_order_relaxed);
                if (! isTempoSynced())
                    setDelayFromTime();
                break;
            case delayTempoParameter:
                delayTempo.store (value, std::memory_order_relaxed);
                if (isTempoSynced())
                    setDelayFromTempo (this->getBpm());
                break;
            case bpmSyncParameter:
                tempoSync.store (value >= 0.5f, std::memory_order_relaxed);
                if (isTempoSynced())
                    setDelayFromTempo (this->getBpm());
                else
                    setDelayFromTime();
                break;
            case feedbackParameter:
                feedbackGain.store (static_cast<double> (value), std::memory_order_relaxed);
                updateTailLength();
                break;
            case dryLevelParameter:
                dryGain.store (static_cast<double> (this->getParameterValueInRange (dryLevelParameter)), std::memory_order_relaxed);
                break;
            case wetLevelParameter:
                wetGain.store (static_cast<double> (this->getParameterValueInRange (wetLevelParameter)), std::memory_order_relaxed);
                updateTailLength();
                break;
            default:
                break; // "Tail Spillover" is read when the delay is switched off
        }
    }

    /** A new "Delay Time" range may need more room (outside processing). */
    void onParameterRangeChange (int index, const Range<float>& range) override
    {
        if (index == delayTimeParameter)
            reserveLines();
    }

    void onBpmChange (float bpm) override
    {
        if (isTempoSynced())
            setDelayFromTempo (bpm);
    }

    void onSampleRateChange (float rate) override
    {
        for (auto* glide : { &enable, &feedbackGlide, &wetGlide, &dryGlide, &intake })
            glide->setLength (glideMillis, static_cast<double> (rate));
        timeFade.setLength (timeFadeMillis, static_cast<double> (rate));
        timeFade.reset (1.0);
        applyRequestedDelay();
        for (auto& line : lines)
            line.setSampleRate (rate);
        appliedDelay = lines[0].getDelaySamples();
        requestedDelay.store (appliedDelay, std::memory_order_relaxed);
        reserveLines();
        updateTailLength();
    }

    void onMemoryReset() override
    {
        // In constant time, so a reset on the audio thread (a delay switched on, a non-finite output)
        // costs nothing however long the lines are. Nothing is left to fade from: every glide stands at its
        // value.
        forgetLines();
        feedbackGlide.reset (getFeedbackGain());
        wetGlide.reset (getWetGain());
        dryGlide.reset (getDryGain());
        intake.reset (intakeHeld ? 0.0 : 1.0);
        const auto mode = this->getEffectiveProcessingMode();
        enable.reset (mode == Mode::Bypass || mode == Mode::Mute ? 0.0 : 1.0);
        playedSinceReset = false;
    }

    void onMasterProcessingModeAboutToChange (Mode::Value mode, bool immediate) override
    {
        if (mode != Mode::Bypass)
            return;
        if (this->getParameterValue (tailSpilloverParameter) >= 0.5f && ! immediate)
            this->setProcessingMode (Mode::TemporaryTail);
        else
            requestClear();
    }

    /** The gains of one sample step. */
    struct Step
    {
        double feedback, wet, dry, enable, newTap, intake;
    };

    /** Start of every processing hook: the glides' targets, a pending clear (once the effect is silent;
        one that arrives while it plays on is dropped), then a pending delay (read positions only; while
        the effect sounds, cross-faded). */
    void prepareBlock()
    {
        enable.setTarget (bypassing ? 0.0 : 1.0);
        feedbackGlide.setTarget (getFeedbackGain());
        wetGlide.setTarget (getWetGain());
        dryGlide.setTarget (getDryGain());
        intake.setTarget (intakeHeld ? 0.0 : 1.0);
        if (! isSounding())
            intake.finish(); // nothing comes in while silent: the intake starts as it is set
        if (! playedSinceReset)
        {
            // Nothing has been heard since the effect was built or reset: it starts as it is set.
            playedSinceReset = true;
            for (auto* glide : { &enable, &feedbackGlide, &wetGlide, &dryGlide, &intake })
                glide->finish();
            timeFade.reset (1.0);
            applyRequestedDelay();
        }
        if (clearRequested.load (std::memory_order_relaxed))
        {
            if (! isSounding())
            {
                clearRequested.store (false, std::memory_order_relaxed);
                for (auto& line : lines)
                    line.forget();
            }
            else if (! bypassing)
            {
                clearRequested.store (false, std::memory_order_relaxed);
            }
        }
        if (timeFade.isGliding())
            return;
        const int before = appliedDelay;
        applyRequestedDelay();
        if (appliedDelay != before && isSounding())
        {
            fadeFromDelay = before;
            timeFade.reset (0.0);
            timeFade.setTarget (1.0);
        }
    }

    /** The gains of the next sample. */
    Step nextStep()
    {
        return { feedbackGlide.next(), wetGlide.next(), dryGlide.next(), enable.next(), timeFade.next(), intake.next() };
    }

    /** The line's delayed sample: during a delay cross-fade, the old and the new read positions mixed. */
    T readTap (const DelayLine<T>& line, const Step& s) const
    {
        const T now = line.readCurrent();
        if (s.newTap >= 1.0)
            return now;
        const T before = line.readFractional (static_cast<double> (fadeFromDelay));
        return static_cast<T> (before + (now - before) * s.newTap);
    }

    /** What the effect puts out for input x and delayed sample d: dry and wet mixed, faded against x while
        the effect is switched on or off. */
    static T mixOutput (T x, T d, const Step& s)
    {
        const double effect = d * s.wet + x * s.dry;
        return static_cast<T> (s.enable == 1.0 ? effect : x + (effect - x) * s.enable);
    }

    /** What a line takes in: its feedback and the input through the switch fade and the intake. */
    static T lineInput (T feedback, T x, const Step& s) { return static_cast<T> (feedback * s.feedback + x * s.enable * s.intake); }

    using AudioProcessor::onProcessMonoBypass;
    using AudioProcessor::onProcessMonoToStereoBypass;
    using AudioProcessor::onProcessStereoBypass;

    void onProcessMonoBypass (T* in, T* out, int n) override
    {
        if (! isFadingOut())
        {
            settleWhileSilent();
            return AudioProcessor::onProcessMonoBypass (in, out, n);
        }
        runFadingOut ([&] { this->onProcessMono (in, out, n); });
    }

    void onProcessMonoToStereoBypass (T* in, T* outL, T* outR, int n) override
    {
        if (! isFadingOut())
        {
            settleWhileSilent();
            return AudioProcessor::onProcessMonoToStereoBypass (in, outL, outR, n);
        }
        runFadingOut ([&] { this->onProcessMonoToStereo (in, outL, outR, n); });
    }

    void onProcessStereoBypass (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        if (! isFadingOut())
        {
            settleWhileSilent();
            return AudioProcessor::onProcessStereoBypass (inL, inR, outL, outR, n);
        }
        runFadingOut ([&] { this->onProcessStereo (inL, inR, outL, outR, n); });
    }

    std::array<DelayLine<T>, N> lines;

private:
    static std::array<DelayLine<T>, N> makeLines (float rate)
    {
        return makeLinesImpl (rate, std::make_index_sequence<N>());
    }
    template <size_t... I>
    static std::array<DelayLine<T>, N> makeLinesImpl (float rate, std::index_sequence<I...>)
    {
        return { { (static_cast<void> (I), DelayLine<T> (44100, rate))... } };
    }

    void applyRequestedDelay()
    {
        const int d = requestedDelay.load (std::memory_order_relaxed);
        if (d == appliedDelay)
            return;
        for (auto& line : lines)
            line.resize (d); // inside the reserved room: moves the read index only
        appliedDelay = d;
    }

    void requestClear() { clearRequested.store (true, std::memory_order_relaxed); }

    /** Start of a Bypass block: whether the effect still sounds and so fades out. */
    bool isFadingOut()
    {
        if (! playedSinceReset)
            enable.reset (0.0); // bypassed before it was ever heard: nothing to fade out
        return isSounding();
    }

    /** A Bypass block of a silent effect: the settings are taken as they are, nothing to glide from. */
    void settleWhileSilent()
    {
        playedSinceReset = true;
        feedbackGlide.reset (getFeedbackGain());
        wetGlide.reset (getWetGain());
        dryGlide.reset (getDryGain());
        if (! timeFade.isGliding())
            applyRequestedDelay();
    }

    /** A Bypass block of an effect still sounding: processed with the fade going down; once silent, the
        lines are forgotten. */
    template <typename Hook>
    void runFadingOut (Hook&& hook)
    {
        bypassing = true;
        hook();
        bypassing = false;
        if (! isSounding())
            forgetLines();
    }

    /** Empties the lines (in constant time) and ends a delay-time fade: nothing is left to fade from. */
    void forgetLines()
    {
        clearRequested.store (false, std::memory_order_relaxed);
        for (auto& line : lines)
            line.forget();
        timeFade.reset (1.0);
    }

    /** Room for the longest "Delay Time" and the longest synchronised delay at the current rate. */
    void reserveLines()
    {
        const double rate = static_cast<double> (this->getSampleRate());
        const double longest = std::max (static_cast<double> (this->getParameterRange (delayTimeParameter).maximum),
                                         maximumSyncedDelayMillis);
        const int samples = DelayLine<T>::millisToSamples (longest, rate);
        for (auto& line : lines)
            line.reserve (samples);
    }

    void setDelayFromTime()
    {
        const float ms = delayTimeMillis.load (std::memory_order_relaxed);
        const float samples = std::ceil (ms * this->getSampleRate() / 1000.0f);
        setDelay (toDelaySamples (static_cast<double> (samples)));
    }

    void setDelayFromTempo (float bpm)
    {
        const int entry = getTempoEntryFor (delayTempo.load (std::memory_order_relaxed));
        const float wholeNote = 60000.0f / bpm * 4.0f;
        const double samples = std::ceil (static_cast<double> (this->getSampleRate()) * static_cast<double> (wholeNote)
                                          * static_cast<double> (getTempoTableEntry (entry)) / 1000.0);
        int delay = toDelaySamples (samples);
        // Beyond the room the lines were sized for, the delay halves and so stays on the beat.
        const int longest = DelayLine<T>::millisToSamples (maximumSyncedDelayMillis, static_cast<double> (this->getSampleRate()));
        while (delay > longest)
            delay = (delay + 1) / 2;
        setDelay (delay);
    }

    static int toDelaySamples (double samples)
    {
        if (! (samples >= 1.0) || samples > static_cast<double> (INT_MAX))
            return 0;
        return static_cast<int> (samples);
    }

    void updateTailLength()
    {
        float level = static_cast<float> (getWetGain());
        const float fb = static_cast<float> (getFeedbackGain());
        int echoes = 1;
        while (level > 1e-6f && echoes < 1000000)
        {
            level = level * fb * 0.99f;
            ++echoes;
        }
        const float delayMs = std::max (static_cast<float> (getDelaySamples()) / this->getSampleRate() * 1000.0f, 0.0f);
        const float tail = std::min (maximumTailMillis, delayMs * static_cast<float> (echoes) * 4.0f);
        tailEchoes.store (echoes, std::memory_order_relaxed);
        tailMillis.store (tail, std::memory_order_relaxed);
        this->setTemporaryProcessingModeSettings (tail, Mode::Bypass, false);
    }

    std::atomic<double> feedbackGain { 0.5 };
    std::atomic<double> wetGain { 0.5 };
    std::atomic<double> dryGain { 1.0 };
    std::atomic<bool> tempoSync { false };
    std::atomic<float> delayTimeMillis { 0.0f };
    std::atomic<float> delayTempo { 0.5f };
    std::atomic<int> requestedDelay { 0 };
    std::atomic<bool> clearRequested { false };
    std::atomic<float> tailMillis { 0.0f };
    std::atomic<int> tailEchoes { 1 };
    int appliedDelay = 0; // audio thread (and outside processing)

    // Audio thread (and outside processing).
    SmoothGlide<double> enable { 0.0 };
    SmoothGlide<double> feedbackGlide { 0.5 };
    SmoothGlide<double> wetGlide { 0.5 };
    SmoothGlide<double> dryGlide { 1.0 };
    SmoothGlide<double> timeFade { 1.0 }; ///< weight of the new read position
    SmoothGlide<double> intake { 1.0 };   ///< how much of the input the lines take (holdIntake)
    bool intakeHeld = false;
    int fadeFromDelay = 0;
    bool bypassing = false;        ///< the hook runs for a Bypass block (fading out)
    bool playedSinceReset = false; ///< a block has been processed since construction or the last reset
};

} // namespace Corvane
