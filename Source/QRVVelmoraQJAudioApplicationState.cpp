// The application processor: its program banks, and what follows a change of a parameter or of metadata.
#include "QRVVelmoraQJAudioApplication.h"

#include "application/NonFiniteGuard.h"
#include "OrbalinPluginImpl.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include <corvane_components/StandaloneBasicAudioPlayHead.h>

#include <corvane_audio/programs/BankFileLimits.h>
#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>
#include <corvane_core/files/FileIterator.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/memory/Singleton.h>
#include <corvane_core/streams/FileInputStream.h>
#include <corvane_core/tempo/TapTempoCalculator.h>
#include <corvane_core/threads/TaskGroup.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <sys/time.h>
#include <system_error>


using Corvane::File;
using Corvane::Program;
using Corvane::ProgramBank;
using Corvane::Result;
using Corvane::String;
using Corvane::Variant;
using P = ApplicationParameters;
using ProcessingMode = Corvane::AudioProcessor::ProcessingMode;

namespace
{
Result ok()
{
    return Result (true, "OK", 0);
}

Result refusal (const char* message)
{
    return Result (false, message, 0);
}

/** The built-in cabinet that goes with an amplifier model value: "Cab 1" .. "Cab 6". */
int lockedCabinetFor (float ampModel)
{
    // Truncation splits the range into six equal steps: 0.5 gives k = 3 and so cabinet 4. A value
    // of exactly 1.0 gives k = 6, which is returned as it is, because adding one would name a
    // seventh cabinet.
    const int k = static_cast<int> (6.0f * ampModel);
    return k < 6 ? k + 1 : k;
}

const String cabinetLockTag ("Cab ");

bool readsTrue (const Variant& v)
{
    // Metadata may carry a flag as a boolean or as a number, so both are accepted; null and text
    // read as false.
    return (v.isBoolean() && v.boolValue()) || (v.isNumeric() && v.numericValue<double>() != 0.0);
}
} // namespace

//==============================================================================
namespace
{
/** Reads a bank file into bank; false when it is no plain file, cannot be opened or holds no bank of ours,
    and also when it lies beyond the bounds of a bank file (refusal then says why). */
bool readBankFile (const File& file, ProgramBank& bank, String* refusal = nullptr)
{
    struct stat info {};
    // The type is tested before the file is opened, since opening is the step that could block.
    // stat follows links, so a link to a plain file passes.
    if (stat (file.getFullPath().getCharPointer(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false; // a FIFO would block the start, a folder is no bank
    // The size is checked before the text is read into memory. An empty result means the file is
    // within bounds; otherwise the text is the reason that ends up in refusal.
    String bounds = Corvane::BankFileLimits::checkSize (file);
    if (bounds.isNullOrEmpty())
    {
        Corvane::FileInputStream in (file);
        // This return and the parse failure below leave refusal untouched. The scan relies on that
        // to tell a damaged file, which may be rebuilt, from one beyond the bounds, which must not
        // be.
        if (! in.isOpen() || ! in.isEntireStreamAValidString())
            return false;
        const String text = in.readEntireStreamAsString();
        Variant json (Variant::objectType);
        if (text.isNull() || ! Corvane::JSONParser::parse (text, json).isOK())
            return false;
        // The second bounds check needs the parsed JSON, and it runs before the bank is filled
        // from it.
        bounds = Corvane::BankFileLimits::checkPrograms (json);
        if (bounds.isNullOrEmpty())
            return bank.fromJSON (json, nullptr).isOK();
    }
    if (refusal != nullptr)
        *refusal = bounds;
    return false;
}
} // namespace

// Banks folder scan: every ".bank" file, sorted folders first then by name ignoring case; a bank whose
// name is taken replaces the earlier one in place. A damaged factory bank is put back from the built-in
// copy (the damaged file kept as a backup); any other file that cannot be read is left out, and the
// player is told about both.
void QRVVelmoraQJAudioApplication::scanProgramBanks()
{
    Corvane::ProgramBankAggregator& banks = getProgramBanks();
    const File& folder = getProgramBanksFolder();
    const auto* descriptor = getProperties();

    // Without a folder there is nothing to scan, so one bank built from the prototype program
    // keeps the list from being empty.
    if (! folder.exists())
    {
        banks.addProgramBank (ProgramBank ("Default", prototypeProgram, descriptor), true);
        return;
    }

    Corvane::Array<File> entries;
    for (Corvane::FileIterator it = folder.iterator(); it.hasNext();)
    {
        File entry = it.next();
        // An entry with a null path ends the listing, but the entries gathered before it are still
        // loaded.
        if (entry.getFullPath().isNull())
            break;
        entries.add (entry);
    }
    // Sorting fixes which bank wins when two files hold the same bank name: the later one in this
    // order, whatever order the folder listed them in.
    if (entries.size() >= 2)
        entries.sort (Corvane::Singleton<File::CaseInsensitiveTypeAndNameComparator>::getInstance());

    for (int i = 0; i < entries.size(); ++i)
    {
        const File& file = entries[i];
        if (! file.getFileExtension (true).equals (String (".bank")))
            continue;

        ProgramBank bank ("Default", prototypeProgram, descriptor);
        String refusal;
        if (! readBankFile (file, bank, &refusal))
        {
            const juce::String path = file.getFullPath().toJuceString();
            if (! refusal.isNullOrEmpty())
            {
                // Too big to be a bank: left as it is (never rebuilt or written over) and out of the list.
                addFileNotice ("The bank file cannot be loaded and is left out of the bank list:\n\n" + path + "\n\n"
                               + refusal.toJuceString());
                continue;
            }
            File backup;
            // Gives restoreBankFile the same test of readability that the scan uses. It reads into
            // a throwaway probe, so the bank being loaded is not touched.
            const auto isIntact = [&] (const File& reread) {
                ProgramBank probe ("Default", prototypeProgram, descriptor);
                return readBankFile (reread, probe);
            };
            // A null text means there is no built-in copy under this file name, so nothing can be
            // rebuilt and the file goes on to the general notice below.
            if (PluginInitializer::getFactoryText (file.getFileName (true)) != nullptr)
            {
                const Result restored = getPluginInitializer().restoreBankFile (file, backup, isIntact);
                // Starts again from a fresh bank, so nothing from the failed first read can mix
                // with the second.
                bank = ProgramBank ("Default", prototypeProgram, descriptor);
                // A successful restore is not enough: the file must also read as a bank now. If it
                // does not, control falls through to the notices below.
                if (restored.isOK() && readBankFile (file, bank))
                {
                    // An empty backup: another instance had mended the file meanwhile.
                    if (! backup.getFullPath().isNullOrEmpty())
                        addFileNotice ("The factory bank file was damaged and has been rebuilt:\n\n" + path
                                       + "\n\nThe damaged file was kept as " + backup.getFullPath().toJuceString());
                    banks.addProgramBank (bank, false);
                    continue;
                }
                if (Corvane::SystemResult::isError (restored, ETIMEDOUT))
                {
                    // Another instance held the banks past the wait: nothing is known to be unreadable yet.
                    addFileNotice ("The factory bank file is damaged and cannot be rebuilt now: the banks are in use "
                                   "by another instance of the application. It is left out of the bank list for "
                                   "now:\n\n"
                                   + path);
                    continue;
                }
            }
            // Reached by an unreadable file without a built-in copy, and by a factory file whose
            // rebuild failed for a reason other than the timeout or still did not read.
            addFileNotice ("The bank file cannot be read and is left out of the bank list:\n\n" + path);
            continue;
        }
        banks.addProgramBank (bank, false);
    }

    // The lookup is by bank name, not file name, and a negative index means the bank was not
    // found. In that case a "Default" bank is added even if other banks were loaded.
    const int ardmoor = banks.getProgramBankIndex ("Ardmoor");
    if (ardmoor >= 0)
        banks.setDefaultProgramBankIndex (ardmoor);
    else
        banks.addProgramBank (ProgramBank ("Default", prototypeProgram, descriptor), true);
}

Result QRVVelmoraQJAudioApplication::updateProgramBankToLatestVersion (ProgramBank& bank)
{
    // The bank is updated in place, with the old impulse response names and the current plug-in
    // version as input. No failure is reported from here, so the result is OK in every case.
    PresetVersionUpdater::updateBank (bank, legacyIRNames, Corvane::Singleton<PluginProperties const>::getInstance().getVersion());
    return ok();
}

// Does for a single program what updateProgramBankToLatestVersion does for a whole bank. The
// method is const because the change goes into the program passed in.
Result QRVVelmoraQJAudioApplication::onProgramUpdateRequested (Program& program) const
{
    PresetVersionUpdater::updateProgram (program, legacyIRNames, Corvane::Singleton<PluginProperties const>::getInstance().getVersion());
    return ok();
}

//==============================================================================
// Parameter changes

void QRVVelmoraQJAudioApplication::parameterValueChanged (int index, float value)
{
    auto* bank = getProgramBanks().getDefaultProgramBank();
    // Without a current program there is nothing to compare with or store into, so the change is
    // dropped before it reaches the chain.
    if (bank == nullptr || bank->getDefaultProgram() == nullptr)
        return;
    Program& program = *bank->getDefaultProgram();
    // An exact comparison: a value that the program already holds is not sent to the chain a
    // second time.
    if (program.getParameterValue (index) == value)
        return;
    // The chain is told first, so while this call runs the current program still holds the old
    // value. Code reached from here that needs the live value asks currentValue, which prefers the
    // host parameter.
    onParameterValueChanged (index, value);
    program.setParameterValue (index, value);
}

// Keeps the three instances of an effect on the same settings, so that moving the effect to
// another position does not change its sound. Switching on is the exception and goes through
// switchEffectOn.
template <typename Module>
void QRVVelmoraQJAudioApplication::setOnThree (Module& a, Module& b, Module& c, int moduleIndex, float value)
{
    a.setParameterValue (moduleIndex, value);
    b.setParameterValue (moduleIndex, value);
    c.setParameterValue (moduleIndex, value);
}

void QRVVelmoraQJAudioApplication::onParameterValueChanged (int index, float value)
{
    // Comes before the early returns below, so a change is marked even when this method passes
    // nothing on.
    markChainChanged();
    if (tunerBindings.hasForwardBinding (index))
        return;

    if (delayBindings.hasForwardBinding (index))
    {
        // Switching on cannot go to all three instances, as the delay would then run at both
        // positions at once; switchEffectOn picks by position. Switching off continues below and
        // does go to all three.
        if (index == P::DelayStatus && value >= 0.5f)
        {
            switchEffectOn (P::DelayPosition, delayOn, *delayA, *delayB, *delayC, delayMemoryResetRequested);
            return;
        }
        // Clearing the flag arms the next switch-on: switchEffectOn returns early for as long as
        // it finds the flag set.
        if (index == P::DelayStatus)
            delayOn.store (false, std::memory_order_relaxed);
        setOnThree (*delayA, *delayB, *delayC, delayBindings.getForwardBinding (index), value);
        return;
    }

    if (reverbBindings.hasForwardBinding (index))
    {
        // The reverb follows the same path as the delay, with its own flag, position and reset
        // request.
        if (index == P::ReverbStatus && value >= 0.5f)
        {
            switchEffectOn (P::ReverbPosition, reverbOn, *reverbA, *reverbB, *reverbC, reverbMemoryResetRequested);
            return;
        }
        if (index == P::ReverbStatus)
            reverbOn.store (false, std::memory_order_relaxed);
        setOnThree (*reverbA, *reverbB, *reverbC, reverbBindings.getForwardBinding (index), value);
        return;
    }

    if (ampSimBindings.hasForwardBinding (index))
    {
        if (index == P::OdModel)
            return;
        if (index == P::AmpStatus)
        {
            // A playing chain takes the switch at the silent point of a duck (see onProcessBlock).
            amplifierStatus.store (value, std::memory_order_relaxed);
            // Before the first block has played there is no sound to duck, so the status is
            // applied at once instead of waiting for the audio thread.
            if (! chainHasPlayed.load (std::memory_order_acquire))
                applyAmplifierStatus (value);
            return;
        }
        const int moduleIndex = ampSimBindings.getForwardBinding (index);
        // The cabinet lock reads metadata and swaps cabinets: message thread only. A MIDI change on the
        // audio thread comes here again on the message thread when the queue hands it over.
        const bool onMessageThread = index == P::AmpModel && juce::MessageManager::existsAndIsCurrentThread();
        // The test for the message thread comes first and short-circuits, so the audio thread
        // never reads the metadata here. For a parameter other than AmpModel, onMessageThread is
        // false and the value takes the direct path below.
        const bool cabinetFollows = onMessageThread
                                    && readsTrue (getCurrentProgramObject().getMetadataValue (Metadata::AmpCabinetLocked));
        // The model waits in two cases: the lock is about to change the cabinets, or
        // reloadCurrentProgram has announced a program that changes both model and cabinet.
        const bool modelWaits = cabinetFollows || (onMessageThread && modelWaitsForCabinet);
        if (! modelWaits)
        {
            // The oversampler holds several processors, each with its own amplifier simulator; all
            // get the value so that they stay alike.
            for (int i = 0; i < oversampler->getProcessors().size(); ++i)
                getAmpSimulator (i).setParameterValue (moduleIndex, value);
            return;
        }
        // The model waits for the cabinet's fade and fades with it: the amplifiers' holds, the model and
        // the cabinet's change are handed over under one ticket (see ModelCabinetHold).
        const ModelCabinetHold::Ticket ticket (modelHold);
        // Must come before the values are set, because it is the next model selection that gets
        // held.
        modelHold.holdNextSelections();
        for (int i = 0; i < oversampler->getProcessors().size(); ++i)
            getAmpSimulator (i).setParameterValue (moduleIndex, value);
        // Still inside the ticket's scope. Without the lock, the wait comes from
        // reloadCurrentProgram: its own ticket is open around this one, and the cabinets follow
        // with the program's metadata.
        if (cabinetFollows)
            applyCabinetLock (value);
        return;
    }

    if (cabSimBindings.hasForwardBinding (index))
    {
        cabSimulator->setParameterValue (cabSimBindings.getForwardBinding (index), value);
        return;
    }

    switch (index)
    {
        case P::NoiseGateThreshold:
            for (auto* gate : { &gateA, &gateB })
            {
                gate->setParameterValue (ChainNoiseGate::thresholdParameter, value);
                // The threshold doubles as the gate's switch: 0.0 turns both gates off, and a
                // value above it, such as 0.2, turns them on.
                gate->setParameterValue (ChainNoiseGate::statusParameter, value > 0.0f ? 1.0f : 0.0f);
            }
            break;

        case P::StompsStatus:
        {
            // Sets the master mode, whereas applyPosition sets the ordinary processing mode, so
            // this switch does not itself rewrite the choice made by status and position.
            const auto mode = value >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass;
            for (Corvane::AudioProcessor* effect : std::initializer_list<Corvane::AudioProcessor*> {
                     delayA.get(), delayB.get(), delayC.get(), reverbA.get(), reverbB.get(), reverbC.get() })
                effect->setMasterProcessingMode (mode, true);
            // The stomp boxes inside the amplifier simulators follow the same switch as the delay
            // and the reverb.
            for (int i = 0; i < oversampler->getProcessors().size(); ++i)
                getAmpSimulator (i).setStompBoxesStatus (value >= 0.5f);
            break;
        }

        case P::DelayPosition:
            // Uses the on flag, so moving the position of a delay that is off leaves all three
            // instances bypassed.
            applyPosition (delayOn.load (std::memory_order_relaxed), value, *delayA, *delayB, *delayC);
            break;

        case P::ReverbPosition:
            applyPosition (reverbOn.load (std::memory_order_relaxed), value, *reverbA, *reverbB, *reverbC);
            break;

        case P::OutputLevel:
            // The middle of the range is unity: 0.5 gives a gain of 1, and 1.0 gives 2.
            outputGain.store (2.0f * value, std::memory_order_relaxed);
            break;

        default: // input level, gate status, routing: from metadata or the threshold
            break;
    }
}

float QRVVelmoraQJAudioApplication::currentValue (int index)
{
    // The host parameter holds the live value, while the program may still hold the one before it;
    // the program answers only when there is no host parameter for the index.
    if (auto* parameter = getHostParameter (index))
        return parameter->getValue();
    return getCurrentProgramObject().getParameterValue (index);
}

void QRVVelmoraQJAudioApplication::switchEffectOn (int positionIndex, std::atomic<bool>& on, Corvane::AudioProcessor& a,
                                                   Corvane::AudioProcessor& b, Corvane::AudioProcessor& c,
                                                   std::atomic<bool>& resetRequest)
{
    // Once per switch-on, however often the value arrives (the audio thread, then the message thread
    // when it takes a MIDI change over).
    if (on.exchange (true, std::memory_order_relaxed))
        return;
    const float p = currentValue (positionIndex);
    // The callers pass audio processors, but setting a parameter needs the other base class. A
    // cast to a reference throws std::bad_cast if the object is not of that type.
    auto& ca = dynamic_cast<Corvane::ProgrammableComponent&> (a);
    auto& cb = dynamic_cast<Corvane::ProgrammableComponent&> (b);
    auto& cc = dynamic_cast<Corvane::ProgrammableComponent&> (c);
    // Parameter 0 is "Status" on both the delay and the reverb.
    static_assert (ChainDelay::statusParameter == 0 && ChainReverb::statusParameter == 0, "status comes first");
    // The first two instances serve positions below one half and the third serves the rest: a
    // position of 0.2 gives 1, 1, 0, and 0.5 gives 0, 0, 1. The split must match the one in
    // applyPosition.
    ca.setParameterValue (ChainDelay::statusParameter, p < 0.5f ? 1.0f : 0.0f);
    cb.setParameterValue (ChainDelay::statusParameter, p < 0.5f ? 1.0f : 0.0f);
    cc.setParameterValue (ChainDelay::statusParameter, p >= 0.5f ? 1.0f : 0.0f);
    // Cleared by the audio thread itself at its next block start, never under its feet.
    resetRequest.store (true, std::memory_order_release);
}

void QRVVelmoraQJAudioApplication::applyPosition (bool on, float p, Corvane::AudioProcessor& a, Corvane::AudioProcessor& b,
                                                  Corvane::AudioProcessor& c)
{
    // With the effect off, all three instances end up bypassed whatever the position. With it on,
    // either the first two or the third are active, never all three.
    const auto before = on && p < 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass;
    a.setProcessingMode (before);
    b.setProcessingMode (before);
    c.setProcessingMode (on && p >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass);
}

void QRVVelmoraQJAudioApplication::reloadCurrentProgram()
{
    // Decided before the base class loads anything, because changesModelAndHeardCabinet compares
    // the program with what is in force now. onParameterValueChanged reads the flag during the
    // load.
    modelWaitsForCabinet = juce::MessageManager::existsAndIsCurrentThread() && cabSimulator->isCabinetChangeOnItsWay()
                           && changesModelAndHeardCabinet (getCurrentProgramObject());
    if (! modelWaitsForCabinet)
    {
        Corvane::juce_ext::AudioApplication::reloadCurrentProgram();
        return;
    }
    // The parameters (the model among them) come before the metadata (the cabinets): the model's hold
    // is let go only once the whole program, its cabinets included, is handed over.
    const ModelCabinetHold::Ticket ticket (modelHold);
    Corvane::juce_ext::AudioApplication::reloadCurrentProgram();
    // Without this reset, a later change of the model alone would still be treated as waiting for
    // a cabinet.
    modelWaitsForCabinet = false;
}

bool QRVVelmoraQJAudioApplication::changesModelAndHeardCabinet (const Program& program)
{
    // Compares the models that the values select, not the raw values, so two values that stand for
    // the same model count as no change. With the cabinet section off, no cabinet is heard and
    // there is nothing to wait for.
    if (AmpSimulator::amplifierModelFor (program.getParameterValue (P::AmpModel))
            == AmpSimulator::amplifierModelFor (currentValue (P::AmpModel))
        || program.getParameterValue (P::CabStatus) < 0.5f)
        return false;
    // A slot plays when it runs the microphone engine (not a file) and the balance gives it a share.
    const float balance = program.getParameterValue (P::Balance);
    // The balance decides which slots are heard: 0.0 leaves the first alone, 1.0 the second alone,
    // and 0.5 has both sharing.
    const struct
    {
        int model;
        const String& key;
        bool shared;
    } slots[] = { { P::CabModel, Metadata::Cab1InternalCabinetModel, balance < 1.0f },
                  { P::Cab2Model, Metadata::Cab2InternalCabinetModel, balance > 0.0f } };
    for (const auto& slot : slots)
    {
        // A program without the metadata key names no cabinet for this slot, so the slot gives no
        // reason to wait.
        if (! slot.shared || program.getParameterValue (slot.model) >= 0.5f || ! program.containsMetadata (slot.key))
            continue;
        const Variant& now = cabSimulator->getMetadataValue (cabSimBindings.getMetadataForwardBinding (slot.key));
        // One heard slot with a different cabinet is enough. The comparison is with what the
        // cabinet block holds, not with the program's own stored metadata.
        if (program.getMetadataValue (slot.key) != now)
            return true;
    }
    return false;
}

void QRVVelmoraQJAudioApplication::applyCabinetLock (float ampModel)
{
    // Both slots get the same cabinet: a model value of 0.5 gives "Cab 4" twice. The values go
    // straight to the cabinet block, so the program's stored metadata is not written here.
    const int n = lockedCabinetFor (ampModel);
    // No suspension: the cabinet block hands a new cabinet to the audio thread itself (rendered off it and
    // faded in), so a listener path never waits for the audio callback.
    const Variant id (cabinetLockTag + n);
    cabSimulator->setMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel, id);
    cabSimulator->setMetadataValue (CabSimulatorKeys::Cab2InternalCabinetModel, id);
    // A value below one half selects the microphone engine. Without these two calls, a slot
    // playing a file would go on doing so and the locked cabinet would not be heard.
    cabSimulator->setParameterValue (ChainCabSimulator::CabModel, 0.0f);
    cabSimulator->setParameterValue (ChainCabSimulator::Cab2Model, 0.0f);
}

//==============================================================================
// Metadata changes

Result QRVVelmoraQJAudioApplication::setMetadataValueInternal (const String& key, const Variant& value)
{
    // The order is ask, apply, store: a refused value changes neither the chain nor the program,
    // and the program still holds the old value while the change is applied.
    Result r = onMetadataValueChangeRequested (key, value);
    if (! r.isOK())
        return r;
    onMetadataValueChanged (key, value);
    getCurrentProgramObject().setMetadataValue (key, value);
    return r;
}

Result QRVVelmoraQJAudioApplication::onMetadataValueChangeRequested (const String& key, const Variant& value)
{
    // The lock is a session value, and null means unlocked. Anything else makes the program's own
    // routing refused, even when the new value is the same.
    if (key.equals (Metadata::Routing))
        return getSessionMetadataValue (Metadata::Session::RoutingLocked).isNull() ? ok() : refusal ("Routing Locked");

    if (key.equals (Metadata::Cab1InternalCabinetModel) || key.equals (Metadata::Cab2InternalCabinetModel))
    {
        if (! value.isString() && ! value.isNull())
            return refusal (key.equals (Metadata::Cab1InternalCabinetModel)
                                ? "Cab1Model metadata value must be a string or null"
                                : "Cab2Model metadata value must be a string or null");
        // Null or a string passes the type check, but the cabinet block has the last word, asked
        // under its own name for the key.
        return cabSimulator->isMetadataValueChangeAllowed (cabSimBindings.getMetadataForwardBinding (key), value);
    }

    if (key.equals (Metadata::Cab1IRPath) || key.equals (Metadata::Cab2IRPath))
        return cabSimulator->isMetadataValueChangeAllowed (cabSimBindings.getMetadataForwardBinding (key), value);

    if (key.equals (Metadata::CabsLinkDistance) && ! value.isBoolean())
        return refusal ("CabsLinkDistance metadata value must be a boolean value");
    if (key.equals (Metadata::CabsLinkHPF) && ! value.isBoolean())
        return refusal ("CabsLinkHPF metadata value must be a boolean value");
    if (key.equals (Metadata::CabsLinkLPF) && ! value.isBoolean())
        return refusal ("CabsLinkLPF metadata value must be a boolean value");
    if (key.equals (Metadata::PresetBPM) && ! value.isNumeric())
        return refusal ("PresetBPM metadata value must be a numeric value");

    // Keys without a rule above are accepted with any type of value.
    return ok();
}

void QRVVelmoraQJAudioApplication::onMetadataValueChanged (const String& key, const Variant& value)
{
    markChainChanged();
    if (key.equals (Metadata::Routing))
    {
        // A value that is not text, or is empty, leaves the present routing in force.
        if (value.isString() && ! value.stringValue().isEmpty())
            routing.store (Metadata::routingFromText (value.stringValue()), std::memory_order_relaxed);
    }
    else if (key.equals (Metadata::Cab1IRPath) || key.equals (Metadata::Cab2IRPath))
    {
        cabSimulator->setMetadataValue (key, value);
    }
    else if (key.equals (Metadata::Cab1InternalCabinetModel) || key.equals (Metadata::Cab2InternalCabinetModel))
    {
        cabSimulator->setMetadataValue (key, value); // an unchanged cabinet is left as it plays
    }
    else if (key.equals (Metadata::AmpCabinetLocked))
    {
        // Turning the lock on brings the cabinets into line with the present amplifier model at
        // once. Turning it off changes nothing here, so the cabinets stay as they are.
        if (value.isBoolean() && value.boolValue())
        {
            auto* ampModel = getHostParameter (P::AmpModel);
            const float model = ampModel != nullptr ? ampModel->getValue()
                                                    : getCurrentProgramObject().getParameterValue (P::AmpModel);
            const Variant id (cabinetLockTag + lockedCabinetFor (model));
            // The slots are moved to the microphone engine through the host parameters, so the
            // host learns of the change, which the direct calls in applyCabinetLock do not
            // provide.
            for (int index : { int (P::CabModel), int (P::Cab2Model) })
                if (auto* parameter = getHostParameter (index))
                    parameter->setValueNotifyingHost (0.0f);
            // Goes through the application's metadata rather than straight to the cabinet block.
            // The keys differ from the lock's own, so this branch is not entered again.
            setMetadataValue (Metadata::Cab1InternalCabinetModel, id);
            setMetadataValue (Metadata::Cab2InternalCabinetModel, id);
        }
    }
    else if (key.equals (Metadata::PresetBPM))
    {
        // The tempo is set only in the standalone application, and only while its own play head is
        // in use; elsewhere it is not ours to set. The value is limited to 2 to 960, so 1000
        // becomes 960.
        if (isStandaloneProcess() && getPlayHead() == &Corvane::juce_ext::StandaloneBasicAudioPlayHead::getInstance() && value.isNumeric())
            Corvane::juce_ext::StandaloneBasicAudioPlayHead::getInstance().setTempo (juce::jlimit (2.0, 960.0, value.numericValue<double>()));
    }
}

void QRVVelmoraQJAudioApplication::onSessionMetadataValueChanged (const String& key, const Variant& value)
{
    markChainChanged();
    using S = Metadata::Session;
    if (key.equals (S::InputLevel))
    {
        if (value.isNumeric())
        {
            const float x = value.numericValue<float>();
            // The input level covers 24 dB, from -12 to +12, on top of a fixed factor of 2: 0.5 is
            // 0 dB and gives a gain of 2, while 0.0 gives about 0.5 and 1.0 about 8.
            inputGain.store (2.0f * std::pow (10.0f, (24.0f * x - 12.0f) / 20.0f), std::memory_order_relaxed);
        }
    }
    else if (key.equals (S::TunerSensitivity))
    {
        if (value.isNumeric())
            tuner->setParameterValue (ChainTuner::sensitivityParameter, value.numericValue<float>());
    }
    else if (key.equals (S::RoutingLocked))
    {
        // Setting the lock also puts its routing in force, while onMetadataValueChangeRequested
        // keeps programs from changing it. Removing the lock leaves the last routing playing.
        if (! value.isNull())
            routing.store (Metadata::routingFromText (value.isString() ? value.stringValue() : String()),
                           std::memory_order_relaxed);
    }
    else if (key.equals (S::TunerFrequency))
    {
        if (value.isNumeric())
            tuner->setParameterValueInRange (ChainTuner::calibrationFrequencyParameter, value.numericValue<float>());
    }
    else if (key.equals (S::TunerMute))
    {
        // There is no type check as in the other tuner branches: null or text reads as false and
        // lifts the mute.
        tuner->setParameterValue (ChainTuner::muteParameter, readsTrue (value) ? 1.0f : 0.0f);
    }
}

void QRVVelmoraQJAudioApplication::setCurrentBank (int index)
{
    auto& banks = getProgramBanks();
    // Choosing the bank that is already current does not reload, so the present settings are kept.
    if (index == banks.getDefaultProgramBankIndex())
        return;
    // The index must change before the reload, which would otherwise bring back the program of the
    // old bank.
    banks.setDefaultProgramBankIndex (index);
    reloadCurrentProgram();
}

void QRVVelmoraQJAudioApplication::refreshProgramBanksRetainingState (Program& program)
{
    auto& banks = getProgramBanks();
    // Banks and programs are matched by name, since their indexes may have changed with a new
    // scan. A negative result means the name is gone.
    const int b = banks.getProgramBankIndex (program.getBankName());
    if (b >= 0)
    {
        banks.setDefaultProgramBankIndex (b);
        ProgramBank& bank = banks[b];
        const int p = bank.getProgramIndex (program.getName());
        if (p >= 0)
        {
            // The program is still in its bank: it becomes the current one again and takes over
            // the settings being played, edits included.
            bank.setDefaultProgramIndex (p);
            bank[p].copySettingsFrom (program);
        }
        else
        {
            // The bank is there but the program is not, so the playing state is added to it as a
            // temporary program that can be edited.
            program.setTemporary (true);
            program.setReadOnly (false);
            bank.addProgram (program, true);
        }
        return;
    }

    program.setTemporary (true);
    program.setReadOnly (false);
    // The bank itself is gone, so the program goes into the current bank. If there is none either,
    // just its two flags have changed.
    if (auto* current = banks.getDefaultProgramBank())
    {
        // Appends until the name is free, so that no program already in the bank shares it: "Lead"
        // becomes "Lead 2", then "Lead 2 2". The caller's own program is renamed, as it is passed
        // by reference.
        while (current->containsProgram (program.getName()))
            program.setName (program.getName() + " 2");
        current->addProgram (program, true);
    }
}

