#pragma once

#include <corvane_audio/dsp/SpecializedAudioProcessorSplitterMerger.h>
#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_core/containers/LinkedHashMap.h>
#include <corvane_core/containers/Set.h>
#include <corvane_core/memory/Singleton.h>
#include <models/Sorvan.h>
#include <models/Talvik4.h>
#include <models/Talvik4CabinetHandler.h>
#include <corvane_dsp/SmoothGlide.h>
#include <core/cabinet/CabSlotSource.h>

#include <functional>
#include <memory>
#include <vector>

/** The speaker-cabinet stage of the chain: two cabinet slots heard together or alone.

    Each slot is either the microphone-position engine (Talvik4) coloured by one of the 64 built-in
    cabinets, or the user impulse-response convolver (Sorvan) playing a WAV file. "Balance" mixes the
    slots. The block processes dual mono: the left channel runs through the left instance of each slot,
    the right channel through the right one, and a splitter/merger per channel sums the two slots.

    All eight engines and convolvers live as long as the block; choosing between them only changes what
    a slot's source plays (CabSlotSource: the incoming one primed unheard, then cross-faded, so a switch
    never steps, also with no file loaded, where the convolver plays the input through its filters).
    Rate and block-size changes reach all of them, so a slot switch (which may happen on the audio
    thread when a MIDI binding drives "Cab Model") configures nothing and loads nothing. The balance
    travels to each merger as one record of both gains. Choosing the built-in cabinet the slot already
    has does nothing; another one is rendered off the audio thread and faded in.

    "Cab Status" never steps the signal: switched off, the cabinets' output is cross-faded to the dry
    signal over statusFadeMillis and the cabinets keep running meanwhile, so that switched on again they
    fade in from a running state, never from silence.
*/
class CabSimulator : public Corvane::ProgrammableSpecializedAudioProcessor<float>
{
public:
    struct Metadata
    {
        static const Corvane::String Cab1IRPath;
        static const Corvane::String Cab1InternalCabinetModel;
        static const Corvane::String AmpLock;
        static const Corvane::String Cab2IRPath;
        static const Corvane::String Cab2InternalCabinetModel;
    };

    enum Parameter
    {
        CabStatus = 0, CabModel, CabMicX, CabMicY, CabMicZ, CabMicW, CabHPF, CabLPF, CabResonance, CabPhase, CabLevel,
        Cab2Model, Cab2MicX, Cab2MicY, Cab2MicZ, Cab2MicW, Cab2HPF, Cab2LPF, Cab2Resonance, Cab2Phase, Cab2Level,
        Balance, NumParameters
    };

    /** One built-in cabinet: display name, category and its own peak-normalised copy of the samples. */
    class BuiltInIR
    {
    public:
        BuiltInIR (const Corvane::String& displayName, const Corvane::String& category, const float* source, int length,
                   float peak);
        virtual ~BuiltInIR();
        BuiltInIR (const BuiltInIR&) = delete;
        BuiltInIR& operator= (const BuiltInIR&) = delete;

        const Corvane::String& getDisplayName() const { return displayName; }
        const Corvane::String& getCategory() const { return category; }
        const float* getSamples() const { return samples; }
        int getLength() const { return length; }
        float getSampleRate() const { return sampleRate; }

    private:
        Corvane::String displayName;
        Corvane::String category;
        float* samples;
        int length;
        float sampleRate = 44100.0f;
    };

    /** The process-wide library: the engine's grid (from the embedded package), the 64 built-in
        cabinets and, for each, the 2048-tap matching filter that gives the engine at the default
        microphone position the magnitude response of the cabinet. Built once, read-only afterwards. */
    class CabinetHandler : public Corvane::Singleton<CabinetHandler>
    {
    public:
        using Table = Corvane::LinkedHashMap<Corvane::String, BuiltInIR*>;
        using Filters = Corvane::LinkedHashMap<Corvane::String, float*>;

        virtual ~CabinetHandler();

        const Table& getBuiltInIrs() const { return builtInIrs; }
        const Corvane::Set<Corvane::String>& getCategories() const { return categories; }
        /** The matching filter of an id (grid-length taps), or null for an unknown id. */
        const float* getFilter (const Corvane::String& id) const;
        const Corvane::RadialIR4DCabinetProcessor::IRHandler* getGrid() const { return package->getIRHandler(); }
        int getFilterLength() const { return getGrid()->ns; }
        const Corvane::Talvik4CabinetHandler& getPackage() const { return *package; }

    private:
        friend class Corvane::Singleton<CabinetHandler>;
        CabinetHandler();
        void addEntry (const char* id, const char* displayName, int categoryIndex, const float* source, int length,
                       float peak);

        std::unique_ptr<Corvane::Talvik4CabinetHandler> package;
        Table builtInIrs { 16, 0.75f };
        Filters filters { 16, 0.75f };
        Corvane::Set<Corvane::String> categories;
    };

    /** How long the cross-fade between the cabinets and the dry signal takes when the status is switched. */
    static constexpr double statusFadeMillis = 10.0;
    /** How long the slots' shares take to reach a new balance, and how long a slot that was silent runs
        unheard before its share rises. */
    static constexpr double balanceGlideMillis = 10.0;
    static constexpr double balancePrimeMillis = 30.0;

    explicit CabSimulator (float sampleRate);
    ~CabSimulator() override;

    using Merger = Corvane::SpecializedAudioProcessorSplitterMerger<float, 2>;

    Corvane::Talvik4& getEngine (int slot, int channel) { return *engines[slot * 2 + channel]; }
    Corvane::Sorvan& getConvolver (int slot, int channel) { return *convolvers[slot * 2 + channel]; }
    Merger& getMerger (int channel) { return channel == 0 ? *leftMerger : *rightMerger; }
    CabSlotSource& getSource (int slot, int channel) { return *sources[slot * 2 + channel]; }

    /** Does the engines' pending microphone and cabinet renderings now, on the calling thread (never the
        audio thread); the microphone worker does the same on its own. True when any became ready. */
    bool renderPendingChanges();

    /** Audio thread: whether a cabinet a slot plays is fading in, or a slot changes between the built-in
        cabinet and the user file. The fade moves on only while the block is processed, so an owner that
        stops processing silence asks first. (A rendering waiting for a
        slot is taken at the slot's next block; one for a slot muted by the balance waits for it to sound,
        skipped or not.) */
    bool isCabinetFading();
    /** Whether a slot that sounds has a cabinet or microphone change still on its way to being heard (not
        yet rendered, waiting, warming up or fading in). Any thread (a glance: the answer may change at
        once). */
    bool isCabinetChangeOnItsWay();
    /** Audio thread: how long the cabinet fade under way still lasts (the longest of the sounding slots'),
        in seconds; 0 when none is heard yet (none runs, or the incoming core still warms up unheard). */
    double getCabinetFadeSecondsLeft();

protected:
    void onSampleRateChange (float rate) override;
    void onBlockSizeChange (int n) override;
    void onMemoryReset() override;
    void onProcessMono (float* in, float* out, int n) override;
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override;
    void onProcessMonoBypass (float* in, float* out, int n) override;
    void onProcessStereoBypass (float* inL, float* inR, float* outL, float* outR, int n) override;
    void onParameterValueChange (int index, float value) override;
    void onMetadataValueChange (const Corvane::String& key, const Corvane::Variant& value) override;
    Corvane::Result onMetadataValueChangeRequested (const Corvane::String& key, const Corvane::Variant& value) override;

private:
    template <typename Function>
    void forEachSlotProcessor (Function&& f);
    /** Calls f on every engine and convolver, each on its own thread, and returns when all are done
        (never on the audio thread). */
    void forEachSlotProcessorAtOnce (const std::function<void (AudioProcessor&)>& f);
    /** The cabinets (inR null for mono), cross-faded with the dry signal by the glide of their share
        towards share (1 on, 0 off). */
    void processFaded (float* inL, float* inR, float* outL, float* outR, int n, float share);

    std::unique_ptr<Corvane::Talvik4> engines[4];   // 1L, 1R, 2L, 2R
    std::unique_ptr<Corvane::Sorvan> convolvers[4]; // "Convolver1L", "Convolver1R", "Convolver2L", "Convolver2R"
    std::unique_ptr<CabSlotSource> sources[4];       // what each slot plays on each channel, as the engines
    std::unique_ptr<Merger> leftMerger;
    std::unique_ptr<Merger> rightMerger;
    const float* slotFilters[2] { nullptr, nullptr }; // the built-in cabinet's filter each slot's engines have
    Corvane::SmoothGlide<float> cabinetShare { 1.0f }; // audio thread: 1 the cabinets, 0 the dry signal
    bool playedSinceReset = false;                     // audio thread
    std::vector<float> dry[2];                         // the dry signal of a piece being faded
};
