/*
 * Joins a JUCE processor to the preset banks, the undo history and the MIDI learn handler. Host
 * parameter i mirrors parameter i of the current program: reloadCurrentProgram() pushes the
 * program's values to the host, and parameterValueChanged() brings the host's changes back. A
 * bound controller arriving on the audio thread sets the host parameter there, while program and
 * preset work is queued for performPendingMidiWork() on the message thread. Saved state is the
 * current program plus the session metadata, and reading it back ends in the same reload.
 * registerParameters() must run before values or MIDI can reach a parameter.
 */
#include <corvane_components/AudioApplication.h>

#include <corvane_components/parameters/MetaParameter.h>

#include <corvane_audio/application/ProcessorStateBlock.h>
#include <corvane_audio/midi/MidiValueMapping.h>
#include <corvane_audio/parameters/HostParameterText.h>

#include <corvane_core/containers/Array.h>
#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/math/Curves.h>
#include <corvane_core/tempo/TapTempoCalculator.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/stat.h>
#include <thread>

#ifndef CORVANE_PLUGIN_NAME
 #define CORVANE_PLUGIN_NAME "QRV Velmora - Ardmoor"
#endif

namespace Corvane
{
namespace juce_ext
{

// refreshProgramBanksRetainingState() gives these names to a restored bank or program called
// "Default", and performSpecialBindingAction() maps "Default" in a binding to the same names. Both
// must use the same pair, or a stored binding would look for a preset that was renamed.
const String AudioApplication::newNameForStoredDefaultBank ("User Presets 1");
const String AudioApplication::newNameForStoredDefaultProgram ("User Preset 1");

namespace
{
/** The tap history shared by every tap binding; touched only on the message thread. */
TapTempoCalculator& sharedTapTempoCalculator()
{
    // Built at the first tap and shared by the application objects of the loaded binary, so taps
    // for different targets feed one history.
    static TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    return calculator;
}

/** True on the message thread, and when there is no message manager at all (nothing to post to). */
bool isMessageThreadOrNone()
{
    // Asks without creating, so the question itself cannot bring a message manager into being on
    // the audio thread.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

bool isDefaultName (const String& name)
{
    // Case is ignored, so "default" counts too; a null name does not.
    return ! name.isNull() && name.equalsIgnoreCase ("Default");
}
} // namespace

//==============================================================================
AudioApplication::AudioApplication (const ApplicationDescriptor* d)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false)),
      descriptor (d), programBanks (d), undoRedoHandler (*this)
{
    // The shared pointer behind the weak references is made here, so that posting from the audio
    // thread later only copies it.
    juce::WeakReference<AudioApplication> warmUp (this);
    // The zeros are what updateAndGetCurrentPositionInfo() returns until a play head fills the
    // structure, so its users must be ready for a tempo of 0.
    std::memset (static_cast<void*> (&positionInfo), 0, sizeof (positionInfo));
}

AudioApplication::~AudioApplication()
{
    // Detached while this object is still whole: the members are destroyed after this body, and by
    // then the handler must not report to it any more.
    if (midiLearnHandler != nullptr)
        midiLearnHandler->detachListener (this);
}

const juce::String AudioApplication::getName() const
{
    return CORVANE_PLUGIN_NAME;
}

void AudioApplication::prepareToPlay (double sampleRate, int blockSize)
{
    // Rate and block size go first, so that the reset below clears whatever these hooks have set
    // up for the new values.
    onSampleRateChange (static_cast<float> (sampleRate));
    onBlockSizeChange (blockSize);
    // Playing starts from rest: nothing heard before a restart (or at another rate or block size) plays on.
    onMemoryReset();
}

void AudioApplication::releaseResources()
{
    onReleaseResources();
}

void AudioApplication::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Output channels without a matching input can hold leftovers. With one input and two outputs,
    // channel 1 is cleared; the smaller of the two counts keeps the loop inside a buffer that has
    // fewer channels than the layout.
    if (! buffer.hasBeenCleared())
    {
        const int last = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
        for (int channel = getTotalNumInputChannels(); channel < last; ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
    }
    // The MIDI goes along unread; handleIncomingMidi() is not called from here.
    onProcessBlock (buffer, midi);
}

void AudioApplication::handleIncomingMidi (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        // Only controllers and program changes are bound or learned; anything else (a SysEx dump among
        // them) is skipped before a message object is made, since copying a long one allocates.
        const int status = metadata.numBytes > 0 ? (metadata.data[0] & 0xf0) : 0;
        // The mask drops the channel: 0xb3, a controller on channel 4, counts as 0xb0. The binding
        // lookups use only the message type and number, so a binding answers on any channel.
        if (status != 0xb0 && status != 0xc0)
            continue;
        const juce::MidiMessage message = metadata.getMessage();
        // While learning is on, a message is taken as the one to learn and is not applied here. On
        // the audio thread the commit happens later, so further messages of the same block still
        // land in this branch; performPendingMidiWork() sorts them out.
        if (midiLearnHandler != nullptr && midiLearnHandler->isLearning())
        {
            if (isMessageThreadOrNone())
                commitMidiLearn (message, true);
            else
                postMidiWork (MidiWork { MidiWork::learning }, &message);
        }
        else
        {
            onMidiMessage (message);
        }
    }
}

//==============================================================================
Program& AudioApplication::getCurrentProgramObject()
{
    // Needs a current bank with a current program. Code that can run before there is one asks the
    // aggregator first, as parameterValueChanged() does.
    return *getProgramBanks().getDefaultProgramBank()->getDefaultProgram();
}

ProgramBankAggregator& AudioApplication::getProgramBanks()
{
    return programBanks;
}

juce::AudioProcessorParameter* AudioApplication::getHostParameter (int index) const
{
    const auto& parameters = getParameters();
    // Null for an index outside the host parameters, so a caller holding an unchecked index, such
    // as a tap target, tests the result.
    return index >= 0 && index < parameters.size() ? parameters.getUnchecked (index) : nullptr;
}

//==============================================================================
void AudioApplication::setCurrentProgram (int index, bool force)
{
    ProgramBank* bank = getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr)
        return;
    // Choosing the current program again is a no-op unless forced. Force is needed when the index
    // is the same but the bank behind it has changed.
    if (! force && index == bank->getDefaultProgramIndex())
        return;
    // The index moves first because the reload reads whatever program is current; the notice comes
    // last, when the new values are in place.
    bank->setDefaultProgramIndex (index);
    reloadCurrentProgram();
    onCurrentProgramChange();
}

void AudioApplication::setCurrentProgram (const String& name, bool force)
{
    ProgramBank* bank = getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr)
        return;
    const int index = bank->getProgramIndex (name);
    // An unknown name gives a negative index and leaves the current program as it is.
    if (index >= 0)
        setCurrentProgram (index, force);
}

void AudioApplication::setCurrentBank (int index, bool reload)
{
    ProgramBankAggregator& banks = getProgramBanks();
    // There is no force here: naming the current bank again does nothing, even with reload set.
    if (index == banks.getDefaultProgramBankIndex())
        return;
    banks.setDefaultProgramBankIndex (index);
    // Without the reload the host parameters keep the previous program's values, yet the change
    // notice below still goes out; the caller then has to reload.
    if (reload)
        reloadCurrentProgram();
    onCurrentProgramChange();
}

void AudioApplication::setCurrentBank (const String& name, bool reload)
{
    const int index = getProgramBanks().getProgramBankIndex (name);
    if (index >= 0)
        setCurrentBank (index, reload);
}

//==============================================================================
const Variant& AudioApplication::getMetadataValue (const String& key)
{
    return getCurrentProgramObject().getMetadataValue (key);
}

Result AudioApplication::setMetadataValue (const String& key, const Variant& value)
{
    // Copied before the change, since the getter returns a reference into the program whose value
    // is about to be replaced. The undo record needs the value from before, and it is written only
    // when the change was accepted.
    const Variant oldValue = getMetadataValue (key);
    Result result = setMetadataValueInternal (key, value);
    if (result.isOK())
        undoRedoHandler.recordMetadataValueChange (Variant (key), oldValue, value);
    return result;
}

// Veto, store, notice, in that order, without an undo record. This is the road for a change that
// must not add a step to the history, while setMetadataValue() wraps it and records.
Result AudioApplication::setMetadataValueInternal (const String& key, const Variant& value)
{
    Result result = onMetadataValueChangeRequested (key, value);
    if (! result.isOK())
        return result;
    getCurrentProgramObject().setMetadataValue (key, value);
    onMetadataValueChanged (key, value);
    return result;
}

// Returns a reference to the stored entry, or to the shared null value for an unknown key. Copy it
// before changing the same key.
const Variant& AudioApplication::getSessionMetadataValue (const String& key)
{
    auto* entry = sessionMetadata.findEntry (key);
    return entry != nullptr ? entry->value : Variant::null;
}

// The value is stored before the notice, so a hook that reads it back finds the new one. Unlike
// program metadata, a session change makes no undo record; it travels in the saved state beside
// the program.
Result AudioApplication::setSessionMetadataValue (const String& key, const Variant& value)
{
    Result result = onSessionMetadataValueChangeRequested (key, value);
    if (! result.isOK())
        return result;
    sessionMetadata.put (key, value);
    onSessionMetadataValueChanged (key, value);
    return result;
}

const Variant& AudioApplication::getNonPersistentMetadataValue (const String& key)
{
    auto* entry = nonPersistentMetadata.findEntry (key);
    return entry != nullptr ? entry->value : Variant::null;
}

// Takes the same road as session metadata but on a separate map, which getStateInformation() does
// not write, so these values end with the object.
Result AudioApplication::setNonPersistentMetadataValue (const String& key, const Variant& value)
{
    Result result = onNonPersistentMetadataValueChangeRequested (key, value);
    if (! result.isOK())
        return result;
    nonPersistentMetadata.put (key, value);
    onNonPersistentMetadataValueChanged (key, value);
    return result;
}

// Puts the starting value straight into the map: neither the veto nor the change hook runs, so
// registering does not look like a change. Registering a key again overwrites its value.
void AudioApplication::registerSessionMetadata (const String& key, const Variant& value)
{
    sessionMetadata.put (key, value);
}

void AudioApplication::registerNonPersistentMetadata (const String& key, const Variant& value)
{
    nonPersistentMetadata.put (key, value);
}

//==============================================================================
Result AudioApplication::updateProgramToLatestVersion (Program& program)
{
    return onUpdateProgramToLatestVersion (program);
}

Result AudioApplication::updateProgramBankToLatestVersion (ProgramBank& bank)
{
    return onUpdateProgramBankToLatestVersion (bank);
}

void AudioApplication::updateProgramBanksToLatestVersion()
{
    ProgramBankAggregator& banks = getProgramBanks();
    // The results are not collected, so a bank whose update fails does not keep the later ones
    // from being updated.
    for (int i = 0; i < banks.size(); ++i)
        updateProgramBankToLatestVersion (banks[i]);
}

void AudioApplication::resetMemory()
{
    onMemoryReset();
}

Result AudioApplication::onCustomEventReceived (const Event& event)
{
    // The base class supports no event; a subclass handles its own and can pass the rest on to
    // this refusal. A null text is replaced by the empty string before it is joined to the
    // message.
    return Result (false, String ("Unsupported event") + (event.getText().isNull() ? String::empty : event.getText()), 0);
}

//==============================================================================
void AudioApplication::registerParameters (const Program& prototype)
{
    // The index is tested first, so the bank is followed only when one is current. The result
    // selects the source of the starting values below.
    const bool haveBank = getProgramBanks().getDefaultProgramBankIndex() >= 0
                          && getProgramBanks().getDefaultProgramBank()->getDefaultProgram() != nullptr;

    // The loop order is a contract: the host's index is later used unchanged as the program's
    // index in parameterValueChanged() and reloadCurrentProgram(). A parameter added to the
    // processor before these would shift the two against each other.
    for (int i = 0; i < prototype.getNumParameters(); ++i)
    {
        const auto& record = *prototype.getParameter (i);
        const auto& d = record.descriptor;
        const juce::String id = record.name.toJuceString();
        const String& external = prototype.getParameterExternalName (i);
        // Only the displayed text follows the external name. The identifier stays the record's
        // name, so rewording a label does not change the identity the host stores automation
        // under.
        const juce::String displayName = (external.isNullOrEmpty() ? record.name : external).toJuceString();
        const bool meta = d.meta;
        const juce::ParameterID parameterId (id, d.versionHint);
        const float v = haveBank ? getCurrentProgramObject().getParameterValue (i)
                                 : prototype.getParameterDefaultValueInRange (i);

        juce::AudioProcessorParameter* parameter = nullptr;

        if (d.kind >= 2)
        {
            juce::StringArray labels;
            for (int k = 0; k < d.labels.size(); ++k)
                labels.add (d.labels[k].toJuceString());
            const int n = labels.size();
            // Cuts 0..1 into n equal slices: with four labels 0.5 gives 2 and 0.74 also gives 2
            // (2.96 cut down), while 1.0 gives 4 and is pulled back to 3.
            int defaultIndex = static_cast<int> (v * static_cast<float> (n));
            if (defaultIndex >= n)
                defaultIndex = n - 1;
            // Must come after the upper bound: an empty label list turns 0 into -1 there, and this
            // brings it back to 0.
            if (defaultIndex < 0)
                defaultIndex = 0;
            const auto attributes = juce::AudioParameterChoiceAttributes().withLabel (d.unit.toJuceString());
            if (meta)
                parameter = new ParametricComponent::MetaParameter<juce::AudioParameterChoice> (parameterId, displayName,
                                                                                               labels, defaultIndex, attributes);
            else
                parameter = new juce::AudioParameterChoice (parameterId, displayName, labels, defaultIndex, attributes);
        }
        else
        {
            const Range<float> range = prototype.getParameterRange (i);
            const float lo = range.minimum;
            const float hi = range.maximum;
            const ScaleType scale = range.scaleType;
            const float c1 = range.curveParameter1;
            const float c2 = range.curveParameter2;

            // The curve works on the 0..1 side and the result is then stretched over the range:
            // from 20 to 120, a curve output of 0.5 gives 70. The limits JUCE passes in are
            // ignored in favour of the captured ones, which are copies and so outlive this loop.
            juce::NormalisableRange<float> normalisable (
                lo, hi,
                [=] (float, float, float u) { return lo + (hi - lo) * Math::Curves::applyCurve (u, scale, c1, c2); },
                [=] (float, float, float x) {
                    // A range without width has one value: it maps to 0 rather than to a NaN.
                    if (! (hi > lo))
                        return 0.0f;
                    // The same steps backwards: 70 in the range 20 to 120 is 0.5, which then goes
                    // through the reverse curve. Both directions must use the same scale and curve
                    // parameters, or a value would drift on its way to the host and back.
                    return Math::Curves::applyReverseCurve ((x - lo) / (hi - lo), scale, c1, c2);
                });

            // A parameter's own text function wins; otherwise the number is formatted with its
            // decimals and unit. Either way the lambda holds copies, because the host can ask for
            // text long after the prototype is gone.
            std::function<juce::String (float, int)> toText;
            if (d.valueToText)
            {
                auto callback = d.valueToText;
                toText = [callback] (float x, int length) { return callback (x, length).toJuceString(); };
            }
            else
            {
                const int decimals = d.decimals;
                const String unit = d.unit;
                toText = [decimals, unit] (float x, int length) {
                    return HostParameterText::format (x, decimals, unit, length).toJuceString();
                };
            }

            // The label stays empty because the default text function is already given the unit; a
            // label as well could show it twice.
            const auto attributes = juce::AudioParameterFloatAttributes()
                                        .withLabel ({})
                                        .withCategory (juce::AudioProcessorParameter::genericParameter)
                                        .withStringFromValueFunction (toText);
            // The JUCE parameter takes its default in range units: the current value mapped into the range
            // (the prototype's default is already in range units when no bank is current), so that a host's
            // reset and a control's double-click return to the current program's value.
            const float defaultInRange = haveBank ? normalisable.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v)) : v;
            if (meta)
                parameter = new ParametricComponent::MetaParameter<juce::AudioParameterFloat> (
                    parameterId, displayName, normalisable, defaultInRange, attributes);
            else
                parameter = new juce::AudioParameterFloat (parameterId, displayName, normalisable, defaultInRange, attributes);
        }

        // addParameter() passes ownership to the processor and assigns the next index, the one the
        // listener calls report.
        parameter->addListener (this);
        addParameter (parameter);
    }

    // One "moved by MIDI, not yet taken over" flag per host parameter: the queue holds at most one
    // record per parameter whatever the controller traffic, and the message thread takes the latest value.
    movedParameterCount = getParameters().size();
    // Atomics cannot be moved, hence a fixed array instead of a growing one. It is replaced here
    // without any lock, so registration has to be finished before the audio thread starts
    // dispatching MIDI.
    movedParameterPending = std::make_unique<std::atomic<bool>[]> (static_cast<size_t> (movedParameterCount));
    for (int i = 0; i < movedParameterCount; ++i)
        movedParameterPending[static_cast<size_t> (i)].store (false);
}

// Reached through setValueNotifyingHost() and through the moved-parameter records, not through a
// bare setValue(); that is why dispatchOnAudioThread() calls the hook itself. The program is
// written before the hook, so a hook that reads the program sees the new value. Until a program is
// current, the change is dropped.
void AudioApplication::parameterValueChanged (int index, float value)
{
    ProgramBank* bank = getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr)
        return;
    bank->getDefaultProgram()->setParameterValue (index, value);
    onParameterValueChanged (index, value);
}

// The undo handler hears only where a gesture starts and ends. The values in between pass through
// parameterValueChanged() and make no record there, so a long drag does not fill the history from
// this side.
void AudioApplication::parameterGestureChanged (int index, bool starting)
{
    if (starting)
        undoRedoHandler.beginRecordParameterValueChange (index);
    else
        undoRedoHandler.endRecordParameterValueChange (index);
}

//==============================================================================
void AudioApplication::reloadCurrentProgram()
{
    Program& program = getCurrentProgramObject();

    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        // Taken out first, because notifying the host comes back through parameterValueChanged()
        // and writes this same program.
        const float v = program.getParameterValue (i);
        if (auto* parameter = getHostParameter (i))
            parameter->setValueNotifyingHost (v);
        // Called directly so that a parameter without a host counterpart is applied too. Where
        // there is one, the hook has already run through the listener, so it must bear being
        // called twice with the same value.
        onParameterValueChanged (i, v);
    }

    // The walk follows the live map: a value an earlier hook changed is the one applied later. Only the
    // keys are taken in advance, so a hook that adds or removes an entry cannot disturb the walk.
    Array<String> keys;
    for (auto& entry : getCurrentProgramObject().getMetadata())
        keys.add (entry.key);
    for (const auto& key : keys)
    {
        // Fetched again on each round, since a hook may have changed which program is current.
        const Program& current = getCurrentProgramObject();
        if (! current.containsMetadata (key))
            continue;
        // A copy, so the second hook still gets the value the first was asked about, even if the
        // first rewrote the entry. A refused value is not announced, but it stays in the program.
        const Variant value = current.getMetadataValue (key);
        if (onMetadataValueChangeRequested (key, value).isOK())
            onMetadataValueChanged (key, value);
    }

    if (midiLearnHandler != nullptr)
    {
        Program& current = getCurrentProgramObject();
        const String& key = midiLearnHandler->getMetadataKey();
        // Runs after the metadata walk, so it sees what the hooks left under the binding key. A
        // null value clears the preset bindings and anything else is imported; a program without
        // the key leaves the handler's bindings alone.
        if (current.containsMetadata (key))
        {
            const Variant bindings = current.getMetadataValue (key);
            if (bindings.isNull())
                midiLearnHandler->clearPresetBindings();
            else
                midiLearnHandler->importPresetBindingsFromJSON (bindings);
        }
    }

    // The recorded actions hold old values of whatever was loaded before; undoing one now would
    // write them into this program. Resetting last also drops anything recorded during the reload.
    undoRedoHandler.resetHistory();
}

// Finds a place for a restored program. With its bank and name known, that program takes over the
// settings; with only the bank known, it is added there; otherwise it joins the current bank. The
// argument is changed on the way (names and flags), so callers pass a program of their own.
void AudioApplication::refreshProgramBanksRetainingState (Program& program)
{
    if (program.getBankName().equals ("Default"))
        program.setBankName (newNameForStoredDefaultBank);
    if (program.getName().equals ("Default"))
        program.setName (newNameForStoredDefaultProgram);

    ProgramBankAggregator& banks = getProgramBanks();
    const int bankIndex = banks.getProgramBankIndex (program.getBankName());
    if (bankIndex >= 0)
    {
        banks.setDefaultProgramBankIndex (bankIndex);
        ProgramBank& bank = banks[bankIndex];
        const int programIndex = bank.getProgramIndex (program.getName());
        if (programIndex >= 0)
        {
            // The matching program becomes current and receives the settings in place, so no
            // second entry of the same name appears in the bank.
            bank.setDefaultProgramIndex (programIndex);
            bank[programIndex].copySettingsFrom (program);
            return;
        }
        // Added as temporary and writable, whatever flags the saved program carried.
        program.setTemporary (true);
        program.setReadOnly (false);
        bank.addProgram (program, true);
        return;
    }

    ProgramBank* current = banks.getDefaultProgramBank();
    if (current == nullptr)
        return;
    program.setTemporary (true);
    program.setReadOnly (false);
    // Appends until the name is free: if "Lead" and "Lead 2" are taken, the result is "Lead 2 2".
    // The loop ends because each round makes a longer name and the bank holds a finite number of
    // programs.
    while (current->containsProgram (program.getName()))
        program.setName (program.getName() + " 2");
    current->addProgram (program, true);
}

juce::AudioPlayHead::CurrentPositionInfo& AudioApplication::updateAndGetCurrentPositionInfo()
{
    // Without a play head the last position read is returned again. The reference is to a member
    // that the next call may overwrite, so keep a copy if the position must last.
    if (auto* playHead = getPlayHead())
    {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        playHead->getCurrentPosition (positionInfo);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }
    return positionInfo;
}

//==============================================================================
void AudioApplication::getStateInformation (juce::MemoryBlock& destination)
{
    // Gives the subclass a last chance to bring the program and session values up to date before
    // they are written.
    onCurrentStateRequested();
    const std::string bytes = ProcessorStateBlock::write (getCurrentProgramObject(), sessionMetadata);
    // Appended, so bytes already in the destination stay in front.
    destination.append (bytes.data(), bytes.size());
}

void AudioApplication::reportUnreadableState (const juce::String& what, const juce::String& why)
{
    juce::String text = "The saved settings could not be read (" + why + "); " + what;
    struct stat info {};
    // The backup is tried only when a path is set and names an existing regular file. With no
    // path, or with a directory there, the notice goes out without a word about a copy.
    if (! stateFile.getFullPath().isNullOrEmpty() && stat (stateFile.getFullPath().getCharPointer(), &info) == 0
        && S_ISREG (info.st_mode))
    {
        juce::MemoryBlock bytes;
        File backup;
        const juce::File file (stateFile.getFullPath().toJuceString());
        // A file that cannot be read is turned into a failed result of the same type, so both
        // kinds of failure reach the message below.
        const Result kept = file.loadFileAsData (bytes)
                                ? FileReplacer::writeNumberedBackup (stateFile, bytes.getData(),
                                                                     static_cast<long long> (bytes.getSize()), &backup)
                                : Result (false, "The file cannot be read.", 0);
        if (kept.isOK())
            text << "\n\nThe settings file was kept as " << backup.getFullPath().toJuceString();
        else
            text << "\n\nThe settings file " << file.getFullPathName() << " could not be kept as a backup: "
                 << kept.getMessage().toJuceString();
    }
    addFileNotice (text);
}

void AudioApplication::reportUnusableState()
{
    reportUnreadableState ("the banks and the current preset stay as they are.");
}

bool AudioApplication::sessionMetadataFits (const NamedVariantSet& members) const
{
    // At most the bound of names is looked up, each in a map of at most the bound (however its chains fall).
    if (members.size() > maxSessionMetadataEntries)
        return false;
    // Starts from the names already stored, and only unknown ones raise it: with three stored, a
    // block of one known and two new names ends at 5. The increment sits behind the lookup so that
    // a known name is not counted twice.
    int count = sessionMetadata.size();
    for (int i = 0; i < members.size(); ++i)
        if (sessionMetadata.findEntry (members.getNameAt (i)) == nullptr && ++count > maxSessionMetadataEntries)
            return false;
    return true;
}

// Works in stages, any of which can end the call: size, block, JSON, session settings, program.
// The session settings take effect before the program is read, so a program that then fails leaves
// the new session settings in force beside the old preset.
void AudioApplication::setStateInformation (const void* data, int size)
{
    const juce::String unchanged ("the banks, the current preset and the session settings stay as they are.");
    // Tested before the block is unpacked, so an oversized one costs neither a copy nor a parse.
    if (size > maxStateBytes)
    {
        reportUnreadableState (unchanged, "they are larger than " + juce::String (maxStateBytes / (1024 * 1024)) + " MB");
        return;
    }
    String text = ProcessorStateBlock::getText (data, size);
    ProgramBankAggregator& banks = getProgramBanks();

    if (text.isNull())
    {
        // Anything but a well-formed block: one "Default" bank holding the prototype's defaults. Damaged
        // saved settings are said (the banks come back from disk at the next start).
        if (size > 0)
            reportUnreadableState ("the application starts with a \"Default\" bank. Your banks are still on disk "
                                   "and come back at the next start.");
        // The prototype is copied because removing the banks destroys the one it belongs to. With
        // no current bank, a temporary one built from the properties supplies it.
        const ProgramBank* current = banks.getDefaultProgramBank();
        const Program prototype = current != nullptr ? current->getPrototypeProgram()
                                                     : ProgramBank ("Default", getProperties()).getPrototypeProgram();
        banks.removeAllProgramBanks();
        banks.addProgramBank (ProgramBank ("Default", prototype, getProperties()), true);
        const int version = getProperties() != nullptr ? getProperties()->getVersion() : 0;
        const Program fresh = Program::buildFromPrototypeForBank ("Default", prototype, "Default", version);
        // The fresh program is written as JSON text so that the reset continues down the same road
        // as a saved state. An empty block comes this way as well, without a notice.
        Variant object (Variant::objectType);
        fresh.toJSON (object);
        text = JSONSerializer::serialize (object);
    }

    Variant root;
    if (! JSONParser::parse (text, root).isOK() || ! root.isObject())
    {
        reportUnusableState();
        return;
    }

    const NamedVariantSet& members = root.objectValue();
    const Variant& session = members.get ("Session Metadata");
    if (session.isObject())
    {
        // The bound is checked for the whole set before the first value is stored, so a set that
        // is too large changes nothing.
        if (! sessionMetadataFits (session.objectValue()))
        {
            reportUnreadableState (unchanged, "they hold more than " + juce::String (maxSessionMetadataEntries)
                                                  + " session settings");
            return;
        }
        // These go through the normal setter, so a hook can refuse single values while the others
        // still take effect.
        for (int i = 0; i < session.objectValue().size(); ++i)
            setSessionMetadataValue (session.objectValue().getNameAt (i), session.objectValue().getVariantAt (i));
    }

    ProgramBank* bank = banks.getDefaultProgramBank();
    if (bank == nullptr)
        return;

    // The names of a parsed object are distinct: each member is appended without searching the earlier ones,
    // so a block of very many members reads in time in proportion to its size.
    NamedVariantSet programMembers;
    // The session member was handled above and is kept away from the program reader, which gets
    // the remaining members.
    for (int i = 0; i < members.size(); ++i)
        if (! members.getNameAt (i).equals ("Session Metadata"))
        {
            Variant value (members.getVariantAt (i));
            programMembers.appendMoving (members.getNameAt (i), value);
        }

    // Begins as a copy of the prototype, so whatever the saved members do not set keeps the
    // prototype's value. Reading and updating work on this local program, and the banks are not
    // touched until both have succeeded.
    Program program (bank->getPrototypeProgram());
    if (! program.fromJSON (Variant (programMembers), getProgramBackwardCompatibilityHandler()).isOK())
    {
        addFileNotice ("The preset in the saved settings could not be read; the current preset stays.");
        return;
    }
    if (! updateProgramToLatestVersion (program).isOK())
        return;
    // The program must be in the banks and current first, because the reload works on the current
    // program and not on this local one.
    refreshProgramBanksRetainingState (program);
    reloadCurrentProgram();
}

//==============================================================================
void AudioApplication::registerMidiLearnHandler (std::unique_ptr<MidiLearnHandler>& handler)
{
    if (handler == nullptr)
        return;
    if (handler.get() != midiLearnHandler.get())
    {
        // Detached before the assignment below destroys the old handler, which would otherwise
        // still list this object as a listener.
        if (midiLearnHandler != nullptr)
            midiLearnHandler->detachListener (this);
        midiLearnHandler = std::move (handler);
    }
    handler.reset();
    if (! midiLearnHandler->getGlobalBindingsNotice().isNullOrEmpty())
        addFileNotice (midiLearnHandler->getGlobalBindingsNotice().toJuceString());

    // The scheduler and the posted write hold a weak reference, and the handler is looked up again
    // when the write runs. A write that is still waiting when the application goes away does
    // nothing, and one that outlives a handler change reaches the handler then in place.
    juce::WeakReference<AudioApplication> weak (this);
    midiLearnHandler->setGlobalBindingsWriteScheduler ([weak] {
        auto write = [weak] {
            if (auto* application = weak.get())
                if (auto* h = application->getMidiLearnHandler())
                {
                    const Result written = h->persistGlobalBindings();
                    if (! written.isOK())
                        application->addFileNotice ("The global MIDI bindings could not be saved.\n"
                                                    + written.getMessage().toJuceString());
                }
        };
        // The file is never written on the audio thread: a commit there posts the write.
        if (isMessageThreadOrNone())
            write();
        else
            juce::MessageManager::callAsync (write);
    });
    midiLearnHandler->attachListener (this);
}

void AudioApplication::enableMidiLearn (MidiBinding::Type::Value type, int target, float minValue, float maxValue,
                                        const Variant& data, bool tap, const MidiMessageReference* replaced)
{
    if (midiLearnHandler == nullptr)
        return;
    // The binding starts with message type None and number -1, since the message is not known yet;
    // commitMidiLearn() supplies it when one arrives.
    midiLearnHandler->startLearningLoop (
        MidiBinding (type, target, MidiMessageType::None, -1, minValue, maxValue, data, tap), replaced);
}

void AudioApplication::onMidiLearn (const MidiLearnRequest& request)
{
    // The number is checked before the cast, so an unknown type does not become an enum value that
    // the handler would have to cope with.
    if (request.type != MidiBinding::Type::Preset && request.type != MidiBinding::Type::Global)
        return;
    enableMidiLearn (static_cast<MidiBinding::Type::Value> (request.type), request.data.parameterIndex,
                     request.data.minValue, request.data.maxValue, request.data.data, request.data.tap, nullptr);
}

void AudioApplication::commitMidiLearn (const juce::MidiMessage& message, bool stop)
{
    if (midiLearnHandler == nullptr)
        return;
    MidiLearnMessage learned;
    if (message.isController())
    {
        learned.messageType = MidiMessageType::CC;
        learned.messageNumber = static_cast<std::uint8_t> (message.getControllerNumber());
        // Brings the controller's 0..127 to 0..1: 127 gives 1 and 64 about 0.504. A program change
        // has only its number, so the value stays at its default there.
        learned.value = static_cast<float> (message.getControllerValue()) / 127.0f;
        learned.velocity = message.getFloatVelocity();
    }
    else if (message.isProgramChange())
    {
        learned.messageType = MidiMessageType::PC;
        learned.messageNumber = static_cast<std::uint8_t> (message.getProgramChangeNumber());
    }
    else
        return;
    midiLearnHandler->saveCurrentLearning (learned, stop);
}

void AudioApplication::disableMidiLearn()
{
    if (midiLearnHandler != nullptr)
        midiLearnHandler->stopLearningLoop();
}

// Chooses the dispatcher by thread: on the message thread it may wait for the maps and use the
// program, on the audio thread it must do neither.
void AudioApplication::onMidiMessage (const juce::MidiMessage& message)
{
    if (midiLearnHandler == nullptr)
        return;
    // Both dispatchers treat whatever is not a controller as a program change, so other messages
    // have to stop here.
    if (! message.isController() && ! message.isProgramChange())
        return;
    if (isMessageThreadOrNone())
        dispatchOnMessageThread (message);
    else
        dispatchOnAudioThread (message);
}

void AudioApplication::dispatchOnAudioThread (const juce::MidiMessage& message)
{
    const bool isCC = message.isController();

    // The bindings of the message are copied out while the handler's maps are held, and applied after
    // they are released (special ones included: their actions post work). A set holds each target once,
    // so the copy never needs more room than the targets there are.
    struct Item
    {
        MidiBinding::Type::Value type;
        int parameterIndex;
        float minValue;
        float maxValue;
        bool tap;
    };
    // A fixed array on the stack keeps the heap out of the audio thread. The count test in the
    // visitor drops a binding beyond 512 instead of writing past the end.
    constexpr int capacity = 512;
    std::array<Item, capacity> items;
    int count = 0;

    const auto number = static_cast<std::uint8_t> (isCC ? message.getControllerNumber() : message.getProgramChangeNumber());
    const auto messageType = isCC ? MidiMessageType::CC : MidiMessageType::PC;
    const bool visited = midiLearnHandler->visitBindings (messageType, number, [&] (const MidiBinding& b) {
        if (count < capacity)
            items[static_cast<size_t> (count++)] = Item { b.type, b.parameterIndex, b.minValue, b.maxValue, b.tap };
    });
    if (! visited)
    {
        // The message thread was editing the maps: the whole message is dispatched there instead.
        postMidiWork (MidiWork { MidiWork::message }, &message);
        return;
    }

    const int numParameters = getParameters().size();
    const int controllerValue = isCC ? message.getControllerValue() : 0;
    for (int i = 0; i < count; ++i)
    {
        const Item& item = items[static_cast<size_t> (i)];
        // Tested before the index check below, because a special target is not a host parameter
        // index and would be thrown away there.
        if (MidiBinding::SpecialParameterId::isSpecial (item.parameterIndex))
        {
            // The binding as the message found it, without its data (read on the message thread when an
            // action needs it): a binding without data takes no heap.
            onMidiMessageSpecialBinding (MidiBinding (item.type, item.parameterIndex, messageType, number, item.minValue,
                                                      item.maxValue, Variant(), item.tap));
            continue;
        }
        if (item.tap)
        {
            // The tap calculator belongs to the message thread, so a tap is posted with its range
            // instead of being worked out here.
            postTap (item.parameterIndex, item.minValue, item.maxValue);
            continue;
        }
        if (item.parameterIndex < 0 || item.parameterIndex >= numParameters)
            continue;
        auto* parameter = getHostParameter (item.parameterIndex);
        // The toggle reads the host parameter's own value (an atomic), never the program.
        const float value = isCC ? MidiValueMapping::controllerToValue (controllerValue, item.minValue, item.maxValue)
                                 : MidiValueMapping::programChangeToggle (parameter->getValue(), item.minValue, item.maxValue);
        // A bare setValue() calls no listeners, so neither the program nor the host is touched on
        // this thread. The hook is called by hand to make the new value heard at once.
        parameter->setValue (value);
        onParameterValueChanged (item.parameterIndex, value);
        // Posts only when the flag was down. If a controller sends 64, 65 and 66 before the queue
        // is drained, the first one posts and the other two just change the value that will be
        // read.
        if (item.parameterIndex < movedParameterCount
            && ! movedParameterPending[static_cast<size_t> (item.parameterIndex)].exchange (true, std::memory_order_acq_rel))
        {
            MidiWork work { MidiWork::parameterMoved };
            work.index = item.parameterIndex;
            postMidiWork (work, nullptr);
        }
    }
}

void AudioApplication::dispatchOnMessageThread (const juce::MidiMessage& message)
{
    const bool isCC = message.isController();
    // Collected first and applied after the visit has returned, since applying runs listeners and
    // hooks, which should not find the maps held.
    Array<MidiBinding> bindings;
    const auto number = static_cast<std::uint8_t> (isCC ? message.getControllerNumber() : message.getProgramChangeNumber());
    // The audio thread holds the maps only for a moment: try again until they are free.
    while (! midiLearnHandler->visitBindings (isCC ? MidiMessageType::CC : MidiMessageType::PC, number,
                                              [&] (const MidiBinding& b) { bindings.add (b); }))
    {
        // Each attempt starts with an empty list, so no binding can be applied twice.
        bindings.clear();
        std::this_thread::yield();
    }

    const int numParameters = getParameters().size();
    const int controllerValue = isCC ? message.getControllerValue() : 0;
    for (int i = 0; i < bindings.size(); ++i)
    {
        const MidiBinding& b = bindings[i];
        if (b.isSpecial())
        {
            onMidiMessageSpecialBinding (b);
            continue;
        }
        if (b.tap)
        {
            onMidiMessageTap (b);
            continue;
        }
        if (b.parameterIndex < 0 || b.parameterIndex >= numParameters)
            continue;
        // A controller position is mapped into the binding's range. A program change has no
        // position, so it toggles from the value the current program holds.
        const float value = isCC ? MidiValueMapping::controllerToValue (controllerValue, b.minValue, b.maxValue)
                                 : MidiValueMapping::programChangeToggle (
                                       getCurrentProgramObject().getParameterValue (b.parameterIndex), b.minValue, b.maxValue);
        // The index was checked above, so the parameter exists. Its listener call stores the value
        // in the program and runs the hook, which is why neither is done here as on the audio
        // thread.
        getHostParameter (b.parameterIndex)->setValueNotifyingHost (value);
    }
}

void AudioApplication::postMidiWork (MidiWork work, const juce::MidiMessage* source)
{
    if (source != nullptr)
    {
        // Three bytes hold a whole controller message, and a program change needs two. The record
        // thus has a fixed size and owns no memory.
        work.size = std::min (source->getRawDataSize(), 3);
        std::memcpy (work.bytes, source->getRawData(), static_cast<size_t> (work.size));
    }
    // The signal follows a successful enqueue, so whoever it wakes can find the record. When there
    // is no room the record is counted as lost and not waited for, because the audio thread must
    // not block.
    if (midiWork.try_enqueue (midiWorkProducer, work))
        midiWorkSignal.signal();
    else
        lostMidiWork.fetch_add (1, std::memory_order_relaxed);
}

void AudioApplication::postTap (int target, float minValue, float maxValue)
{
    MidiWork work { MidiWork::tap };
    work.index = target;
    work.minValue = minValue;
    work.maxValue = maxValue;
    work.time = TapTempoCalculator::currentTimeMillis(); // the tap's own time, whenever the queue is drained
    postMidiWork (work, nullptr);
}

// Drains the queue until it is empty, including records that arrive meanwhile, and returns how
// many it handled. It belongs on the message thread: the actions below change programs and use the
// tap calculator.
int AudioApplication::performPendingMidiWork()
{
    int done = 0;
    MidiWork work;
    while (midiWork.try_dequeue (work))
    {
        ++done;
        const juce::MidiMessage message (work.bytes, work.size);
        switch (work.kind)
        {
            case MidiWork::parameterMoved:
                // The audio thread set the value and applied it; the program, the undo history, the host
                // and the views follow here.
                if (work.index < movedParameterCount)
                    movedParameterPending[static_cast<size_t> (work.index)].store (false, std::memory_order_release);
                // Read after the flag is down: a controller that moves now posts a new record.
                // Reading first would leave a gap in which a last move changes the value but finds
                // the flag still up.
                if (auto* parameter = getHostParameter (work.index))
                    parameter->sendValueChangedMessageToListeners (parameter->getValue());
                break;
            case MidiWork::message:
                // On this thread the call takes the waiting dispatcher, so the message is not
                // posted a second time.
                onMidiMessage (message);
                break;
            case MidiWork::learning:
                // Learning is asked about again because it may have ended since the record was
                // posted. In a sweep of 10, 11 and 12 within one block, the first value is learned
                // and the other two are played through the bindings.
                if (midiLearnHandler != nullptr && midiLearnHandler->isLearning())
                    commitMidiLearn (message, true);
                else
                    onMidiMessage (message); // a later message of a block whose first one ended learning
                break;
            case MidiWork::special:
            {
                if (midiLearnHandler == nullptr)
                    break;
                // The binding's data (a chosen bank and preset) is read here, not copied on the audio thread.
                Variant data;
                const bool isCC = message.isController();
                const auto number = static_cast<std::uint8_t> (isCC ? message.getControllerNumber()
                                                                    : message.getProgramChangeNumber());
                while (! midiLearnHandler->visitBindings (isCC ? MidiMessageType::CC : MidiMessageType::PC, number,
                                                          [&] (const MidiBinding& b) {
                                                              // Matched by target, as the record carries no data
                                                              // of its own.
                                                              if (b.parameterIndex == work.index)
                                                                  data = b.data;
                                                          }))
                    std::this_thread::yield();
                // If the binding has been removed meanwhile, the data is still null: stepping to
                // the next or previous preset needs none, and a chosen preset is then skipped.
                performSpecialBindingAction (work.index, data);
                break;
            }
            case MidiWork::tap:
                performTapAction (work.time, work.minValue, work.maxValue, work.index);
                break;
            case MidiWork::action:
                performSpecialAction (work.index, work.time);
                break;
        }
    }
    return done;
}

void AudioApplication::onMidiMessageSpecialBinding (const MidiBinding& binding)
{
    const int target = binding.parameterIndex;
    // A range test, so it depends on the preset targets being numbered consecutively between these
    // two. A new preset target outside that range would be ignored here.
    if (target < MidiBinding::SpecialParameterId::PresetNext || target > MidiBinding::SpecialParameterId::PresetUserSelected)
        return; // the tuner and the tap tempo are the application's own
    if (! isMessageThreadOrNone())
    {
        // On the audio thread only the target and the message travel; the data is read on the message thread.
        MidiWork work { MidiWork::special };
        work.index = target;
        // Rebuilt just to carry the type and number that performPendingMidiWork() looks the
        // binding up by. Channel 1 and value 0 are fillers that nobody reads on that path.
        const juce::MidiMessage message = binding.messageType == MidiMessageType::PC
                                              ? juce::MidiMessage::programChange (1, binding.messageNumber)
                                              : juce::MidiMessage::controllerEvent (1, binding.messageNumber, 0);
        postMidiWork (work, &message);
        return;
    }
    juce::WeakReference<AudioApplication> weak (this);
    const Variant data = binding.data;
    // Deferred on this thread as well: the message's other bindings are applied to the old program
    // first, and the preset changes after the dispatch has ended.
    juce::MessageManager::callAsync ([weak, target, data] {
        if (auto* application = weak.get())
            application->performSpecialBindingAction (target, data);
    });
}

// Brings an action to performSpecialAction() on the message thread from either side: through the
// preallocated record type on the audio thread, as a posted call otherwise. The time travels
// along, so a delay in delivery does not change it.
void AudioApplication::postSpecialAction (int target, long long timeMillis)
{
    if (! isMessageThreadOrNone())
    {
        MidiWork work { MidiWork::action };
        work.index = target;
        work.time = timeMillis;
        postMidiWork (work, nullptr);
        return;
    }
    juce::WeakReference<AudioApplication> weak (this);
    juce::MessageManager::callAsync ([weak, target, timeMillis] {
        if (auto* application = weak.get())
            application->performSpecialAction (target, timeMillis);
    });
}

// Does nothing in the base class; a subclass that uses postSpecialAction() overrides it to receive
// the target and time.
void AudioApplication::performSpecialAction (int, long long) {}

void AudioApplication::onMidiMessageTap (const MidiBinding& binding)
{
    if (! isMessageThreadOrNone())
    {
        postTap (binding.parameterIndex, binding.minValue, binding.maxValue);
        return;
    }
    performTapAction (TapTempoCalculator::currentTimeMillis(), binding.minValue, binding.maxValue, binding.parameterIndex);
}

void AudioApplication::performSpecialBindingAction (int target, const Variant& data)
{
    ProgramBankAggregator& banks = getProgramBanks();
    ProgramBank* bank = banks.getDefaultProgramBank();
    if (bank == nullptr)
        return;

    if (target == MidiBinding::SpecialParameterId::PresetNext || target == MidiBinding::SpecialParameterId::PresetPrevious)
    {
        const int n = bank->size();
        if (n < 2)
            return;
        const bool forward = target == MidiBinding::SpecialParameterId::PresetNext;
        // Wraps at both ends: with four programs, forward from 3 gives 0 and backward from 0 gives
        // 3.
        auto step = [n, forward] (int i) { return forward ? (i + 1 >= n ? 0 : i + 1) : (i - 1 < 0 ? n - 1 : i - 1); };
        int d = bank->getDefaultProgramIndex();
        int e = step (d);
        // A bank holds at most one "Default"; the bound keeps a hand-edited bank from looping forever.
        for (int guard = 0; guard < n && isDefaultName ((*bank)[e].getName()); ++guard)
        {
            d = e;
            e = step (d);
        }
        // The program being left gets its default values back. This has to precede the switch,
        // after which the same call would reach the new program.
        getCurrentProgramObject().resetParametersToDefaultValue (true);
        setCurrentProgram (e, false);
        return;
    }

    if (target == MidiBinding::SpecialParameterId::PresetUserSelected)
    {
        if (! data.isObject())
            return;
        const Variant& bankName = data.objectValue().get ("Bank");
        const Variant& presetName = data.objectValue().get ("Preset");
        if (! bankName.isString() || ! presetName.isString() || bankName.stringValue().isNull()
            || presetName.stringValue().isNull())
            return;
        // A binding learned while the preset was still called "Default" is looked up under its
        // stored name.
        const String wantedBank = isDefaultName (bankName.stringValue()) ? newNameForStoredDefaultBank : bankName.stringValue();
        const int bankIndex = banks.getProgramBankIndex (wantedBank);
        // Bank and preset are both found before anything changes, so a binding to a deleted preset
        // leaves the current one untouched.
        if (bankIndex < 0)
            return;
        const String wantedPreset =
            isDefaultName (presetName.stringValue()) ? newNameForStoredDefaultProgram : presetName.stringValue();
        const int programIndex = banks[bankIndex].getProgramIndex (wantedPreset);
        if (programIndex < 0)
            return;
        getCurrentProgramObject().resetParametersToDefaultValue (true);
        // The bank goes first because setCurrentProgram() works on the current one. It is forced,
        // since the new bank may already have this index as its current program and would then not
        // be reloaded.
        banks.setDefaultProgramBankIndex (bankIndex);
        setCurrentProgram (programIndex, true);
    }
}

void AudioApplication::performTapAction (long long timeMillis, float minValue, float maxValue, int target)
{
    TapTempoCalculator& calculator = sharedTapTempoCalculator();
    // A tap for which the calculator returns false has still been handed to it, but it changes no
    // parameter.
    if (! calculator.tapAsync (timeMillis))
        return;
    const float x = MidiValueMapping::tapRateToValue (calculator.getTapRateMillis(), minValue, maxValue);
    // The value goes through the notifying setter, so the program and the host follow; a target
    // without a host parameter is ignored.
    if (auto* parameter = getHostParameter (target))
        parameter->setValueNotifyingHost (x);
}

void AudioApplication::onPresetMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding&,
                                                   MidiBindingChangeType::Value)
{
    // A report from anything but the handler in use, such as one that has been replaced, must not
    // overwrite the program's bindings.
    if (broadcaster == nullptr || broadcaster != midiLearnHandler.get())
        return;

    // Takes the application as an argument and captures nothing, so the posted call can use it on
    // the object its weak reference still finds. The program that is current when it runs receives
    // the bindings.
    auto copyIntoCurrentProgram = [] (AudioApplication& application) {
        ProgramBank* bank = application.getProgramBanks().getDefaultProgramBank();
        if (bank != nullptr && bank->getDefaultProgram() != nullptr && application.midiLearnHandler != nullptr)
            application.midiLearnHandler->copyPresetBindingsIntoProgram (*bank->getDefaultProgram());
    };

    // A learning committed on the audio thread would rewrite the program's metadata there while the
    // views read it on the message thread: the copy is posted to the message thread instead.
    if (isMessageThreadOrNone())
    {
        copyIntoCurrentProgram (*this);
        return;
    }
    juce::WeakReference<AudioApplication> weak (this);
    juce::MessageManager::callAsync ([weak, copyIntoCurrentProgram] {
        if (auto* application = weak.get())
            copyIntoCurrentProgram (*application);
    });
}

} // namespace juce_ext
} // namespace Corvane
