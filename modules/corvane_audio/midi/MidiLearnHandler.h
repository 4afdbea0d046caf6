#pragma once

#include <corvane_audio/midi/MidiBindingChangeBroadcaster.h>
#include <corvane_audio/midi/MidiLearnMessage.h>
#include <corvane_audio/midi/MidiMessageReference.h>
#include <corvane_audio/programs/Program.h>

#include <corvane_core/containers/HashMap.h>
#include <corvane_core/containers/Set.h>
#include <corvane_core/files/File.h>
#include <corvane_core/values/Result.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Corvane
{

/** The store of every MIDI binding (preset and global scope, controller and program numbers) and the
    learner that creates them.

    Threads: the audio thread dispatches incoming messages (visitBindings); everything else, learning
    commits included, runs on the message thread. The four binding maps are guarded by a small spin
    lock: the message thread holds it only for short edits (imports build their maps outside it and swap
    them in) and waits for it; the audio thread only ever tries it and never waits. A message that finds
    the maps busy is not dropped: its owner hands it to the message thread (visitBindings answers false).
    Listeners are called, and the global bindings file is written, with the lock released; getters
    return copies taken while it is held.

    The global bindings file is rewritten after every change of a global binding, through the safe
    replace routine (a crash never leaves it empty), by the write scheduler when one is set (the
    application points it at its message thread), otherwise at once. */
class MidiLearnHandler : public MidiBindingChangeBroadcaster
{
public:
    using BindingSet = Set<MidiBinding>;
    using BindingMap = HashMap<std::uint8_t, BindingSet>;

    /** Copies the arguments, then loads the global bindings from the file: every entry that can be read
        (a missing file gives none). When something was dropped, getGlobalBindingsNotice says so and the
        file is kept as a numbered backup before it is first written over; a file that cannot be opened
        at all is never written over. */
    MidiLearnHandler (const Program& prototype, const File& globalBindingsFile, const String& metadataKey);
    ~MidiLearnHandler() override;

    MidiLearnHandler (const MidiLearnHandler&) = delete;
    MidiLearnHandler& operator= (const MidiLearnHandler&) = delete;

    const String& getMetadataKey() const { return metadataKey; }
    const File& getGlobalBindingsFile() const { return globalBindingsFile; }
    const Program& getPrototypeProgram() const { return prototypeProgram; }

    /** Called, on the thread of a learning commit, when the global file must be rewritten; it should
        post persistGlobalBindings() to the message thread. Set on the message thread before learning. */
    void setGlobalBindingsWriteScheduler (std::function<void()> scheduler);

    //==============================================================================
    /** Arms learning for the binding's scope and target; reference names the message of the binding
        being re-learned, or is null. */
    void startLearningLoop (MidiBinding binding, const MidiMessageReference* reference);
    /** Binds the message under the learning rules (message thread: it waits for the maps) and returns a
        copy of the binding made; empty when not learning. */
    std::optional<MidiBinding> saveCurrentLearning (const MidiLearnMessage& message, bool stop);
    void stopLearningLoop() { learning.store (false); }
    bool isLearning() const { return learning.load(); }
    /** A copy of the binding being learned. */
    MidiBinding getCurrentLearning() const;

    //==============================================================================
    /** Message thread: the preset map of the message type holds a non-empty set for the number, or else
        the global one does. */
    bool hasCCBinding (std::uint8_t number) const;
    bool hasPCBinding (std::uint8_t number) const;
    /** Message thread: the preset set of the number when not empty, otherwise the global set (call only
        after has...Binding answered true). */
    const BindingSet& getCCBindings (std::uint8_t number) const;
    const BindingSet& getPCBindings (std::uint8_t number) const;

    /** Audio thread: calls fn (const MidiBinding&) for every binding that a message of that type and number
        drives (preset bindings hide global ones on the same number). Takes nothing when the maps are
        busy and answers false; otherwise true. Allocates nothing. fn must not call into this handler. */
    template <typename Function>
    bool visitBindings (MidiMessageType::Value messageType, std::uint8_t number, Function&& fn) const
    {
        if (! lock.tryEnter())
            return false;
        if (const BindingSet* set = findDispatchSet (messageType, number))
            for (int i = 0; i < set->size(); ++i)
                fn ((*set)[i]);
        lock.exit();
        return true;
    }

    /** A copy of the binding, taken while the maps are held, or empty. */
    std::optional<MidiBinding> getBinding (MidiBinding::Type::Value type, MidiMessageType::Value messageType, int parameterIndex,
                                   std::uint8_t number) const;
    /** Copies of every binding of a scope: the CC map's then the PC map's, in map and set order. */
    Array<MidiBinding> getAllBindings (bool preset) const;

    void setPresetBindingMinValue (int parameterIndex, float value);
    void setPresetBindingMaxValue (int parameterIndex, float value);
    void setGlobalBindingMinValue (int parameterIndex, float value);
    void setGlobalBindingMaxValue (int parameterIndex, float value);
    void setBindingMinOrMaxValue (int parameterIndex, float value, bool preset, bool max);

    MidiBinding removeBinding (int parameterIndex, const MidiMessageReference& reference, bool preset);
    MidiBinding removePresetBinding (int parameterIndex, const MidiMessageReference& reference);
    MidiBinding removeGlobalBinding (int parameterIndex, const MidiMessageReference& reference);
    void removeSpecialParameterBindingsByMessageReference (const MidiMessageReference& reference);

    //==============================================================================
    void exportBindingsToJSON (Variant& root, bool preset) const;
    Result importBindingsFromJSON (const Variant& root, bool preset);
    Result importPresetBindingsFromJSON (const Variant& root) { return importBindingsFromJSON (root, true); }

    /** Replaces the global bindings with those of the file. A missing file, a file that is no JSON or no
        bindings document, or one whose bindings name anything but this application's parameters and
        special features, changes nothing and fails. */
    Result importGlobalBindingsFromFile (const File& file);
    /** As importGlobalBindingsFromFile, but the bindings are first written to the global bindings file and
        go live only once they are there: on any failure nothing changes, in memory or on disk. */
    Result importAndSaveGlobalBindings (const File& file);
    /** Empty when the global bindings file loaded fully (or did not exist); otherwise the text to show the
        player: what was skipped, or that the file could not be read, naming the file. */
    const String& getGlobalBindingsNotice() const { return globalBindingsNotice; }
    Result exportGlobalBindingsToFile (const File& file) const;
    Result persistGlobalBindings() const;

    bool copyPresetBindingsIntoProgram (Program& program) const;
    void clearPresetBindings();

private:
    /** Spin lock of the binding maps: the message thread waits (yielding), the audio thread only tries. */
    class MapLock
    {
    public:
        void enter() const noexcept;
        bool tryEnter() const noexcept { return ! flag.exchange (true, std::memory_order_acquire); }
        void exit() const noexcept { flag.store (false, std::memory_order_release); }

    private:
        mutable std::atomic<bool> flag { false };
    };

    struct ScopedMapLock
    {
        explicit ScopedMapLock (const MapLock& l) : lock (l) { lock.enter(); }
        ~ScopedMapLock() { lock.exit(); }
        const MapLock& lock;
    };

    BindingMap& mapFor (bool preset, MidiMessageType::Value messageType) const;
    const BindingSet* findDispatchSet (MidiMessageType::Value messageType, std::uint8_t number) const noexcept;
    bool removeSpecialGlobalBindingsLocked (const MidiMessageReference& reference);
    MidiBinding removeBindingLocked (int parameterIndex, const MidiMessageReference& reference, bool preset);
    void exportBindingsLocked (Variant& root, bool preset) const;
    Result writeGlobalBindings (const File& file, bool explainFailure) const;
    Result writeGlobalBindingsText (const File& file, const String& text, bool explainFailure) const;
    void exportMaps (Variant& root, const BindingMap& cc, const BindingMap& pc) const;
    void loadGlobalBindings();
    void requestGlobalBindingsWrite();
    /** The bindings of one array; entries that cannot be read are skipped (and counted in skipped), and
        unknownTarget is set when an entry names neither a parameter nor a special feature. */
    std::unique_ptr<BindingMap> readBindingArray (const Variant& array, bool preset, MidiMessageType::Value type,
                                                  bool* unknownTarget, int* skipped) const;
    /** importBindingsFromJSON; with refuseUnknownTargets a document naming an unknown target changes nothing
        and fails. */
    Result importBindings (const Variant& root, bool preset, bool refuseUnknownTargets);

    Program prototypeProgram;
    File globalBindingsFile;
    String metadataKey;
    std::atomic<bool> learning { false };
    MidiBinding currentLearning;
    MidiBinding replacedBinding;
    std::unique_ptr<BindingMap> presetCCBindings;
    std::unique_ptr<BindingMap> presetPCBindings;
    std::unique_ptr<BindingMap> globalCCBindings;
    std::unique_ptr<BindingMap> globalPCBindings;
    std::function<void()> writeScheduler;
    MapLock lock;

    /** What the load left to do before the global file may be written over. */
    enum class FileState
    {
        loaded,      ///< read fully, or missing
        backUpFirst, ///< something was dropped: keep the file as a backup first
        unreadable   ///< it could not be opened: never written over
    };
    mutable FileState fileState = FileState::loaded;
    String globalBindingsNotice;
};

} // namespace Corvane
