#pragma once

#include <corvane_components/MessageThreadSignal.h>
#include <corvane_components/MidiLearnListener.h>

#include <corvane_audio/application/ApplicationDescriptor.h>
#include <corvane_audio/application/Event.h>
#include <corvane_audio/midi/MidiLearnHandler.h>
#include <corvane_audio/programs/ProgramBankAggregator.h>
#include <corvane_audio/undo/AbstractUndoRedoHandler.h>

#include <corvane_core/files/File.h>
#include <corvane_core/files/JuceFileConversion.h>
#include <corvane_core/text/JuceStringConversion.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Corvane
{
namespace juce_ext
{

/** The JUCE audio processor behind the application: the preset model (banks and the current program),
    program, session and non-persistent metadata, the MIDI learn handler and the undo history, and the
    hooks into which it turns JUCE's processor callbacks.

    The current bank is the aggregator's default bank and the current program that bank's default
    program. JUCE's own program interface is reduced to one program "Default"; the presets are reached
    only through the operations of this class.

    Threads: everything runs on the message thread except processBlock and the MIDI dispatch. On the
    audio thread a bound controller only sets the host parameter's value (an atomic) and calls
    onParameterValueChanged, which must then be real-time safe; everything that touches programs,
    metadata, banks or listeners (the program's copy of the value and the host's notification, learning
    commits, preset selection, tap tempo, and any message that found the binding maps busy) travels as a
    record through one preallocated lock-free queue; the audio thread then signals the message thread, which
    drains the queue at once (nothing polls it while no MIDI comes). MIDI that
    arrives on the message thread itself (a host without an audio thread, tests) is handled there at once. */
class AudioApplication : public juce::AudioProcessor,
                         public juce::AudioProcessorParameter::Listener,
                         public MidiLearnListener,
                         public MidiBindingChangeListener
{
public:
    /** The history of parameter gestures and metadata changes; applies values back into the application. */
    class UndoRedoHandler : public AbstractUndoRedoHandler
    {
    public:
        explicit UndoRedoHandler (AudioApplication& application);
        ~UndoRedoHandler() override;

        void beginRecordParameterValueChange (int index);
        void endRecordParameterValueChange (int index);
        void recordMetadataValueChange (const Variant& key, const Variant& oldValue, const Variant& newValue);

        int getNumPendingGestures() const { return pendingGestures.size(); }

    protected:
        void onUndo (const Action& action) override;
        void onRedo (const Action& action) override;

    private:
        void apply (const Action& action, const Variant& value);

        AudioApplication& application;
        HashMap<int, Action> pendingGestures;
    };

    /** Names that replace the reserved "Default" when a stored bank or program comes back. */
    static const String newNameForStoredDefaultBank;
    static const String newNameForStoredDefaultProgram;

    /** The descriptor is not owned and must outlive the application. */
    explicit AudioApplication (const ApplicationDescriptor* descriptor);
    ~AudioApplication() override;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    /** The new rate (onSampleRateChange), the new block size (onBlockSizeChange), then a memory reset
        (onMemoryReset): every preparation starts playing from rest. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Hands every message of the buffer to commitMidiLearn (while learning, stopping after it) or to
        onMidiMessage; for onProcessBlock implementations. */
    void handleIncomingMidi (const juce::MidiBuffer& midi);
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;

    //==============================================================================
    // The application's own operations
    virtual const ApplicationDescriptor* getProperties() const = 0;

    virtual void setCurrentProgram (int index, bool force);
    virtual void setCurrentProgram (const String& name, bool force);
    virtual void setCurrentBank (int index, bool reload);
    virtual void setCurrentBank (const String& name, bool reload);

    virtual const Variant& getMetadataValue (const String& key);
    virtual Result setMetadataValue (const String& key, const Variant& value);
    virtual const Variant& getSessionMetadataValue (const String& key);
    virtual Result setSessionMetadataValue (const String& key, const Variant& value);
    virtual const Variant& getNonPersistentMetadataValue (const String& key);
    virtual Result setNonPersistentMetadataValue (const String& key, const Variant& value);

    virtual ProgramBankAggregator& getProgramBanks();
    virtual Result updateProgramToLatestVersion (Program& program);
    virtual Result updateProgramBankToLatestVersion (ProgramBank& bank);
    virtual const Program::BackwardCompatibilityHandler* getProgramBackwardCompatibilityHandler() { return nullptr; }
    virtual void resetMemory();

    virtual void registerParameters (const Program& prototype);
    virtual void registerProgramBanks (const File& folder, const String& extension, const String& defaultBankName,
                                       const Program& prototype);
    virtual void registerProgramsFromSubFolders (const File& root, const String& extension,
                                                 const String& defaultBankName, const Program& prototype);
    virtual bool createProgramFilesFromBankFiles (const File& bankFolder, const String& bankExtension,
                                                  const File& programsRoot, const String& programExtension,
                                                  const Program& prototype);
    virtual void registerSessionMetadata (const String& key, const Variant& value);
    virtual void registerNonPersistentMetadata (const String& key, const Variant& value);
    virtual void registerMidiLearnHandler (std::unique_ptr<MidiLearnHandler>& handler);

    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int index, bool starting) override;

    virtual Result setMetadataValueInternal (const String& key, const Variant& value);
    virtual void updateProgramBanksToLatestVersion();
    virtual void reloadCurrentProgram();
    virtual void refreshProgramBanksRetainingState (Program& program);
    virtual juce::AudioPlayHead::CurrentPositionInfo& updateAndGetCurrentPositionInfo();

    //==============================================================================
    // Hooks
    virtual void onParameterValueChanged (int, float) {}
    virtual Result onMetadataValueChangeRequested (const String&, const Variant&) { return Result::OK; }
    virtual Result onSessionMetadataValueChangeRequested (const String&, const Variant&) { return Result::OK; }
    virtual Result onNonPersistentMetadataValueChangeRequested (const String&, const Variant&) { return Result::OK; }
    virtual void onMetadataValueChanged (const String&, const Variant&) {}
    virtual void onSessionMetadataValueChanged (const String&, const Variant&) {}
    virtual void onNonPersistentMetadataValueChanged (const String&, const Variant&) {}
    virtual void onCurrentStateRequested() {}
    virtual void onCurrentProgramChange() {}
    virtual void onMemoryReset() {}
    virtual void onSampleRateChange (float) {}
    virtual void onBlockSizeChange (int) {}
    virtual void onReleaseResources() {}
    virtual void onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;

    void onMidiLearn (const MidiLearnRequest& request) override;
    virtual void onMidiMessage (const juce::MidiMessage& message);
    virtual void onMidiMessageSpecialBinding (const MidiBinding& binding);
    virtual void onMidiMessageTap (const MidiBinding& binding);
    void onPresetMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding& binding,
                                     MidiBindingChangeType::Value change) override;
    void onGlobalMidiBindingChanged (MidiBindingChangeBroadcaster*, const MidiBinding&, MidiBindingChangeType::Value) override {}
    virtual Result onUpdateProgramToLatestVersion (Program&) { return Result::OK; }
    virtual Result onUpdateProgramBankToLatestVersion (ProgramBank&) { return Result::OK; }
    virtual Result onCustomEventReceived (const Event& event);

    //==============================================================================
    // MIDI learn (non-virtual entry points)
    void enableMidiLearn (MidiBinding::Type::Value type, int target, float minValue, float maxValue, const Variant& data,
                          bool tap, const MidiMessageReference* replaced);
    void commitMidiLearn (const juce::MidiMessage& message, bool stop);
    void disableMidiLearn();
    MidiLearnHandler* getMidiLearnHandler() const { return midiLearnHandler.get(); }

    UndoRedoHandler& getUndoRedoHandler() { return undoRedoHandler; }
    const juce::AudioPlayHead::CurrentPositionInfo& getPositionInfo() const { return positionInfo; }
    const HashMap<String, Variant>& getSessionMetadata() const { return sessionMetadata; }
    const HashMap<String, Variant>& getNonPersistentMetadata() const { return nonPersistentMetadata; }

    /** The current program (the current bank's default program); a bank must exist. */
    Program& getCurrentProgramObject();

    /** Runs the special action of a binding (next, previous or a chosen preset) on the calling thread;
        the message-thread half of onMidiMessageSpecialBinding. */
    void performSpecialBindingAction (int target, const Variant& data);
    /** Runs the tap action of a tap binding taken at timeMillis on the calling thread (message thread). */
    void performTapAction (long long timeMillis, float minValue, float maxValue, int target);

    /** Message thread: an application's own special action (see postSpecialAction), with the time the
        audio thread gave it. Does nothing here. */
    virtual void performSpecialAction (int target, long long timeMillis);

    /** Message thread: does the MIDI work the audio thread queued, in order; returns the number of records
        done. The audio thread's signal calls it as soon as the message thread is free after a block that
        queued work. */
    int performPendingMidiWork();
    /** Records that did not fit the queue (it holds 1024; a count above 0 means MIDI was lost). */
    int getLostMidiWorkCount() const { return lostMidiWork.load (std::memory_order_relaxed); }

    /** Message thread: what went wrong with a stored file while no window could say so (a bank or bindings
        file that could not be read, a damaged state, a failed write). The editor shows and takes them. */
    void addFileNotice (const juce::String& text) { fileNotices.addIfNotAlreadyThere (text); }
    bool hasFileNotices() const { return ! fileNotices.isEmpty(); }

    /** The most values the session map may hold once a state block is read (the application registers a
        handful). A block's names come from a file anyone can edit and, chosen so, all share one chain of the
        map: a block that would leave more is refused as a whole, with a notice, and changes nothing. */
    static constexpr int maxSessionMetadataEntries = 256;
    /** The largest state block read (one preset and the session settings take kilobytes); a larger one is
        refused with a notice, and nothing changes. */
    static constexpr int maxStateBytes = 8 * 1024 * 1024;

    /** The file the state blocks given to setStateInformation come from, when the application keeps them
        itself (the stand-alone application's settings file); none (the default) in a host. When a block
        cannot be read, this file is kept beside itself as a numbered backup ("<name>.bak", then ".bak.2",
        ...) before anything writes it again, and the notice names the backup. */
    void setStateFile (const File& file) { stateFile = file; }
    /** Message thread: the stored state cannot be used (its stored text does not decode into a block, or the
        block holds no state that parses). Nothing is restored; the player is told, with the state file
        kept as a backup first. */
    void reportUnusableState();
    juce::StringArray takeFileNotices()
    {
        juce::StringArray taken;
        taken.swapWith (fileNotices);
        return taken;
    }

protected:
    /** The host parameter at index, or null. */
    juce::AudioProcessorParameter* getHostParameter (int index) const;

    /** From onMidiMessageSpecialBinding, on any thread: has performSpecialAction (target, timeMillis) run on
        the message thread. On the audio thread it goes through the preallocated MIDI work queue (no heap,
        no lock); on the message thread it is posted. */
    void postSpecialAction (int target, long long timeMillis);

private:
    /** One piece of MIDI work for the message thread; plain data, copied into the preallocated queue. */
    struct MidiWork
    {
        enum Kind : std::uint8_t
        {
            parameterMoved, ///< the audio thread moved parameter index: program, undo and listeners take its value
            message,        ///< a whole message to dispatch on the message thread (the binding maps were busy)
            learning,       ///< a message for the learning loop
            special,        ///< the preset action of special target index, bound to the message
            tap,            ///< a tap at time on target index, within minValue..maxValue
            action          ///< the application's own special action of target index, at time
        };
        Kind kind = message;
        int index = 0;
        float value = 0.0f, minValue = 0.0f, maxValue = 0.0f;
        long long time = 0;
        std::uint8_t bytes[3] { 0, 0, 0 };
        int size = 0;
    };

    void postMidiWork (MidiWork work, const juce::MidiMessage* source); // audio thread
    void postTap (int target, float minValue, float maxValue);          // audio thread
    void dispatchOnMessageThread (const juce::MidiMessage& message);
    void dispatchOnAudioThread (const juce::MidiMessage& message);

    const ApplicationDescriptor* descriptor;
    juce::AudioPlayHead::CurrentPositionInfo positionInfo;
    ProgramBankAggregator programBanks;
    UndoRedoHandler undoRedoHandler;
    std::unique_ptr<MidiLearnHandler> midiLearnHandler;
    juce::StringArray fileNotices;
    File stateFile;

    /** Tells the player that the saved state could not be read (why: the reason in brackets; what: the rest
        of the notice), keeping the state file as a backup first when there is one. */
    void reportUnreadableState (const juce::String& what, const juce::String& why = "they are damaged");
    /** Whether the members of a block's "Session Metadata" leave the session map within
        maxSessionMetadataEntries (a name the map holds already adds nothing). */
    bool sessionMetadataFits (const NamedVariantSet& members) const;
    HashMap<String, Variant> sessionMetadata { 16, 0.75f };
    HashMap<String, Variant> nonPersistentMetadata { 16, 0.75f };
    moodycamel::ConcurrentQueue<MidiWork> midiWork { 1024, 1, 0 };
    moodycamel::ProducerToken midiWorkProducer { midiWork }; // used by the audio thread only
    std::atomic<int> lostMidiWork { 0 };
    MessageThreadSignal midiWorkSignal { [this] { performPendingMidiWork(); } }; // raised by postMidiWork
    std::unique_ptr<std::atomic<bool>[]> movedParameterPending; // set up with the host parameters
    int movedParameterCount = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioApplication)
    JUCE_DECLARE_NON_COPYABLE (AudioApplication)
};

} // namespace juce_ext
} // namespace Corvane
