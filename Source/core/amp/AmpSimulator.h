#pragma once

#include <core/amp/AudioProcessorLite.h>
#include <core/amp/PendingParameterChanges.h>

#include <corvane_audio/parameters/ParameterBinder.h>
#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/memory/AutoPointer.h>
#include <corvane_core/memory/ObjectAllocator.h>
#include <corvane_dsp/SmoothGlide.h>
#include <corvane_dsp/VicanekFilterChain.h>

#include <atomic>
#include <cstdint>

/** The amplifier section of the signal chain: one mono, double-precision processor that owns the six
    amplifier models and the overdrive pedal, runs the selected overdrive and then the selected amplifier on
    every block, and maps its 51 normalised parameters onto the models' own tables.

    Each amplifier model sits in a holder (AmplifierModel) with a fixed input equaliser, a fixed output
    equaliser and a trim around it.

    Threads: parameter changes and the stomp-box switch may arrive from any thread while blocks run. They
    are handed over without a lock (PendingParameterChanges) and applied on the audio thread at the start of
    the next block, so a model's parameters, selection and status never change while it processes. Rate
    changes and memory resets must not overlap processing (the oversampler that owns the block calls them
    between blocks). A memory reset applies every change handed over before it at once (playing starts
    from rest with every knob at its value) and ends a fade.

    A change of amplifier model (selector, preset or MIDI) is not a cut: the model that played fades out
    while the newly selected one fades in over fadeSeconds, both running for that time. The block that
    takes the change is still the old model's alone while the new one recomputes and factorises the
    networks its knobs moved; the fade starts with the next block, and a switch of the overdrive that
    came with the change waits for it too (the section changes as one; for that one block, not over a
    run of selections that keep the old model alone). The incoming model
    starts from its settled idle state (a memory reset, which returns every model to the operating point it
    settled at when built, and allocates nothing), so neither an old half-played state nor a hard switch
    clicks. A selection that comes while both models of a fade are heard (the outgoing model's among
    them) drops neither and does not turn the fade round at the gains reached, which would bend them
    sharply: it waits for the fade to end (a later one replaces it) and then fades in from the model that
    plays then; one that comes before the incoming model was heard replaces that model, or, selecting the
    outgoing model again, ends the fade before it starts.

    A knob of a model that is heard (the playing one, or either model of a fade) and of the overdrive does
    not jump: it glides to its new value in small steps over glideSeconds, the model recomputing the
    networks it moves at each step, so neither a preset nor a knob nor MIDI steps the sound. A switch
    (channel, mode, UL/UH) cannot move gradually: a heard model ducks instead, its output fading to silence
    over switchDuckOutSeconds; at silence the switch is applied and the model returns to its settled idle
    state (a memory reset, so nothing of the old circuit's state rings on in the new one), and it fades in
    again over switchDuckInSeconds, long enough to cover its start from rest. A circuit that settles more
    slowly (the bass amplifier's UL network) first runs on the input unheard for ultraLowSettleSeconds.
    Switches that come while the model fades out join the duck; those that come while it is silent or
    fades in again wait for it to be heard whole and then duck it once more (one switched back meanwhile
    is dropped), so a switch toggled faster than a duck lasts neither bends the gain sharply nor restarts
    a circuit that is never heard. The duck follows its model through a model change; a switch of another
    model that comes meanwhile is applied at once. Knobs and switches of a model that is not heard take their
    value at once.

    A preset change sets the knobs of all six amplifier models at once, and a model recomputes its circuit
    for each. Only the playing model's changes are applied at the next block; those of the silent models
    wait (their latest values kept) and are applied one model a block after it, or at once when a model is
    selected, before it plays. A silent model is never heard, so the output is the same as applying all.
    The model fading out is treated like a silent one: it fades out with the knobs it played with, and
    takes the new ones after the fade (or at once when it is selected again). */
class AmpSimulator : public Corvane::ProgrammableSpecializedAudioProcessor<double>
{
public:
    static constexpr int numParameters = 51;
    static constexpr int numAmplifierModels = 6;
    static constexpr int numOverdrives = 1;
    /** Length of the cross-fade between two amplifier models. */
    static constexpr double fadeSeconds = 0.005;
    /** How long a knob of a heard model takes to reach a new value, however far it moves. */
    static constexpr double glideSeconds = 0.06;
    /** How long a heard model takes to fade out before a switch of its own is applied, and to fade in
        again after it from its idle state. */
    static constexpr double switchDuckOutSeconds = 0.005;
    static constexpr double switchDuckInSeconds = 0.012;
    /** How long a model whose bass amplifier "UL" switch moved stays silent after its restart, running on
        the input unheard: the twin-T that switch exchanges takes about this long to settle from rest, and
        until it has, its output carries more treble than its steady state. */
    static constexpr double ultraLowSettleSeconds = 0.025;
    /** Samples (at 44.1 kHz, scaled with the rate) between two steps of a gliding knob. */
    static constexpr int glideChunkAt44k = 32;

    /** The amplifier model an "Amp Model" value selects (0..numAmplifierModels - 1), or -1 for a value
        that is not finite (which selects nothing). */
    static int amplifierModelFor (float value);
    /** Whether a change of the index moves gradually (a knob: it glides) or at once (a switch: its model
        ducks). */
    static bool glides (int index);

    /** Whether two values of a switch set it to the same position (the bass amplifier's three-way "UL"
        among them): a move within a position changes nothing heard, so it needs no duck. */
    static bool sameSwitchPosition (int index, float a, float b);

    enum ParameterIndex
    {
        OdStatus = 0,
        OdModel = 1,
        AmpStatus = 2,
        AmpModel = 3,
        Od1Drive = 4,
        Od1Tone = 5,
        Od1Level = 6,
        Amp1Mode = 7,  // first of the seven parameters of amplifiers 1 to 5
        Amp6Mode = 42, // first of the nine parameters of amplifier 6
        Amp6UltraLow = 44,
        Amp6Volume = 50
    };

    class AmplifierModel;

    explicit AmpSimulator (float sampleRate);
    ~AmpSimulator() override;

    /** Master status of the overdrives: off bypasses them whatever "OD Status" says. Any thread; takes
        effect at the next block. */
    void setStompBoxesStatus (bool on);
    /** The stomp-box switch as last set (it reaches the overdrives at the next block). */
    bool getStompBoxesStatus() const { return stompBoxesOn.load (std::memory_order_relaxed); }

    /** For a model change that changes the cabinet too: the next amplifier model selection handed over
        (call this first, then set "Amp Model") is held until releaseHeldSelection, so that the model
        fades with the cabinet. A selection that comes while a fade is set up but its incoming model not
        yet heard is not held: it replaces that model at once, as any selection does then (once a
        fade: the next one while the fade it set up is not heard yet is held). Every other change handed over meanwhile (the overdrive's, the stomp-box switch, the
        playing model's knobs) waits with it, so the section changes as one. Any thread. */
    void holdNextSelection();
    /** Audio thread, between blocks: whether a selection is held for the cabinet. */
    bool hasHeldSelection() const { return heldAmplifierModel >= 0; }
    /** Whether a hold was asked for that the next selection handed over has not yet taken (any thread). */
    bool isHoldAskedFor() const { return holdRequested.load (std::memory_order_acquire); }
    /** Audio thread, between blocks: the held selection fades in over `seconds` (at least fadeSeconds),
        starting after the next block as any selection does. */
    void releaseHeldSelection (double seconds);

    /** Applies every change handed over since the last block, the silent models' included (a model fading
        out keeps its knobs until its fade ends, as in blocks). processMono applies them itself, spread over
        blocks; call this only where no block can run at the same time (tests, set-up). */
    void applyPendingChanges();

    /** For a block that is not run this time (the right channel's while the chain plays mono): takes the
        handed-over changes as a block would, keeping back the silent models' and applying one silent
        model's kept-back changes, so nothing piles up for the first block that runs again. A fade that
        started meanwhile has nobody to hear it and ends at once. Audio thread, instead of a block. */
    void keepChangesCurrent();

    /** Applies every handed-over change and has every amplifier model recompute the networks whose knobs
        moved (a zero-length block through each model), so the first block afterwards does none of that
        work, whichever model it plays. No sample is processed: what is heard stays the same. Never while
        blocks run (preparing to play). */
    void prepareModels();

    /** Whether changes for silent amplifier models wait to be applied (audio thread, or no block running). */
    bool hasDeferredChanges() const { return deferredMask != 0; }

    // Inspection, for the thread that processes (or when no block runs).
    AmplifierModel& getAmplifierModel (int number) { return *amplifierModels[number]; }
    AudioProcessorLite<double>& getOverdrive (int number) { return *overdrives[number]; }
    /** The selected amplifier model (one waiting for a fade under way to end included). */
    int getCurrentAmplifierModelNumber() const;
    int getCurrentOverdriveNumber() const;
    /** Whether two amplifier models are sounding, one fading out and the selected one fading in. */
    bool isFadingBetweenModels() const { return fadingAmplifierModel != nullptr; }
    const Corvane::ParameterBinder& getAmplifierBinder (int number) const { return amplifierBinders[number]; }
    const Corvane::ParameterBinder& getOverdriveBinder() const { return overdriveBinder; }

protected:
    void onSampleRateChange (float rate) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int n) override;
    void onParameterValueChange (int index, float value) override;

    using Corvane::ProgrammableSpecializedAudioProcessor<double>::onProcessMono;

private:
    void applyParameter (int index, float value);
    /** Applies values[i] for every index i whose bit is set in indices. */
    void applyParameters (std::uint64_t indices, const float* values);
    /** Block start: applies the handed-over changes, keeping back those of the silent models and of the
        model fading out, then the kept-back changes of one silent model. */
    void applyChangesForBlock();
    void takeHandedOverChanges (bool deferSilentModels);
    /** Applies the kept-back changes of model m (for m < 0 all models but the one fading out). */
    void applyDeferredChanges (int m);
    /** Glides the kept-back knobs of model m from their applied values, switches ducking the model; for
        m < 0 the section's own changes held with a selection (the stomp-box switch included). */
    void glideDeferredChanges (int m);
    /** Applies the stomp-box switch handed over since it was last taken, if any. */
    void takeStompBoxesStatus();
    /** Whether a fade is set up whose incoming model has not been heard yet (the outgoing one alone is). */
    bool isUnheardFade() const;
    /** Whether a selection is held for the cabinet, or its hold is asked for. */
    bool isHoldingForCabinet() const;
    /** Makes model k the selected one, starting the cross-fade (length samples, 0: fadeSeconds) from the
        model that plays now (or once the fade under way has ended). */
    void selectAmplifierModel (int k, int length);
    /** Resets model k and sets up the fade into it (length samples, 0: fadeSeconds), to start after the
        next block. */
    void startFadeTo (int k, int length);
    /** Block start: starts the fade into the model that waited for the last fade to end. */
    void startQueuedFade();
    /** Ends a fade at once (nobody hears it), the model waiting for it taking over from its idle state. */
    void endFadeAtOnce();
    /** Hands a switch of the playing model to its duck, to be applied at the duck's silent point; false
        when the switch is to be applied at once (the model is not heard, or another model still ducks). */
    bool duckSwitch (int index, float value);
    /** Block start: a duck whose model is no longer heard applies its switches and ends. */
    void endUnheardDuck();
    /** Applies the switches waiting for the duck's silent point at once and ends the duck. */
    void finishDuck();
    /** Runs one model over x, through its duck while it has one. */
    void processModel (AmplifierModel& model, double* x, int n);
    /** Runs the selected model over out, mixed with the fading one while a cross-fade lasts. */
    void processAmplifierModels (double* out, int n);
    void setFadeAndGlideLengths (float rate);
    /** Runs the overdrive over n samples; while its switch (its own or the stomp switch) fades, its sound is
        mixed with its input. */
    void processOverdrive (double* in, double* out, int n);
    /** Whether the index belongs to the overdrive or to a model that is heard now. */
    bool isHeard (int index) const;
    void startGlide (int index, float value);
    /** One step of every gliding knob; a knob whose model is no longer heard takes its target. */
    void advanceGlides();
    /** Every gliding knob takes its target at once. */
    void finishGlides();

    Corvane::OwnedPointersArray<AmplifierModel, Corvane::ObjectAllocator> amplifierModels;
    Corvane::OwnedPointersArray<AudioProcessorLite<double>, Corvane::ObjectAllocator> overdrives;
    AmplifierModel* currentAmplifierModel = nullptr;
    AudioProcessorLite<double>* currentOverdrive = nullptr;
    // The cross-fade: the model fading out (null when none), how far the fade has come, and its length.
    AmplifierModel* fadingAmplifierModel = nullptr;
    bool fadeStartsNextBlock = false; // the block of the change is the old model's alone
    bool fadeReplacesUnheard = false; // the fade's incoming model took the place of one never heard
    int queuedAmplifierModel = -1;    // selected while a fade was heard: fades in once it ends
    int queuedFadeLength = 0;
    int activeFadeLength = 1;         // the fade under way (fadeLength, or the cabinet's)
    int heldAmplifierModel = -1;      // held for the cabinet until releaseHeldSelection
    std::atomic<bool> holdRequested{false};
    bool oldModelAloneThisBlock = false;
    int oldModelAloneBlocks = 0; // blocks in a row the outgoing model played alone
    int fadePosition = 0;
    int fadeLength = 1;
    static constexpr int fadeChunk = 256;
    double fadeScratch[fadeChunk] {};
    /** How long the overdrive's switch fades between its sound and its input. */
    static constexpr double overdriveFadeSeconds = 0.01;
    Corvane::SmoothGlide<double> overdriveMix { 1.0 }; // 1: the overdrive heard, 0: its input
    bool overdriveMixSet = false;                     // the mix follows the switch since the last reset
    double overdriveDry[fadeChunk] {};
    Corvane::ParameterBinder amplifierBinders[numAmplifierModels];
    Corvane::ParameterBinder overdriveBinder;

    PendingParameterChanges pendingChanges;
    // Changes for silent models, kept back by the audio thread: the latest value of each index of the mask.
    static_assert (numParameters <= 64, "one bit of the mask per index");
    float deferredValues[numParameters] {};
    std::uint64_t deferredMask = 0;
    // Knob glides: the value each index last gave its model, the targets and step sizes of the gliding ones.
    float appliedValues[numParameters] {};
    float glideTargets[numParameters] {};
    float glideSteps[numParameters] {};
    std::uint64_t glidingMask = 0;
    // The duck of a model whose switch changed: its output gain falls from 1 to 0 over duckOutLength
    // samples, stays at 0 over duckSilentLength (set at silence, from the switches applied) while the
    // restarted circuit runs unheard, and rises again over duckInLength; the switches waiting in the mask
    // are applied at silence (duckPosition == duckOutLength), those that came later at the next duck's.
    AmplifierModel* duckedModel = nullptr;
    int duckPosition = 0;
    int duckOutLength = 1;
    int duckSilentLength = 0;
    int duckInLength = 1;
    int ultraLowSettleLength = 1;
    float duckedSwitchValues[numParameters] {};
    std::uint64_t duckedSwitchMask = 0;
    int glideChunk = 8;
    int glideStepCount = 1;
    std::atomic<int> pendingStompBoxesStatus{-1}; // -1 nothing pending, else 0 (off) or 1 (on)
    std::atomic<bool> stompBoxesOn{true};
};

/** One amplifier model with its fixed input and output equalisers and its trim. The block drives it only
    through the framework: rate, reset, processing mode, processing and its component's parameters, whose
    indices are the wrapped model's rows. */
class AmpSimulator::AmplifierModel : public Corvane::ProgrammableSpecializedAudioProcessor<double>
{
public:
    using FilterChain = Corvane::VicanekFilter<double>::Chain;
    using ModelPointer = Corvane::AutoPointer<AudioProcessorLite<double>, Corvane::ObjectAllocator>;
    using ChainPointer = Corvane::AutoPointer<FilterChain, Corvane::ObjectAllocator>;

    /** Takes ownership of the wrapper and the two chains (the passed pointers are left empty). */
    AmplifierModel (ModelPointer model, ChainPointer inputFilters, ChainPointer outputFilters, double outputGain,
                    float sampleRate);

    AudioProcessorLite<double>& getModel() { return *model; }
    FilterChain& getInputFilters() { return *inputFilters; }
    FilterChain& getOutputFilters() { return *outputFilters; }
    double getOutputGain() const { return outputGain; }

protected:
    void onSampleRateChange (float rate) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int n) override;
    void onParameterValueChange (int index, float value) override;

    using Corvane::ProgrammableSpecializedAudioProcessor<double>::onProcessMono;

private:
    ModelPointer model;
    ChainPointer inputFilters;
    ChainPointer outputFilters;
    double outputGain;
};
