#pragma once

#include "application/ApplicationMetadata.h"
#include "application/ApplicationParameters.h"
#include "application/PluginInitializer.h"
#include "application/PresetVersionUpdater.h"
#include "application/SwitchDuck.h"
#include "binders/AmpSimParameterBindings.h"
#include "binders/CabSimParameterBindings.h"
#include "binders/DelayParameterBindings.h"
#include "binders/NoiseGateParameterBindings.h"
#include "binders/ReverbParameterBindings.h"
#include "binders/TunerParameterBindings.h"
#include "chain/ChainModules.h"
#include "chain/ModelCabinetHold.h"
#include "properties/PluginProperties.h"
#include "OrbalinManager.h"
#include "usage_reporting/PluginProcessorReporter.h"

#include <corvane_components/AudioApplication.h>
#include <corvane_dsp/SmoothGlide.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>

/** The application's audio processor: owns the signal chain (tuner, gates, delays and reverbs before the
    amplifier and after the cabinet, the oversampled amplifier pair, the cabinet block, meters) and the
    preset store, and translates the 92 application parameters and the metadata into the blocks' settings.

    Built and destroyed on the message thread, wholly before and after the audio callback uses it.
    Scalars the audio thread reads (gains, routing) are atomics; work that must not run on the audio
    thread is handed over: a cabinet swap asked for by MIDI is done when the message thread takes the
    parameter change over from the MIDI queue, the memory reset of a delay or reverb being switched on at
    the next block start. onParameterValueChanged reads no program or metadata on the audio thread. */
class QRVVelmoraQJAudioApplication : public Corvane::juce_ext::AudioApplication
{
public:
    using Metadata = ApplicationMetadata;

    /** The input meters show the input peaks divided by this. */
    static constexpr float inputMeterScalingFactor = 3.0f;

    /** Answers the host's question about the parameter ids of earlier plug-in versions: every class id
        gets the 92 entries index -> parameter name. */
    class QRVVelmoraQJVST3ClientExtensions : public juce::VST3ClientExtensions
    {
    public:
        explicit QRVVelmoraQJVST3ClientExtensions (QRVVelmoraQJAudioApplication& owner) : processor (owner) {}
        std::map<uint32_t, juce::String> getCompatibleParameterIds (const juce::String& classId) const;

    private:
        QRVVelmoraQJAudioApplication& processor;
    };

    QRVVelmoraQJAudioApplication();
    ~QRVVelmoraQJAudioApplication() override;

    static const Corvane::File& getProgramBanksFolder();
    static PluginInitializer& getPluginInitializer();
    static const juce::StringArray& getDelaySignatures();

    /** Whether the process is the stand-alone application (tap tempo and the stand-alone play head). */
    static bool isStandaloneProcess();

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    juce::VST3ClientExtensions* getVST3ClientExtensions();
    const Corvane::ApplicationDescriptor* getProperties() const override;
    Corvane::ProgramBankAggregator& getProgramBanks() override;

    void parameterValueChanged (int index, float value) override;
    Corvane::Result setMetadataValueInternal (const Corvane::String& key, const Corvane::Variant& value) override;
    void refreshProgramBanksRetainingState (Corvane::Program& program) override;
    void onParameterValueChanged (int index, float value) override;
    Corvane::Result onMetadataValueChangeRequested (const Corvane::String& key, const Corvane::Variant& value) override;
    void onMetadataValueChanged (const Corvane::String& key, const Corvane::Variant& value) override;
    void onSessionMetadataValueChanged (const Corvane::String& key, const Corvane::Variant& value) override;
    /** Prepares the chain for the rate and block size, then warms it up on the preparing thread, so the
        first block played costs what a steady one does and sounds as it would without the warm-up: the
        amplifiers' knob changes waiting for a block are applied (the right amplifier's pile up while mono
        routing leaves it idle), and every other module of the mono and stereo paths runs silent blocks
        (its code and memory first touched here) and has its memory reset afterwards. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    /** On by default; tests compare against a chain prepared without it. */
    void setWarmUpOnPrepare (bool enabled) { warmUpOnPrepare = enabled; }
    void onMemoryReset() override;
    void onSampleRateChange (float rate) override;
    void onBlockSizeChange (int blockSize) override;
    void onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void onMidiMessageSpecialBinding (const Corvane::MidiBinding& binding) override;
    void performSpecialAction (int target, long long timeMillis) override;
    /** Loads the current program into the chain. One that comes while the cabinet of an earlier change is
        still on its way (rendering or warming up unheard), and that changes both the amplifier model and
        a heard built-in cabinet, makes the model (with the rest of the amplifier section) wait for its
        cabinet, which replaces the one on its way, and fade in with it, as with the cabinet locked to the
        amplifier: the new model is never heard through a cabinet two changes old. */
    void reloadCurrentProgram() override;

    using Corvane::juce_ext::AudioApplication::setCurrentBank;
    void setCurrentBank (int index);
    Corvane::Result updateProgramBankToLatestVersion (Corvane::ProgramBank& bank) override;
    Corvane::Result onProgramUpdateRequested (Corvane::Program& program) const;

    //==============================================================================
    // Read access for the views and for tests.
    float getInputGain() const { return inputGain.load (std::memory_order_relaxed); }
    float getOutputGain() const { return outputGain.load (std::memory_order_relaxed); }
    int getRouting() const { return routing.load (std::memory_order_relaxed); }
    ChainPeakHolder& getInputPeakHolder() { return inputPeakHolder; }
    ChainPeakDetector& getInputMeterLeft() { return inputMeterLeft; }
    ChainPeakDetector& getInputMeterRight() { return inputMeterRight; }
    ChainPeakDetector& getOutputMeterLeft() { return outputMeterLeft; }
    ChainPeakDetector& getOutputMeterRight() { return outputMeterRight; }
    ChainTuner& getTuner() { return *tuner; }
    ChainNoiseGate& getGate (int i) { return i == 0 ? gateA : gateB; }
    ChainDelay& getDelay (int i) { return i == 0 ? *delayA : (i == 1 ? *delayB : *delayC); }
    ChainReverb& getReverb (int i) { return i == 0 ? *reverbA : (i == 1 ? *reverbB : *reverbC); }
    ChainOversampler& getOversampler() { return *oversampler; }
    ChainAmpSimulator& getAmpSimulator (int i);
    ChainCabSimulator& getCabSimulator() { return *cabSimulator; }
    /** The amplifiers' hold for a cabinet that changes with their model. */
    ModelCabinetHold& getModelCabinetHold() { return modelHold; }
    bool isDelayMemoryResetPending() const { return delayMemoryResetRequested.load(); }
    bool isReverbMemoryResetPending() const { return reverbMemoryResetRequested.load(); }
    const Corvane::Program& getPrototypeProgram() const { return prototypeProgram; }
    const PresetVersionUpdater::LegacyNames& getLegacyIRNames() const { return legacyIRNames; }
    const Corvane::ParameterBinder& getBinder (int i) const;
    PluginProcessorReporter& getUsageReporter() { return reporter; }

    /** Once the input has been exactly silent and the chain's output below quietPeak for a second plus
        the longest delay, blocks skip the chain and play zeros, until the input or any setting changes.
        On by default; tests compare against the chain run throughout. */
    void setIdleSkipEnabled (bool enabled) { idleSkipEnabled.store (enabled, std::memory_order_relaxed); }
    /** Whether the last block skipped the chain. */
    bool isSkippingChain() const { return skippingChain.load (std::memory_order_relaxed); }

    /** The chain's output peak (before the output level) below which it counts as decayed, about -160 dBFS. */
    static constexpr float quietPeak = 1.0e-8f;

private:
    void applyCabinetLock (float ampModel);
    /** Whether loading program changes the amplifier model and the built-in cabinet of a slot it plays. */
    bool changesModelAndHeardCabinet (const Corvane::Program& program);
    void switchEffectOn (int positionIndex, std::atomic<bool>& on, Corvane::AudioProcessor& a, Corvane::AudioProcessor& b,
                         Corvane::AudioProcessor& c, std::atomic<bool>& resetRequest);
    void applyPosition (bool on, float position, Corvane::AudioProcessor& a, Corvane::AudioProcessor& b,
                        Corvane::AudioProcessor& c);
    /** A parameter's current value from its host parameter (an atomic), or from the program without one. */
    float currentValue (int index);
    void scanProgramBanks();
    /** Something that may change what the chain plays happened: the next block runs the chain. */
    void markChainChanged() { chainChanges.fetch_add (1, std::memory_order_release); }
    /** Audio thread: multiplies a (and b when not null) by the glide's values, sample by sample. */
    static void applyGlidingGain (Corvane::SmoothGlide<float>& glide, float* a, float* b, int n);
    /** Audio thread: whether this block, of silent input, may play zeros instead of running the chain. */
    bool mayPlayZeros();
    /** Samples of silent input and quiet output before the chain may be skipped: a second, and the longest
        delay so an echo still travelling through a line comes out first. */
    std::int64_t quietSamplesNeeded() const;
    void warmUp (int blockSize);
    /** Audio thread, running the chain again: the reverbs' modulation catches up on the skipped samples. */
    void catchUpSkippedSamples (bool stereo);
    /** Audio thread, before the chain: lets the amplifier models held for a locked cabinet fade in with it. */
    void releaseModelsWithTheirCabinet (int n);
    /** Audio thread, after the cabinet, before the delay after it: keeps that delay's intake shut, once it
        is switched on, while the amplifier still changes over from the model being left (see onProcessBlock). */
    void holdPostCabinetDelayIntake (int n);
    /** Audio thread, between blocks, the chain silent: the routing r plays from the next block; a chain
        that comes into play starts from rest. */
    void applyRouting (int r);
    /** Audio thread, between blocks: amplifier i's models and overdrive start from rest (the idle state
        each settled at), its waiting knob changes left to come as they would. */
    void restAmplifier (int i);
    /** Audio thread, between blocks, amplifier i just restarted from rest and not yet heard: it runs on
        silence for restSettleSeconds, so it plays from the operating point of the knobs it has now. */
    void settleAmplifier (int i);
    /** Hands "Amp Status" to the amplifier of both channels (each takes it at its next block). */
    void applyAmplifierStatus (float value);

    template <typename Module>
    void setOnThree (Module& a, Module& b, Module& c, int moduleIndex, float value);

    /** The left and right amplifier simulators, built together (each builds its models together). */
    struct AmplifierPair
    {
        std::unique_ptr<ChainAmpSimulator> amps[2];
    };
    static AmplifierPair buildAmplifiers();
    static std::future<AmplifierPair> startBuildingAmplifiers();
    /** Builds the process-wide cabinet library (once per process) on another thread; the cabinet
        simulator's engines wait for it when they need it. */
    static std::future<void> startBuildingCabinetLibrary();
    /** The chain's other blocks that take long to build (the tuner's analysis, the delay and reverb
        memories, the oversampler, the cabinet simulator), built at the same time. */
    struct Blocks
    {
        std::unique_ptr<ChainTuner> tuner;
        std::unique_ptr<ChainDelay> delays[3];
        std::unique_ptr<ChainReverb> reverbs[3];
        std::unique_ptr<ChainOversampler> oversampler;
        std::unique_ptr<ChainCabSimulator> cabSimulator;
    };
    static Blocks buildBlocks();

    // Building the amplifier models and the other long blocks is most of the construction: both start
    // first, on other threads, and run while the members below are built and the constructor's body
    // reads the banks; the body then takes them. The cabinet library starts with them, so the cabinet
    // simulator finds it (nearly) built.
    std::future<AmplifierPair> amplifierBuild;
    std::future<void> cabinetLibraryBuild;
    std::future<Blocks> blockBuild;
    ChainPeakHolder inputPeakHolder;
    std::unique_ptr<ChainTuner> tuner;
    ChainNoiseGate gateA, gateB;
    std::unique_ptr<ChainDelay> delayA, delayB, delayC;
    std::unique_ptr<ChainReverb> reverbA, reverbB, reverbC;
    std::unique_ptr<ChainOversampler> oversampler; ///< owns the amplifier pair
    ChainPeakDetector inputMeterLeft, inputMeterRight, outputMeterLeft, outputMeterRight;
    std::unique_ptr<ChainCabSimulator> cabSimulator;
    ModelCabinetHold modelHold;
    std::atomic<float> inputGain { 2.0f };
    std::atomic<float> outputGain { 1.0f };
    /** How long the input and output levels take to reach a new value. */
    static constexpr double levelGlideMillis = 10.0;
    Corvane::SmoothGlide<float> inputGlide { 2.0f };  ///< audio thread: the input gain as it moves
    Corvane::SmoothGlide<float> outputGlide { 1.0f }; ///< audio thread: the output gain as it moves
    bool levelsPlayed = false; ///< a block has played since preparing or the last reset (else no glide)
    Corvane::Program prototypeProgram;
    TunerParameterBindings tunerBindings;
    NoiseGateParameterBindings noiseGateBindings;
    DelayParameterBindings delayBindings;
    ReverbParameterBindings reverbBindings;
    AmpSimParameterBindings ampSimBindings;
    CabSimParameterBindings cabSimBindings;
    std::atomic<int> routing { 0 };  ///< the routing asked for (0 mono, 1 mono to stereo, 2 stereo)
    std::atomic<float> amplifierStatus { 0.5f }; ///< "Amp Status" as asked for (on from 0.5)
    // A routing change takes the chain's input, the input of the reverb after the cabinet and the output
    // down to silence, the amplifier switched the amplifier's; the change is made there and the sound
    // comes up again (audio thread; the ducks of a change move in step).
    // The routing's ducks go down over twice an amplifier switch's length: a routing change comes with a
    // preset and takes the whole output down, and a clean model's note, whose own treble lies near
    // -118 dBFS, read the shape of a 5 ms fall above 4 kHz.
    static constexpr double routingDuckOutSeconds = 2.0 * AmpSimulator::switchDuckOutSeconds;
    SwitchDuck routingInputDuck, routingReverbDuck, routingDuck, amplifierInputDuck, amplifierDuck;
    std::array<SwitchDuck*, 5> allDucks()
    {
        return { &routingInputDuck, &routingReverbDuck, &routingDuck, &amplifierInputDuck, &amplifierDuck };
    }
    /** How long an amplifier restarted from rest runs on silence before it is heard: a model's rest is the
        operating point it settled at when built, and with other knobs since it takes a few milliseconds
        to move to theirs, with treble on the way. */
    static constexpr double restSettleSeconds = 0.01;
    std::array<double, 512> settleScratch {}; ///< audio thread: the silence a settling amplifier runs on
    int playedRouting = 0;
    float playedAmplifierStatus = 0.5f;
    /** Until the first block after preparing, "Amp Status" reaches the amplifiers at once. */
    std::atomic<bool> chainHasPlayed { false };
    PresetVersionUpdater::LegacyNames legacyIRNames { 16, 0.75f };
    std::unique_ptr<OrbalinManager> orbalinManager;
    PluginProcessorReporter reporter;
    std::unique_ptr<QRVVelmoraQJVST3ClientExtensions> vst3Extensions;

    // Hand-overs from the audio thread.
    std::atomic<bool> delayMemoryResetRequested { false };
    std::atomic<bool> reverbMemoryResetRequested { false };
    std::atomic<bool> delayOn { false };  ///< "Delay Status" as last applied to the modules
    std::atomic<bool> reverbOn { false }; ///< "Reverb Status" as last applied to the modules

    // Skipping the chain on silence. The counter is bumped from any thread; the rest is the audio thread's.
    std::atomic<unsigned> chainChanges { 0 };
    std::atomic<bool> idleSkipEnabled { true };
    bool warmUpOnPrepare = true;
    std::atomic<bool> skippingChain { false };
    unsigned chainChangesSeen = 0;
    std::int64_t quietSamples = 0;   ///< consecutive samples of silent input and quiet chain output
    std::int64_t skippedSamples = 0; ///< samples played as zeros since the chain last ran
    bool postCabinetDelayWaits = false;       ///< the delay after the cabinet came on: its intake waits
    std::int64_t postCabinetDelayWaited = 0;  ///< samples it has waited
    bool modelWaitsForCabinet = false; ///< message thread: a program load whose model follows its cabinet

    JUCE_DECLARE_NON_COPYABLE (QRVVelmoraQJAudioApplication)
};

/** The stand-alone holder's factory: a new application processor, owned by the caller. */
juce::AudioProcessor* createPluginFilter();
