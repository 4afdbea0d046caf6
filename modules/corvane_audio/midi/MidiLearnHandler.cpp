/*
 * Learns, stores and looks up the links from MIDI controller and program numbers to parameters and
 * special features, and keeps the global ones in a JSON file. Four maps hold them, one for each
 * pair of scope and message type, from message number to a set of bindings. startLearningLoop()
 * arms a target, and saveCurrentLearning() joins it to the message that arrived. The maps change
 * under one lock, while file writes and listener calls wait until it is released. The state of the
 * file at construction decides whether later saves write, back up first or refuse.
 */
#include <corvane_audio/midi/MidiLearnHandler.h>

#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/streams/FileInputStream.h>
#include <corvane_core/text/Conversion.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace Corvane
{

namespace
{
std::unique_ptr<MidiLearnHandler::BindingMap> newMap()
{
    return std::make_unique<MidiLearnHandler::BindingMap> (16, 0.75f);
}

bool isCC (MidiMessageType::Value type)
{
    return type == MidiMessageType::CC;
}

bool isPlainFile (const File& file)
{
    struct stat info {};
    return stat (file.getFullPath().getCharPointer(), &info) == 0 && S_ISREG (info.st_mode);
}

/** The whole file; false when it is missing, no plain file (a FIFO would block) or cannot be opened. */
bool readWholeFile (const File& file, std::vector<char>& bytes)
{
    if (! isPlainFile (file))
        return false;
    FileInputStream in (file);
    if (! in.isOpen())
        return false;
    // A short read counts as failure, so the caller gets the whole content or false. A length of 0
    // gives true with no bytes.
    const long long total = in.getTotalLength();
    bytes.resize (static_cast<size_t> (total > 0 ? total : 0));
    return total <= 0 || in.read (bytes.data(), total) == total;
}

/** The file's text (empty unless it is valid UTF-8); false when it cannot be opened. */
bool readText (const File& file, String& text)
{
    if (! isPlainFile (file))
        return false;
    FileInputStream in (file);
    if (! in.isOpen())
        return false;
    // True says that the file was opened, not that its content is usable: bytes that are not valid
    // UTF-8 are left for the JSON parse to judge. loadGlobalBindings() needs the difference, since
    // false makes it mark the file unreadable.
    text = in.isEntireStreamAValidString() ? in.readEntireStreamAsString() : String::empty;
    if (text.isNull())
        text = String::empty;
    return true;
}

int countEntries (const Variant& array)
{
    return array.isArray() ? array.arrayValue().size() : 0;
}
} // namespace

void MidiLearnHandler::MapLock::enter() const noexcept
{
    // A waiter yields and tries again instead of sleeping until woken, so it uses processor time
    // while the lock is held. Keep file writes, listener calls and the release of old maps outside
    // the lock.
    while (! tryEnter())
        std::this_thread::yield();
}

// The four maps exist from here on and are later swapped only with other existing maps, so
// mapFor() can dereference them unchecked. Preset bindings start empty.
MidiLearnHandler::MidiLearnHandler (const Program& prototype, const File& file, const String& key)
    : prototypeProgram (prototype), globalBindingsFile (file), metadataKey (key), presetCCBindings (newMap()),
      presetPCBindings (newMap()), globalCCBindings (newMap()), globalPCBindings (newMap())
{
    loadGlobalBindings();
}

void MidiLearnHandler::loadGlobalBindings()
{
    const String path = globalBindingsFile.getFullPath();
    if (path.isNullOrEmpty())
        return;
    // Saves killed midway leave their temporaries; nobody will finish them.
    FileReplacer::removeStaleTemporaries (globalBindingsFile.getParentDirectory(), globalBindingsFile.getFileName (true));
    struct stat info {};
    // Only ENOENT means that nothing is stored. Another failure, such as a folder without search
    // permission (EACCES), goes on to readText(), which fails and marks the file unreadable, so a
    // later save cannot replace bindings that merely could not be reached.
    if (stat (path.getCharPointer(), &info) != 0 && errno == ENOENT)
        return; // nothing stored yet

    String text;
    if (! readText (globalBindingsFile, text))
    {
        // What cannot be read cannot be backed up either: it is never written over.
        fileState = FileState::unreadable;
        globalBindingsNotice = String ("The global MIDI bindings file cannot be read; its bindings were not loaded "
                                       "and it will not be written over:\n\n")
                               + path;
        return;
    }

    Variant root;
    int total = 0, skipped = 0;
    bool readable = JSONParser::parse (text, root).isOK() && root.isObject();
    if (readable)
    {
        const Variant& cc = root.objectValue().get ("CC");
        const Variant& pc = root.objectValue().get ("PC");
        // An object without either array is what the handler writes when there are no global bindings.
        readable = (cc.isNull() || cc.isArray()) && (pc.isNull() || pc.isArray());
        if (readable)
        {
            // The total counts entries before they are checked: 10 under CC and 2 under PC with 3
            // rejected gives "3 of 12" in the notice, and the other 9 go live.
            total = countEntries (cc) + countEntries (pc);
            auto newCC = readBindingArray (cc, false, MidiMessageType::CC, nullptr, &skipped);
            auto newPC = readBindingArray (pc, false, MidiMessageType::PC, nullptr, &skipped);
            // Declared after newCC and newPC and so destroyed before them: the old maps, which the
            // swaps put there, are freed once the lock is released.
            ScopedMapLock sl (lock);
            globalCCBindings.swap (newCC);
            globalPCBindings.swap (newPC);
        }
    }

    if (! readable)
    {
        fileState = FileState::backUpFirst;
        globalBindingsNotice = String ("The global MIDI bindings file is damaged; none of its bindings could be "
                                       "loaded. It will be kept as a backup before it is next saved:\n\n")
                               + path;
    }
    else if (skipped > 0)
    {
        // A partly read file is treated like a damaged one, because a save writes only what is in
        // the maps and would drop the skipped entries for good.
        fileState = FileState::backUpFirst;
        globalBindingsNotice = String (skipped, "%i") + " of " + String (total, "%i")
                               + " global MIDI bindings could not be read and were skipped; the others were "
                                 "loaded. The file will be kept as a backup before it is next saved:\n\n"
                               + path;
    }
}

MidiLearnHandler::~MidiLearnHandler() = default;

void MidiLearnHandler::setGlobalBindingsWriteScheduler (std::function<void()> scheduler)
{
    writeScheduler = std::move (scheduler);
}

// Any type other than CC selects a PC map, so findDispatchSet() and getBinding() turn away other
// types first; None would otherwise find PC bindings. Swaps replace the maps, so the lock must be
// held while the reference is in use.
MidiLearnHandler::BindingMap& MidiLearnHandler::mapFor (bool preset, MidiMessageType::Value messageType) const
{
    if (preset)
        return isCC (messageType) ? *presetCCBindings : *presetPCBindings;
    return isCC (messageType) ? *globalCCBindings : *globalPCBindings;
}

//==============================================================================
void MidiLearnHandler::startLearningLoop (MidiBinding binding, const MidiMessageReference* reference)
{
    ScopedMapLock sl (lock);
    currentLearning = binding;
    if (currentLearning.parameterIndex == MidiBinding::SpecialParameterId::TapTempo)
        currentLearning.tap = true;
    // With a reference, learning moves one existing link to a new message: the old link is noted
    // here and removed on saving. Without one, number -1 says that nothing is replaced, and it
    // must be set each time because values from an earlier learning would still be there.
    if (reference != nullptr)
    {
        replacedBinding.parameterIndex = binding.parameterIndex;
        replacedBinding.messageType = reference->messageType;
        replacedBinding.messageNumber = reference->messageNumber;
    }
    else
    {
        replacedBinding.parameterIndex = -1;
        replacedBinding.messageType = MidiMessageType::None;
        replacedBinding.messageNumber = -1;
    }
    // Set last, when the target and the replaced link are complete, since saveCurrentLearning()
    // tests this flag before it takes the lock.
    learning.store (true);
}

MidiBinding MidiLearnHandler::getCurrentLearning() const
{
    ScopedMapLock sl (lock);
    return currentLearning;
}

// Works in three stages: remove what the new link displaces, add the link to the map of its scope
// and message type, then write and notify with the lock released. When stop is false the learning
// stays armed and the next message is bound to the same target. With no learning armed, nothing
// changes and the result is empty.
std::optional<MidiBinding> MidiLearnHandler::saveCurrentLearning (const MidiLearnMessage& message, bool stop)
{
    if (! learning.load())
        return std::nullopt;
    lock.enter(); // the message thread waits for the audio thread's short look-up

    bool writeGlobalFile = false;
    {
        currentLearning.messageType = message.messageType;
        currentLearning.messageNumber = message.messageNumber;

        const bool preset = currentLearning.type == MidiBinding::Type::Preset;
        const int target = currentLearning.parameterIndex;
        const bool special = MidiBinding::SpecialParameterId::isSpecial (target);
        const MidiMessageReference reference { message.messageType, message.messageNumber };

        // A special feature takes its message over in the global scope, whatever bound it there.
        if (special)
            (isCC (message.messageType) ? *globalCCBindings : *globalPCBindings).removeEntry (message.messageNumber);

        // No special feature stays bound globally to a message that now drives a parameter.
        if (! preset && ! special)
        {
            removeSpecialGlobalBindingsLocked (reference);
            writeGlobalFile = true;
        }

        const bool replacing = replacedBinding.messageNumber >= 0;
        // These features answer to one message per scope, so a new message displaces the old one.
        // PresetUserSelected is left out because its bindings differ in their data: programs 5 and
        // 6 may each select another preset.
        const bool singleMessageFeature = special && target != MidiBinding::SpecialParameterId::PresetUserSelected;
        BindingMap* scopeMaps[2] = { &mapFor (preset, MidiMessageType::CC), &mapFor (preset, MidiMessageType::PC) };

        if (singleMessageFeature || replacing)
        {
            for (int m = 0; m < 2; ++m)
            {
                const MidiMessageType::Value mapType = m == 0 ? MidiMessageType::CC : MidiMessageType::PC;
                for (auto& entry : *scopeMaps[m])
                {
                    BindingSet& set = entry.value;
                    if (singleMessageFeature)
                    {
                        // Equality compares the target alone, so this finds the feature's old
                        // binding whatever its number or range, in the CC and the PC map alike.
                        set.removeFirstOccurence (currentLearning);
                    }
                    else if (mapType == replacedBinding.messageType)
                    {
                        // Target and number must both match, so other messages on the same target
                        // stay: with parameter 12 on CC 20 and CC 21, replacing CC 20 by CC 30
                        // leaves it on CC 21 and CC 30. Counting down keeps a removal from
                        // shifting entries still to be tested.
                        for (int k = set.size(); --k >= 0;)
                            if (set[k].parameterIndex == replacedBinding.parameterIndex
                                && set[k].messageNumber == replacedBinding.messageNumber)
                                set.remove (k);
                    }
                }
            }
        }
        else if (target == MidiBinding::SpecialParameterId::PresetUserSelected)
        {
            // One chosen bank and preset is reached by one message of the scope only.
            for (auto* map : scopeMaps)
                for (auto& entry : *map)
                    for (int k = entry.value.size(); --k >= 0;)
                        if (entry.value[k].parameterIndex == target && entry.value[k].data == currentLearning.data)
                            entry.value.remove (k);
        }

        // A removal above can leave an empty set under this number. Its entry is still found, and
        // the binding is then added to that set.
        BindingMap& destination = *scopeMaps[isCC (message.messageType) ? 0 : 1];
        if (auto* entry = destination.findEntry (message.messageNumber))
            entry->value.add (currentLearning); // an existing binding of the target stays as it was
        else
        {
            BindingSet set;
            set.add (currentLearning);
            destination.put (message.messageNumber, set);
        }

        if (! preset)
            writeGlobalFile = true;
    }
    // The message thread may arm a new learning as soon as the maps are released: notify with a copy.
    const MidiBinding learned = currentLearning;
    // Must come before the write and the notification: without a scheduler the write exports the
    // maps, which takes this lock again, and a listener may call back into the handler.
    lock.exit();

    if (writeGlobalFile)
        requestGlobalBindingsWrite();

    notifyListeners (learned, MidiBindingChangeType::Added);

    if (stop)
        learning.store (false);
    return learned;
}

// Lets a scheduler decide when the write after a learning happens; without one it runs at once on
// the calling thread. Range changes and removals do not come through here but call
// persistGlobalBindings() directly.
void MidiLearnHandler::requestGlobalBindingsWrite()
{
    if (writeScheduler)
        writeScheduler();
    else
        persistGlobalBindings();
}

//==============================================================================
const MidiLearnHandler::BindingSet* MidiLearnHandler::findDispatchSet (MidiMessageType::Value messageType,
                                                                       std::uint8_t number) const noexcept
{
    if (messageType != MidiMessageType::CC && messageType != MidiMessageType::PC)
        return nullptr;
    // A preset set hides the global set of the same number as a whole; the two are not merged.
    // With CC 7 on parameter 3 in the preset and on parameter 5 globally, only parameter 3 is
    // found. Sets emptied by a removal do not count, so the global bindings of that number then
    // apply again.
    if (auto* entry = mapFor (true, messageType).findEntry (number); entry != nullptr && ! entry->value.isEmpty())
        return &entry->value;
    if (auto* entry = mapFor (false, messageType).findEntry (number); entry != nullptr && ! entry->value.isEmpty())
        return &entry->value;
    return nullptr;
}

bool MidiLearnHandler::hasCCBinding (std::uint8_t number) const
{
    ScopedMapLock sl (lock);
    return findDispatchSet (MidiMessageType::CC, number) != nullptr;
}

bool MidiLearnHandler::hasPCBinding (std::uint8_t number) const
{
    ScopedMapLock sl (lock);
    return findDispatchSet (MidiMessageType::PC, number) != nullptr;
}

// The result refers to a set inside the live map, and no lock is taken here, so the caller must
// keep the maps from changing until it is done with the set. A number without bindings gives a
// shared empty set, which can be looped over like any other. The same holds for getPCBindings().
const MidiLearnHandler::BindingSet& MidiLearnHandler::getCCBindings (std::uint8_t number) const
{
    static const BindingSet none;
    const BindingSet* set = findDispatchSet (MidiMessageType::CC, number);
    return set != nullptr ? *set : none;
}

const MidiLearnHandler::BindingSet& MidiLearnHandler::getPCBindings (std::uint8_t number) const
{
    static const BindingSet none;
    const BindingSet* set = findDispatchSet (MidiMessageType::PC, number);
    return set != nullptr ? *set : none;
}

// Looks in the given scope alone, without the precedence of preset over global that the dispatch
// look-up applies.
std::optional<MidiBinding> MidiLearnHandler::getBinding (MidiBinding::Type::Value type, MidiMessageType::Value messageType,
                                                        int parameterIndex, std::uint8_t number) const
{
    if ((type != MidiBinding::Type::Preset && type != MidiBinding::Type::Global)
        || (messageType != MidiMessageType::CC && messageType != MidiMessageType::PC))
        return std::nullopt;
    ScopedMapLock sl (lock);
    if (auto* entry = mapFor (type == MidiBinding::Type::Preset, messageType).findEntry (number))
        for (int i = 0; i < entry->value.size(); ++i)
            if (entry->value[i].parameterIndex == parameterIndex)
                return entry->value[i]; // a copy made while the maps are held
    return std::nullopt;
}

Array<MidiBinding> MidiLearnHandler::getAllBindings (bool preset) const
{
    Array<MidiBinding> all;
    ScopedMapLock sl (lock);
    for (auto type : { MidiMessageType::CC, MidiMessageType::PC })
        for (auto& entry : mapFor (preset, type))
            for (int i = 0; i < entry.value.size(); ++i)
                all.add (entry.value[i]);
    return all;
}

//==============================================================================
void MidiLearnHandler::setPresetBindingMinValue (int index, float value) { setBindingMinOrMaxValue (index, value, true, false); }
void MidiLearnHandler::setPresetBindingMaxValue (int index, float value) { setBindingMinOrMaxValue (index, value, true, true); }
void MidiLearnHandler::setGlobalBindingMinValue (int index, float value) { setBindingMinOrMaxValue (index, value, false, false); }
void MidiLearnHandler::setGlobalBindingMaxValue (int index, float value) { setBindingMinOrMaxValue (index, value, false, true); }

// Changes the first binding found for the target, with CC searched before PC. It is copied under
// the lock so that listeners can be told after the release. When the target has no binding, no
// listener is called and no file is written.
void MidiLearnHandler::setBindingMinOrMaxValue (int parameterIndex, float value, bool preset, bool max)
{
    MidiBinding changed;
    bool found = false;
    {
        ScopedMapLock sl (lock);
        for (auto type : { MidiMessageType::CC, MidiMessageType::PC })
        {
            for (auto& entry : mapFor (preset, type))
            {
                for (int i = 0; i < entry.value.size() && ! found; ++i)
                {
                    MidiBinding& b = entry.value[i];
                    if (b.parameterIndex != parameterIndex)
                        continue;
                    (max ? b.maxValue : b.minValue) = value;
                    changed = b;
                    found = true;
                }
                if (found)
                    break;
            }
            if (found)
                break;
        }
    }
    if (! found)
        return;
    notifyListeners (changed, max ? MidiBindingChangeType::MaxChanged : MidiBindingChangeType::MinChanged);
    if (! preset)
        persistGlobalBindings();
}

// The caller must hold the lock. When nothing matches, the result is an empty binding, whose
// parameterIndex of -1 is what the callers test. Returning at the first hit also ends the walk
// over a set that has just changed.
MidiBinding MidiLearnHandler::removeBindingLocked (int parameterIndex, const MidiMessageReference& reference, bool preset)
{
    for (auto& entry : mapFor (preset, reference.messageType))
    {
        BindingSet& set = entry.value;
        for (int k = set.size(); --k >= 0;)
            if (set[k].parameterIndex == parameterIndex && set[k].messageNumber == reference.messageNumber)
                return set.remove (k);
    }
    return MidiBinding();
}

MidiBinding MidiLearnHandler::removeBinding (int parameterIndex, const MidiMessageReference& reference, bool preset)
{
    MidiBinding removed;
    {
        ScopedMapLock sl (lock);
        removed = removeBindingLocked (parameterIndex, reference, preset);
    }
    // A preset removal leaves the file alone, since it stores global bindings only. Listeners are
    // told by the callers, which know the scope.
    if (! preset && removed.parameterIndex >= 0)
        persistGlobalBindings();
    return removed;
}

MidiBinding MidiLearnHandler::removePresetBinding (int parameterIndex, const MidiMessageReference& reference)
{
    MidiBinding removed = removeBinding (parameterIndex, reference, true);
    if (removed.parameterIndex >= 0)
        notifyListeners (removed, MidiBindingChangeType::Removed);
    return removed;
}

MidiBinding MidiLearnHandler::removeGlobalBinding (int parameterIndex, const MidiMessageReference& reference)
{
    MidiBinding removed = removeBinding (parameterIndex, reference, false);
    if (removed.parameterIndex >= 0)
    {
        notifyListeners (removed, MidiBindingChangeType::Removed);
        persistGlobalBindings();
    }
    return removed;
}

// The caller must hold the lock. Only targets with ids from 0x10000 to 0x10004 go; ordinary
// parameters bound to the same message stay.
bool MidiLearnHandler::removeSpecialGlobalBindingsLocked (const MidiMessageReference& reference)
{
    bool any = false;
    for (auto& entry : (isCC (reference.messageType) ? *globalCCBindings : *globalPCBindings))
    {
        BindingSet& set = entry.value;
        for (int k = set.size(); --k >= 0;)
            if (set[k].isSpecial() && set[k].messageNumber == reference.messageNumber)
            {
                set.remove (k);
                any = true;
            }
    }
    return any;
}

void MidiLearnHandler::removeSpecialParameterBindingsByMessageReference (const MidiMessageReference& reference)
{
    {
        ScopedMapLock sl (lock);
        removeSpecialGlobalBindingsLocked (reference);
    }
    persistGlobalBindings();
}

// The empty maps are made before the lock is taken, so a look-up on another thread waits for no
// more than two swaps. Listeners are not called.
void MidiLearnHandler::clearPresetBindings()
{
    auto cc = newMap();
    auto pc = newMap();
    {
        ScopedMapLock sl (lock);
        presetCCBindings.swap (cc);
        presetPCBindings.swap (pc);
    }
    // the old maps are released here, outside the lock
}

//==============================================================================
void MidiLearnHandler::exportBindingsLocked (Variant& root, bool preset) const
{
    exportMaps (root, mapFor (preset, MidiMessageType::CC), mapFor (preset, MidiMessageType::PC));
}

// Takes the maps as arguments so that importAndSaveGlobalBindings() can write bindings that are
// not live yet. When live maps are passed, the caller must hold the lock.
void MidiLearnHandler::exportMaps (Variant& root, const BindingMap& cc, const BindingMap& pc) const
{
    if (! root.isObject())
        root = Variant (Variant::objectType);

    for (auto type : { MidiMessageType::CC, MidiMessageType::PC })
    {
        const BindingMap& map = isCC (type) ? cc : pc;
        // A type with an empty map gets no member, and loadGlobalBindings() accepts a root without
        // CC and PC. A map whose sets have all been emptied still has entries and writes an empty
        // array.
        if (map.isEmpty())
            continue;
        Array<Variant> items;
        for (auto& entry : map)
        {
            const BindingSet& set = entry.value;
            for (int i = 0; i < set.size(); ++i)
            {
                const MidiBinding& b = set[i];
                // Targets are stored by name, which readBindingArray() turns back into an index
                // through the same prototype program.
                const String& targetName = b.isSpecial() ? MidiBinding::SpecialParameterId::getName (b.parameterIndex)
                                                         : prototypeProgram.getParameterName (b.parameterIndex);
                NamedVariantSet item;
                // This member has to be set first, because readBindingArray() takes member 0 as
                // the message number and its target. CC 7 on a parameter named Gain gives "7" with
                // the value "Gain", followed by the four fixed members.
                item.set (String::valueOf (static_cast<unsigned int> (b.messageNumber), "%u"), Variant (targetName));
                item.set ("Min", Variant (static_cast<double> (b.minValue)));
                item.set ("Max", Variant (static_cast<double> (b.maxValue)));
                item.set ("Data", b.data);
                item.set ("Tap", Variant (b.tap));
                items.add (Variant (item));
            }
        }
        root.objectValue().set (isCC (type) ? "CC" : "PC", Variant (items));
    }
}

void MidiLearnHandler::exportBindingsToJSON (Variant& root, bool preset) const
{
    ScopedMapLock sl (lock);
    exportBindingsLocked (root, preset);
}

// Builds a separate map and leaves the live ones alone, so a caller can still refuse the result
// without losing anything. Unfit entries are passed over one by one. A value that is no array, a
// missing one included, gives an empty map and not null.
std::unique_ptr<MidiLearnHandler::BindingMap> MidiLearnHandler::readBindingArray (const Variant& array, bool preset,
                                                                                 MidiMessageType::Value type,
                                                                                 bool* unknownTarget, int* skipped) const
{
    auto map = newMap();
    if (! array.isArray())
        return map;

    const Array<Variant>& items = array.arrayValue();
    for (int i = 0; i < items.size(); ++i)
    {
        // Every entry that does not become a binding counts as skipped; the counter goes back on success.
        if (skipped != nullptr)
            ++*skipped;
        const Variant& item = items[i];
        if (! item.isObject() || item.objectValue().size() == 0)
            continue;
        const NamedVariantSet& object = item.objectValue();
        const String& key = object.getNameAt (0);
        const Variant& targetName = object.getVariantAt (0);
        if (key.isNull() || ! targetName.isString() || targetName.stringValue().isNull())
            continue;

        const char* keyBytes = key.getCharPointer();
        if (! Characters::Conversion::isNumber (keyBytes, static_cast<int> (key.getSizeInBytes (false))))
            continue;
        const int number = key.toInteger();
        // MIDI data bytes carry 7 bits, so "127" passes and "128" is skipped. The range also means
        // that the later cast to uint8_t loses nothing.
        if (number < 0 || number > 127)
            continue;

        // Parameter names come first, so a parameter that shares its name with a special feature
        // wins.
        int target = prototypeProgram.getParameterIndex (targetName.stringValue());
        if (target < 0)
            target = MidiBinding::SpecialParameterId::getIndex (targetName.stringValue());
        if (target < 0)
        {
            // Reported apart from other rejections, because an import can be refused as a whole
            // over an unknown name, whereas an entry with a bad number or range is just left out.
            if (unknownTarget != nullptr)
                *unknownTarget = true;
            continue;
        }

        const Variant& minV = object.get ("Min");
        const Variant& maxV = object.get ("Max");
        if (! minV.isNumeric() || ! maxV.isNumeric())
            continue;

        const Variant& tapV = object.get ("Tap");
        const bool tap = tapV.isBoolean() && tapV.boolValue();
        float minValue = minV.numericValue<float>();
        float maxValue = maxV.numericValue<float>();
        // Without tap the limits are held to 0 to 1, so a Max of 1.5 becomes 1; with tap they stay
        // as read. Min and Max are not compared, so Min may be the greater.
        if (! tap)
        {
            minValue = minValue < 0.0f ? 0.0f : (minValue > 1.0f ? 1.0f : minValue);
            maxValue = maxValue < 0.0f ? 0.0f : (maxValue > 1.0f ? 1.0f : maxValue);
        }

        MidiBinding binding (preset ? MidiBinding::Type::Preset : MidiBinding::Type::Global, target, type, number,
                             minValue, maxValue, object.get ("Data"), tap);
        if (skipped != nullptr)
            --*skipped;
        const auto n = static_cast<std::uint8_t> (number);
        if (auto* entry = map->findEntry (n))
            entry->value.add (binding); // the first entry of a target on a number wins
        else
        {
            BindingSet set;
            set.add (binding);
            map->put (n, set);
        }
    }
    return map;
}

Result MidiLearnHandler::importBindingsFromJSON (const Variant& root, bool preset)
{
    return importBindings (root, preset, false);
}

// Both arrays are read before the lock is taken, so an error leaves the live maps as they were,
// and CC and PC then change together. One missing array is accepted and empties its map; with both
// missing the root is refused. Nothing is written to disk here.
Result MidiLearnHandler::importBindings (const Variant& root, bool preset, bool refuseUnknownTargets)
{
    if (! root.isObject())
        return Result (false, "JSON root is not an Object.", 0);
    const Variant& cc = root.objectValue().get ("CC");
    const Variant& pc = root.objectValue().get ("PC");
    if (cc.isNull() && pc.isNull())
        return Result (false, "JSON does not contain any CC or PC binding", 0);
    if (! cc.isNull() && ! cc.isArray())
        return Result (false, "CC array not valid.", 0);
    bool unknownTarget = false;
    auto newCC = readBindingArray (cc, preset, MidiMessageType::CC, &unknownTarget, nullptr);
    if (! pc.isNull() && ! pc.isArray())
        return Result (false, "PC array not valid.", 0);
    auto newPC = readBindingArray (pc, preset, MidiMessageType::PC, &unknownTarget, nullptr);
    if (refuseUnknownTargets && unknownTarget)
        return Result (false, "A binding names a target that is neither a parameter nor a special feature.", 0);

    {
        ScopedMapLock sl (lock);
        (preset ? presetCCBindings : globalCCBindings).swap (newCC);
        (preset ? presetPCBindings : globalPCBindings).swap (newPC);
    }
    return Result::OK; // the previous maps are released here, outside the lock
}

Result MidiLearnHandler::importGlobalBindingsFromFile (const File& file)
{
    if (! file.existsAsFile())
        return Result (false, String ("File does not exist: ") + file.getFullPath(), 0);

    FileInputStream in (file);
    const String text = in.readEntireStreamAsString();
    Variant root;
    const Result parsed = JSONParser::parse (text.isNull() ? String::empty : text, root);
    // A file from elsewhere must name only this application's parameters and special features.
    if (! parsed.isOK() || ! importBindings (root, false, true).isOK())
        return Result (false, "The selected file doesn't contain valid MIDI bindings data", 0);
    return Result::OK;
}

// Makes the checks of importBindings() itself instead of calling it, because that method would put
// the new maps in force before they are written.
Result MidiLearnHandler::importAndSaveGlobalBindings (const File& file)
{
    if (! file.existsAsFile())
        return Result (false, String ("File does not exist: ") + file.getFullPath(), 0);
    const String invalid ("The selected file doesn't contain valid MIDI bindings data");
    String text;
    if (! readText (file, text))
        return Result (false, invalid, 0);
    Variant root;
    if (! JSONParser::parse (text, root).isOK() || ! root.isObject())
        return Result (false, invalid, 0);
    const Variant& cc = root.objectValue().get ("CC");
    const Variant& pc = root.objectValue().get ("PC");
    if ((cc.isNull() && pc.isNull()) || (! cc.isNull() && ! cc.isArray()) || (! pc.isNull() && ! pc.isArray()))
        return Result (false, invalid, 0);
    bool unknownTarget = false;
    auto newCC = readBindingArray (cc, false, MidiMessageType::CC, &unknownTarget, nullptr);
    auto newPC = readBindingArray (pc, false, MidiMessageType::PC, &unknownTarget, nullptr);
    if (unknownTarget)
        return Result (false, invalid, 0);

    // Disk first: only bindings that reached the file go live, so the tables, the dispatch and the file agree.
    Variant imported (Variant::objectType);
    exportMaps (imported, *newCC, *newPC);
    // A failed write returns with the old bindings still in force. The write obeys the file state
    // like any save, so the import is refused when the handler's own file was unreadable at load.
    const Result written = writeGlobalBindingsText (globalBindingsFile, JSONSerializer::serialize (imported), false);
    if (! written.isOK())
        return written;
    {
        ScopedMapLock sl (lock);
        globalCCBindings.swap (newCC);
        globalPCBindings.swap (newPC);
    }
    return Result::OK; // the previous maps are released here, outside the lock
}

Result MidiLearnHandler::writeGlobalBindings (const File& file, bool explainFailure) const
{
    Variant root (Variant::objectType);
    exportBindingsToJSON (root, false);
    return writeGlobalBindingsText (file, JSONSerializer::serialize (root), explainFailure);
}

Result MidiLearnHandler::writeGlobalBindingsText (const File& file, const String& text, bool explainFailure) const
{
    // The file state concerns the handler's own file alone, so an export to another path goes
    // ahead even when that file is unreadable.
    const bool ownFile = file.getFullPath().equals (globalBindingsFile.getFullPath());
    if (ownFile && fileState == FileState::unreadable)
        return Result (false, String ("The global MIDI bindings file cannot be read, so it is not written over: ")
                                  + file.getFullPath(), 0);
    if (ownFile && fileState == FileState::backUpFirst)
    {
        // The first write after a load that dropped something keeps the file as it was.
        std::vector<char> bytes;
        if (readWholeFile (file, bytes))
        {
            const Result kept = FileReplacer::writeNumberedBackup (file, bytes.data(), static_cast<long long> (bytes.size()));
            if (! kept.isOK())
                return Result (false, String ("Error writing a backup of the file: ") + file.getFullPath() + " ("
                                          + kept.getMessage() + ")", 0);
        }
        // A failed backup returns before this line, so the old file and the state stay as they are
        // and the next save tries the backup again.
        fileState = FileState::loaded;
    }

    const Result written = FileReplacer::replaceWithText (file, text);
    if (written.isOK())
        return Result::OK;
    String message = String ("Error writing file: ") + file.getFullPath();
    // A full disk and a used-up quota get the same text. The hint about permissions appears only
    // on request, which exportGlobalBindingsToFile() makes and persistGlobalBindings() does not.
    if (SystemResult::isError (written, ENOSPC) || SystemResult::isError (written, EDQUOT))
        message = message + "\nThe disk is full.";
    else if (explainFailure)
        message = message + "\nCheck your user permission for the selected folder and the available drive space.";
    return Result (false, message, 0);
}

Result MidiLearnHandler::persistGlobalBindings() const
{
    return writeGlobalBindings (globalBindingsFile, false);
}

Result MidiLearnHandler::exportGlobalBindingsToFile (const File& file) const
{
    return writeGlobalBindings (file, true);
}

bool MidiLearnHandler::copyPresetBindingsIntoProgram (Program& program) const
{
    // Only a program that already has this metadata entry receives the bindings; another is left
    // unchanged. With no preset bindings the value written is an empty object, so an older list in
    // the program does not survive.
    if (! program.containsMetadata (metadataKey))
        return false;
    Variant root (Variant::objectType);
    exportBindingsToJSON (root, true);
    program.setMetadataValue (metadataKey, root);
    return true;
}

} // namespace Corvane
