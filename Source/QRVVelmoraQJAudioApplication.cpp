#include "QRVVelmoraQJAudioApplication.h"

#include "application/NonFiniteGuard.h"
#include "OrbalinPluginImpl.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include <corvane_components/StandaloneBasicAudioPlayHead.h>

#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>
#include <corvane_core/files/FileIterator.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/memory/Singleton.h>
#include <corvane_core/streams/FileInputStream.h>
#include <corvane_core/tempo/TapTempoCalculator.h>
#include <corvane_core/threads/TaskGroup.h>

#include <algorithm>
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
const PluginProperties& properties()
{
    return Corvane::Singleton<PluginProperties const>::getInstance();
}

/** The product descriptor, with JUCE's desktop running. The desktop runs a child process when it is first
    made (its theme query), and the fork write-protects every page of this process until that page's next
    write. Made after the chain, it would leave the audio thread a page fault for every page of a delay
    line, a model or a convolver it writes first afterwards (hundreds, block after block, when a reverb is
    switched on seconds later); so the desktop is made before anything of the processor is. */
const PluginProperties& propertiesWithDesktopRunning()
{
    juce::Desktop::getInstance();
    return properties();
}

/** The oversampler's three 2x stages, outermost first: 8, 4 and 2 allpass sections per branch. */
Corvane::Array<Corvane::PolyphaseIIRPrototype<double>> oversamplingPrototypes()
{
    Corvane::Array<Corvane::PolyphaseIIRPrototype<double>> prototypes;
    prototypes.add ({ 0.01, 0.0, 8 });
    prototypes.add ({ 0.025, 0.0, 4 });
    prototypes.add ({ 0.05, 0.0, 2 });
    return prototypes;
}

Corvane::Range<float> linearRange (float minimum, float maximum)
{
    return { minimum, maximum, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true };
}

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
    const int k = static_cast<int> (6.0f * ampModel);
    return k < 6 ? k + 1 : k;
}

const String cabinetLockTag ("Cab ");

bool readsTrue (const Variant& v)
{
    return (v.isBoolean() && v.boolValue()) || (v.isNumeric() && v.numericValue<double>() != 0.0);
}
} // namespace

//==============================================================================
QRVVelmoraQJAudioApplication::QRVVelmoraQJAudioApplication()
    : Corvane::juce_ext::AudioApplication (&propertiesWithDesktopRunning())
    , amplifierBuild (startBuildingAmplifiers())
    , cabinetLibraryBuild (startBuildingCabinetLibrary())
    , tuner ("Guitar Tuner", 44100.0f)
    , gateA ("Noise Gate", 44100.0f)
    , gateB ("Noise Gate", 44100.0f)
    , delayA ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f)
    , delayB ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f)
    , delayC ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f)
    , reverbA ("Long Plate Reverb", 44100.0f)
    , reverbB ("Long Plate Reverb", 44100.0f)
    , reverbC ("Long Plate Reverb", 44100.0f)
    , oversampler (oversamplingPrototypes(), 44100.0f)
    , inputMeterLeft (44100.0f, 500.0f)
    , inputMeterRight (44100.0f, 500.0f)
    , outputMeterLeft (44100.0f, 500.0f)
    , outputMeterRight (44100.0f, 500.0f)
    , cabSimulator (44100.0f)
    , prototypeProgram ("Default", P::count, String())
    , orbalinManager (std::make_unique<OrbalinManager> (std::make_unique<OrbalinPluginImpl> (this)))
    , reporter (orbalinManager->getPluginProcReportHandler(), orbalinManager->getAccountProvider())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&Corvane::Singleton<DravelLookAndFeel>::getInstance());

    if (isStandaloneProcess())
        setPlayHead (&Corvane::juce_ext::StandaloneBasicAudioPlayHead::getInstance());

    getPluginInitializer().initialize();

    // The amplifier pair runs inside the oversampler, which owns it; each is rated at the rate the
    // oversampler really runs its processors at.
    AmplifierPair built = amplifierBuild.get();
    for (auto& amp : built.amps)
    {
        amp->setSampleRate (oversampler.getSampleRate() * static_cast<float> (oversampler.getEffectiveOversamplingFactor()));
        oversampler.getProcessors().insertLast (amp.release());
    }

    for (auto* gate : { &gateA, &gateB })
    {
        gate->setParameterRange (ChainNoiseGate::thresholdParameter, linearRange (-90.0f, 0.0f));
        gate->setParameterValue (ChainNoiseGate::thresholdParameter, 0.0f);
        gate->setParameterRange (ChainNoiseGate::attackParameter, linearRange (0.01f, 50.0f));
        gate->setParameterValueInRange (ChainNoiseGate::attackParameter, 5.0f);
        gate->setParameterRange (ChainNoiseGate::decayParameter, linearRange (1.0f, 200.0f));
        gate->setParameterValueInRange (ChainNoiseGate::decayParameter, 10.0f);
        gate->setCurrentParametersAsDefaultValue();
    }

    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->setReleaseTime (200.0f);

    for (auto* delay : { &delayA, &delayB, &delayC })
    {
        delay->setParameterRange (ChainDelay::delayTimeParameter, linearRange (1.0f, 2000.0f));
        delay->setParameterDefaultValue (ChainDelay::statusParameter, 0.0f);
    }

    for (auto* reverb : { &reverbA, &reverbB, &reverbC })
    {
        reverb->setParameterRange (ChainReverb::wetLevelParameter, linearRange (0.0f, 0.5f));
        reverb->setParameterRange (ChainReverb::dryLevelParameter, linearRange (0.0f, 1.5f));
        reverb->setParameterValue (ChainReverb::statusParameter, 0.0f);
        reverb->setParameterValue (ChainReverb::bandwidthParameter, 0.75f);
        reverb->setParameterValue (ChainReverb::dryLevelParameter, 1.0f);
        reverb->setCurrentParametersAsDefaultValue();
    }

    PresetVersionUpdater::fillLegacyImpulseResponseNames (legacyIRNames);

    ApplicationParameters::registerOn (prototypeProgram);

    scanProgramBanks();
    for (int i = 0; i < getProgramBanks().size(); ++i)
        updateProgramBankToLatestVersion (getProgramBanks()[i]);

    registerParameters (prototypeProgram);

    std::unique_ptr<Corvane::MidiLearnHandler> learnHandler = std::make_unique<Corvane::MidiLearnHandler> (
        prototypeProgram, properties().getGlobalMidiBindingsFile(), Metadata::MidiBindings);
    registerMidiLearnHandler (learnHandler);

    using S = Metadata::Session;
    registerSessionMetadata (S::InputLevel, Variant (0.5));
    registerSessionMetadata (S::TunerMute, Variant (false));
    registerSessionMetadata (S::TunerFrequency, Variant (440.0));
    registerSessionMetadata (S::TunerSensitivity, Variant (0.5));
    registerSessionMetadata (S::TunerMiniVisibility, Variant (false));
    registerSessionMetadata (S::GUIScalingFactor, Variant (0.75));
    registerSessionMetadata (S::RoutingLocked, Variant());
    registerSessionMetadata (S::ActiveView, Variant (S::Value::ActiveViewAmp));

    reloadCurrentProgram();
}

QRVVelmoraQJAudioApplication::~QRVVelmoraQJAudioApplication() = default;

QRVVelmoraQJAudioApplication::AmplifierPair QRVVelmoraQJAudioApplication::buildAmplifiers()
{
    AmplifierPair pair;
    Corvane::TaskGroup builds;
    for (auto& amp : pair.amps)
        builds.add ([&amp] { amp = std::make_unique<ChainAmpSimulator> (44100.0f); });
    builds.run();
    return pair;
}

std::future<QRVVelmoraQJAudioApplication::AmplifierPair> QRVVelmoraQJAudioApplication::startBuildingAmplifiers()
{
    try
    {
        return std::async (std::launch::async, buildAmplifiers);
    }
    catch (const std::system_error&)
    {
        return std::async (std::launch::deferred, buildAmplifiers); // no thread to be had: built when taken
    }
}

std::future<void> QRVVelmoraQJAudioApplication::startBuildingCabinetLibrary()
{
    // A library that fails to build fails again, with its error, in the cabinet simulator's constructor.
    auto build = [] { Corvane::Singleton<ChainCabSimulator::CabinetHandler>::getInstance(); };
    try
    {
        return std::async (std::launch::async, build);
    }
    catch (const std::system_error&)
    {
        return {}; // no thread to be had: the cabinet simulator builds it when it first needs it
    }
}

//==============================================================================
const Corvane::File& QRVVelmoraQJAudioApplication::getProgramBanksFolder()
{
    // The same folder the product descriptor names, built once.
    static const File folder = properties().getProgramBanksFolder();
    return folder;
}

PluginInitializer& QRVVelmoraQJAudioApplication::getPluginInitializer()
{
    static PluginInitializer initializer (getProgramBanksFolder());
    return initializer;
}

const juce::StringArray& QRVVelmoraQJAudioApplication::getDelaySignatures()
{
    static const juce::StringArray signatures { "1/32 T", "1/32", "1/32 D", "1/16 T", "1/16", "1/16 D", "1/8 T",
                                                "1/8",    "1/8 D", "1/4 T",  "1/4",    "1/4 D", "1/2 T", "1/2",
                                                "1/2 D",  "1 T",   "1",      "1 D",    "2 T",   "2",     "2 D" };
    return signatures;
}

bool QRVVelmoraQJAudioApplication::isStandaloneProcess()
{
    return juce::JUCEApplicationBase::createInstance != nullptr;
}

juce::AudioProcessorEditor* QRVVelmoraQJAudioApplication::createEditor()
{
    auto* editor = new QRVVelmoraQJAudioApplicationEditor (*this);
    editor->startTimerHz (30);
    return editor;
}

juce::VST3ClientExtensions* QRVVelmoraQJAudioApplication::getVST3ClientExtensions()
{
    if (vst3Extensions == nullptr)
        vst3Extensions = std::make_unique<QRVVelmoraQJVST3ClientExtensions> (*this);
    return vst3Extensions.get();
}

std::map<uint32_t, juce::String>
QRVVelmoraQJAudioApplication::QRVVelmoraQJVST3ClientExtensions::getCompatibleParameterIds (const juce::String&) const
{
    std::map<uint32_t, juce::String> ids;
    const Program& prototype = processor.getPrototypeProgram();
    for (int i = 0; i < prototype.getNumParameters(); ++i)
        ids[static_cast<uint32_t> (i)] = prototype.getParameterName (i).toJuceString();
    return ids;
}

const Corvane::ApplicationDescriptor* QRVVelmoraQJAudioApplication::getProperties() const
{
    return &properties();
}

Corvane::ProgramBankAggregator& QRVVelmoraQJAudioApplication::getProgramBanks()
{
    return AudioApplication::getProgramBanks();
}

ChainAmpSimulator& QRVVelmoraQJAudioApplication::getAmpSimulator (int i)
{
    return *static_cast<ChainAmpSimulator*> (oversampler.getProcessors()[i]);
}

const Corvane::ParameterBinder& QRVVelmoraQJAudioApplication::getBinder (int i) const
{
    const Corvane::ParameterBinder* binders[] = { &tunerBindings, &noiseGateBindings, &delayBindings,
                                                  &reverbBindings, &ampSimBindings, &cabSimBindings };
    return *binders[i];
}

//==============================================================================
namespace
{
/** Reads a bank file into bank; false when it is no plain file, cannot be opened or holds no bank of ours. */
bool readBankFile (const File& file, ProgramBank& bank)
{
    struct stat info {};
    if (stat (file.getFullPath().getCharPointer(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false; // a FIFO would block the start, a folder is no bank
    Corvane::FileInputStream in (file);
    if (! in.isOpen() || ! in.isEntireStreamAValidString())
        return false;
    const String text = in.readEntireStreamAsString();
    Variant json (Variant::objectType);
    return ! text.isNull() && Corvane::JSONParser::parse (text, json).isOK() && bank.fromJSON (json, nullptr).isOK();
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

    if (! folder.exists())
    {
        banks.addProgramBank (ProgramBank ("Default", prototypeProgram, descriptor), true);
        return;
    }

    Corvane::Array<File> entries;
    for (Corvane::FileIterator it = folder.iterator(); it.hasNext();)
    {
        File entry = it.next();
        if (entry.getFullPath().isNull())
            break;
        entries.add (entry);
    }
    if (entries.size() >= 2)
        entries.sort (Corvane::Singleton<File::CaseInsensitiveTypeAndNameComparator>::getInstance());

    for (int i = 0; i < entries.size(); ++i)
    {
        const File& file = entries[i];
        if (! file.getFileExtension (true).equals (String (".bank")))
            continue;

        ProgramBank bank ("Default", prototypeProgram, descriptor);
        if (! readBankFile (file, bank))
        {
            const juce::String path = file.getFullPath().toJuceString();
            File backup;
            if (PluginInitializer::getFactoryText (file.getFileName (true)) != nullptr
                && getPluginInitializer().restoreBankFile (file, backup).isOK())
            {
                bank = ProgramBank ("Default", prototypeProgram, descriptor);
                if (readBankFile (file, bank))
                {
                    addFileNotice ("The factory bank file was damaged and has been rebuilt:\n\n" + path
                                   + "\n\nThe damaged file was kept as " + backup.getFullPath().toJuceString());
                    banks.addProgramBank (bank, false);
                    continue;
                }
            }
            addFileNotice ("The bank file cannot be read and is left out of the bank list:\n\n" + path);
            continue;
        }
        banks.addProgramBank (bank, false);
    }

    const int ardmoor = banks.getProgramBankIndex ("Ardmoor");
    if (ardmoor >= 0)
        banks.setDefaultProgramBankIndex (ardmoor);
    else
        banks.addProgramBank (ProgramBank ("Default", prototypeProgram, descriptor), true);
}

Result QRVVelmoraQJAudioApplication::updateProgramBankToLatestVersion (ProgramBank& bank)
{
    PresetVersionUpdater::updateBank (bank, legacyIRNames, properties().getVersion());
    return ok();
}

Result QRVVelmoraQJAudioApplication::onProgramUpdateRequested (Program& program) const
{
    PresetVersionUpdater::updateProgram (program, legacyIRNames, properties().getVersion());
    return ok();
}

//==============================================================================
// Parameter changes

void QRVVelmoraQJAudioApplication::parameterValueChanged (int index, float value)
{
    auto* bank = getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr)
        return;
    Program& program = *bank->getDefaultProgram();
    if (program.getParameterValue (index) == value)
        return;
    onParameterValueChanged (index, value);
    program.setParameterValue (index, value);
}

template <typename Module>
void QRVVelmoraQJAudioApplication::setOnThree (Module& a, Module& b, Module& c, int moduleIndex, float value)
{
    a.setParameterValue (moduleIndex, value);
    b.setParameterValue (moduleIndex, value);
    c.setParameterValue (moduleIndex, value);
}

void QRVVelmoraQJAudioApplication::onParameterValueChanged (int index, float value)
{
    markChainChanged();
    if (tunerBindings.hasForwardBinding (index))
        return;

    if (delayBindings.hasForwardBinding (index))
    {
        if (index == P::DelayStatus && value >= 0.5f)
        {
            switchEffectOn (P::DelayPosition, delayOn, delayA, delayB, delayC, delayMemoryResetRequested);
            return;
        }
        if (index == P::DelayStatus)
            delayOn.store (false, std::memory_order_relaxed);
        setOnThree (delayA, delayB, delayC, delayBindings.getForwardBinding (index), value);
        return;
    }

    if (reverbBindings.hasForwardBinding (index))
    {
        if (index == P::ReverbStatus && value >= 0.5f)
        {
            switchEffectOn (P::ReverbPosition, reverbOn, reverbA, reverbB, reverbC, reverbMemoryResetRequested);
            return;
        }
        if (index == P::ReverbStatus)
            reverbOn.store (false, std::memory_order_relaxed);
        setOnThree (reverbA, reverbB, reverbC, reverbBindings.getForwardBinding (index), value);
        return;
    }

    if (ampSimBindings.hasForwardBinding (index))
    {
        if (index == P::OdModel)
            return;
        const int moduleIndex = ampSimBindings.getForwardBinding (index);
        for (int i = 0; i < oversampler.getProcessors().size(); ++i)
            getAmpSimulator (i).setParameterValue (moduleIndex, value);
        // The cabinet lock reads metadata and swaps cabinets: message thread only. A MIDI change on the
        // audio thread comes here again on the message thread when the queue hands it over.
        if (index == P::AmpModel && juce::MessageManager::existsAndIsCurrentThread()
            && readsTrue (getCurrentProgramObject().getMetadataValue (Metadata::AmpCabinetLocked)))
            applyCabinetLock (value);
        return;
    }

    if (cabSimBindings.hasForwardBinding (index))
    {
        cabSimulator.setParameterValue (cabSimBindings.getForwardBinding (index), value);
        return;
    }

    switch (index)
    {
        case P::NoiseGateThreshold:
            for (auto* gate : { &gateA, &gateB })
            {
                gate->setParameterValue (ChainNoiseGate::thresholdParameter, value);
                gate->setParameterValue (ChainNoiseGate::statusParameter, value > 0.0f ? 1.0f : 0.0f);
            }
            break;

        case P::StompsStatus:
        {
            const auto mode = value >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass;
            for (Corvane::AudioProcessor* effect : std::initializer_list<Corvane::AudioProcessor*> { &delayA, &delayB, &delayC, &reverbA,
                                                                                   &reverbB, &reverbC })
                effect->setMasterProcessingMode (mode, true);
            for (int i = 0; i < oversampler.getProcessors().size(); ++i)
                getAmpSimulator (i).setStompBoxesStatus (value >= 0.5f);
            break;
        }

        case P::DelayPosition:
            applyPosition (delayOn.load (std::memory_order_relaxed), value, delayA, delayB, delayC);
            break;

        case P::ReverbPosition:
            applyPosition (reverbOn.load (std::memory_order_relaxed), value, reverbA, reverbB, reverbC);
            break;

        case P::OutputLevel:
            outputGain.store (2.0f * value, std::memory_order_relaxed);
            break;

        default: // input level, gate status, routing: from metadata or the threshold
            break;
    }
}

float QRVVelmoraQJAudioApplication::currentValue (int index)
{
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
    auto& ca = dynamic_cast<Corvane::ProgrammableComponent&> (a);
    auto& cb = dynamic_cast<Corvane::ProgrammableComponent&> (b);
    auto& cc = dynamic_cast<Corvane::ProgrammableComponent&> (c);
    // Parameter 0 is "Status" on both the delay and the reverb.
    static_assert (ChainDelay::statusParameter == 0 && ChainReverb::statusParameter == 0, "status comes first");
    ca.setParameterValue (ChainDelay::statusParameter, p < 0.5f ? 1.0f : 0.0f);
    cb.setParameterValue (ChainDelay::statusParameter, p < 0.5f ? 1.0f : 0.0f);
    cc.setParameterValue (ChainDelay::statusParameter, p >= 0.5f ? 1.0f : 0.0f);
    // Cleared by the audio thread itself at its next block start, never under its feet.
    resetRequest.store (true, std::memory_order_release);
}

void QRVVelmoraQJAudioApplication::applyPosition (bool on, float p, Corvane::AudioProcessor& a, Corvane::AudioProcessor& b,
                                                  Corvane::AudioProcessor& c)
{
    const auto before = on && p < 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass;
    a.setProcessingMode (before);
    b.setProcessingMode (before);
    c.setProcessingMode (on && p >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass);
}

void QRVVelmoraQJAudioApplication::applyCabinetLock (float ampModel)
{
    const int n = lockedCabinetFor (ampModel);
    // No suspension: the cabinet block hands a new cabinet to the audio thread itself (rendered off it and
    // faded in), so a listener path never waits for the audio callback.
    const Variant id (cabinetLockTag + n);
    cabSimulator.setMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel, id);
    cabSimulator.setMetadataValue (CabSimulatorKeys::Cab2InternalCabinetModel, id);
    cabSimulator.setParameterValue (ChainCabSimulator::CabModel, 0.0f);
    cabSimulator.setParameterValue (ChainCabSimulator::Cab2Model, 0.0f);
}

//==============================================================================
// Metadata changes

Result QRVVelmoraQJAudioApplication::setMetadataValueInternal (const String& key, const Variant& value)
{
    Result r = onMetadataValueChangeRequested (key, value);
    if (! r.isOK())
        return r;
    onMetadataValueChanged (key, value);
    getCurrentProgramObject().setMetadataValue (key, value);
    return r;
}

Result QRVVelmoraQJAudioApplication::onMetadataValueChangeRequested (const String& key, const Variant& value)
{
    if (key.equals (Metadata::Routing))
        return getSessionMetadataValue (Metadata::Session::RoutingLocked).isNull() ? ok() : refusal ("Routing Locked");

    if (key.equals (Metadata::Cab1InternalCabinetModel) || key.equals (Metadata::Cab2InternalCabinetModel))
    {
        if (! value.isString() && ! value.isNull())
            return refusal (key.equals (Metadata::Cab1InternalCabinetModel)
                                ? "Cab1Model metadata value must be a string or null"
                                : "Cab2Model metadata value must be a string or null");
        return cabSimulator.isMetadataValueChangeAllowed (cabSimBindings.getMetadataForwardBinding (key), value);
    }

    if (key.equals (Metadata::Cab1IRPath) || key.equals (Metadata::Cab2IRPath))
        return cabSimulator.isMetadataValueChangeAllowed (cabSimBindings.getMetadataForwardBinding (key), value);

    if (key.equals (Metadata::CabsLinkDistance) && ! value.isBoolean())
        return refusal ("CabsLinkDistance metadata value must be a boolean value");
    if (key.equals (Metadata::CabsLinkHPF) && ! value.isBoolean())
        return refusal ("CabsLinkHPF metadata value must be a boolean value");
    if (key.equals (Metadata::CabsLinkLPF) && ! value.isBoolean())
        return refusal ("CabsLinkLPF metadata value must be a boolean value");
    if (key.equals (Metadata::PresetBPM) && ! value.isNumeric())
        return refusal ("PresetBPM metadata value must be a numeric value");

    return ok();
}

void QRVVelmoraQJAudioApplication::onMetadataValueChanged (const String& key, const Variant& value)
{
    markChainChanged();
    if (key.equals (Metadata::Routing))
    {
        if (value.isString() && ! value.stringValue().isEmpty())
            routing.store (Metadata::routingFromText (value.stringValue()), std::memory_order_relaxed);
    }
    else if (key.equals (Metadata::Cab1IRPath) || key.equals (Metadata::Cab2IRPath))
    {
        cabSimulator.setMetadataValue (key, value);
    }
    else if (key.equals (Metadata::Cab1InternalCabinetModel) || key.equals (Metadata::Cab2InternalCabinetModel))
    {
        cabSimulator.setMetadataValue (key, value); // an unchanged cabinet is left as it plays
    }
    else if (key.equals (Metadata::AmpCabinetLocked))
    {
        if (value.isBoolean() && value.boolValue())
        {
            auto* ampModel = getHostParameter (P::AmpModel);
            const float model = ampModel != nullptr ? ampModel->getValue()
                                                    : getCurrentProgramObject().getParameterValue (P::AmpModel);
            const Variant id (cabinetLockTag + lockedCabinetFor (model));
            for (int index : { int (P::CabModel), int (P::Cab2Model) })
                if (auto* parameter = getHostParameter (index))
                    parameter->setValueNotifyingHost (0.0f);
            setMetadataValue (Metadata::Cab1InternalCabinetModel, id);
            setMetadataValue (Metadata::Cab2InternalCabinetModel, id);
        }
    }
    else if (key.equals (Metadata::PresetBPM))
    {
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
            inputGain.store (2.0f * std::pow (10.0f, (24.0f * x - 12.0f) / 20.0f), std::memory_order_relaxed);
        }
    }
    else if (key.equals (S::TunerSensitivity))
    {
        if (value.isNumeric())
            tuner.setParameterValue (ChainTuner::sensitivityParameter, value.numericValue<float>());
    }
    else if (key.equals (S::RoutingLocked))
    {
        if (! value.isNull())
            routing.store (Metadata::routingFromText (value.isString() ? value.stringValue() : String()),
                           std::memory_order_relaxed);
    }
    else if (key.equals (S::TunerFrequency))
    {
        if (value.isNumeric())
            tuner.setParameterValueInRange (ChainTuner::calibrationFrequencyParameter, value.numericValue<float>());
    }
    else if (key.equals (S::TunerMute))
    {
        tuner.setParameterValue (ChainTuner::muteParameter, readsTrue (value) ? 1.0f : 0.0f);
    }
}

void QRVVelmoraQJAudioApplication::setCurrentBank (int index)
{
    auto& banks = getProgramBanks();
    if (index == banks.getDefaultProgramBankIndex())
        return;
    banks.setDefaultProgramBankIndex (index);
    reloadCurrentProgram();
}

void QRVVelmoraQJAudioApplication::refreshProgramBanksRetainingState (Program& program)
{
    auto& banks = getProgramBanks();
    const int b = banks.getProgramBankIndex (program.getBankName());
    if (b >= 0)
    {
        banks.setDefaultProgramBankIndex (b);
        ProgramBank& bank = banks[b];
        const int p = bank.getProgramIndex (program.getName());
        if (p >= 0)
        {
            bank.setDefaultProgramIndex (p);
            bank[p].copySettingsFrom (program);
        }
        else
        {
            program.setTemporary (true);
            program.setReadOnly (false);
            bank.addProgram (program, true);
        }
        return;
    }

    program.setTemporary (true);
    program.setReadOnly (false);
    if (auto* current = banks.getDefaultProgramBank())
    {
        while (current->containsProgram (program.getName()))
            program.setName (program.getName() + " 2");
        current->addProgram (program, true);
    }
}

//==============================================================================
// Special MIDI bindings

void QRVVelmoraQJAudioApplication::onMidiMessageSpecialBinding (const Corvane::MidiBinding& binding)
{
    AudioApplication::onMidiMessageSpecialBinding (binding);

    // Both actions run on the message thread; on the audio thread they travel through the preallocated MIDI
    // work queue (no heap, no lock). The tap keeps the time the message came in, not the time it is handled.
    if (binding.parameterIndex == Corvane::MidiBinding::SpecialParameterId::TapTempo)
    {
        if (! isStandaloneProcess())
            return;
        timeval now {};
        gettimeofday (&now, nullptr);
        postSpecialAction (binding.parameterIndex, static_cast<long long> (now.tv_sec) * 1000 + now.tv_usec / 1000);
    }
    else if (binding.parameterIndex == Corvane::MidiBinding::SpecialParameterId::TunerShowHide)
    {
        postSpecialAction (binding.parameterIndex, 0);
    }
}

void QRVVelmoraQJAudioApplication::performSpecialAction (int target, long long timeMillis)
{
    if (target == Corvane::MidiBinding::SpecialParameterId::TapTempo)
    {
        static Corvane::TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
        if (calculator.tapAsync (timeMillis))
            setMetadataValue (Metadata::PresetBPM, Variant (calculator.getBpm()));
    }
    else if (target == Corvane::MidiBinding::SpecialParameterId::TunerShowHide)
    {
        if (auto* editor = dynamic_cast<QRVVelmoraQJAudioApplicationEditor*> (getActiveEditor()))
            editor->changeTunerVisibility();
    }
}

//==============================================================================
// Rate, block size, memory

void QRVVelmoraQJAudioApplication::onSampleRateChange (float rate)
{
    markChainChanged();
    const int f = static_cast<int> (std::ceil (44100.0 / static_cast<double> (rate) * 4.0));
    const int factor = std::min (oversampler.getMaxOversamplingFactor(), std::max (1, f));

    // The modules share nothing while they take a new rate (lines, kernels and filters of their own), so
    // the heavy ones are configured at the same time.
    Corvane::TaskGroup modules;
    modules.add ([this, rate] {
        for (Corvane::AudioProcessor* module :
             std::initializer_list<Corvane::AudioProcessor*> { &tuner, &gateA, &gateB, &reverbA, &reverbB, &reverbC })
            module->setSampleRate (rate);
    });
    for (auto* delay : { &delayA, &delayB, &delayC })
        modules.add ([delay, rate] { delay->setSampleRate (rate); });
    modules.add ([this, rate, factor] {
        oversampler.setOversamplingFactor (factor);
        oversampler.setSampleRate (rate);
    });
    modules.add ([this, rate] { cabSimulator.setSampleRate (rate); });
    modules.run();
}

void QRVVelmoraQJAudioApplication::prepareToPlay (double sampleRate, int blockSize)
{
    Corvane::juce_ext::AudioApplication::prepareToPlay (sampleRate, blockSize);
    if (warmUpOnPrepare && blockSize >= 1)
        warmUp (blockSize);
}

void QRVVelmoraQJAudioApplication::warmUp (int blockSize)
{
    // No block runs while the host prepares. Every amplifier model of both channels takes its knobs and
    // recomputes its moved networks now, not in the first block. The models are not run: their knob glides
    // would move on, and the first block would not sound as it does unprepared.
    for (int i = 0; i < oversampler.getProcessors().size(); ++i)
        getAmpSimulator (i).prepareModels();
    const juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> buffer (2, blockSize);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    for (Corvane::AudioProcessor* module : std::initializer_list<Corvane::AudioProcessor*> {
             &tuner, &gateA, &gateB, &delayA, &delayB, &delayC, &reverbA, &reverbB, &reverbC, &cabSimulator })
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            buffer.clear();
            module->processMono (left, left, blockSize);
            buffer.clear();
            module->processStereo (left, right, left, right, blockSize);
        }
        module->resetMemory();
    }
}

void QRVVelmoraQJAudioApplication::onBlockSizeChange (int blockSize)
{
    markChainChanged();
    if (blockSize < 1)
        return;
    Corvane::TaskGroup modules;
    modules.add ([this, blockSize] {
        for (Corvane::AudioProcessor* module : std::initializer_list<Corvane::AudioProcessor*> {
                 &tuner, &gateA, &gateB, &delayA, &delayB, &delayC, &reverbA, &reverbB, &reverbC, &oversampler })
            module->setBlockSize (blockSize);
    });
    modules.add ([this, blockSize] { cabSimulator.setBlockSize (blockSize); });
    modules.run();
}

void QRVVelmoraQJAudioApplication::onMemoryReset()
{
    markChainChanged();
    // Cleared memory starts the reverbs' modulation again: nothing skipped is left to catch up on.
    quietSamples = 0;
    skippedSamples = 0;
    inputPeakHolder.clear();
    for (Corvane::AudioProcessor* module :
         std::initializer_list<Corvane::AudioProcessor*> { &tuner, &gateA, &gateB, &delayA, &delayB, &delayC, &reverbA, &reverbB,
                                                  &reverbC, &oversampler, &cabSimulator })
        module->resetMemory();
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->setMemory (0.0f);
}

//==============================================================================
// The audio block

namespace
{
bool isSilent (const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}

float peakOf (const float* samples, int n)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
    return std::max (-range.getStart(), range.getEnd());
}

bool isRunning (const Corvane::AudioProcessor& module)
{
    const auto mode = module.getEffectiveProcessingMode();
    return mode != ProcessingMode::Bypass && mode != ProcessingMode::Mute;
}

/** A meter whose level is zero: zeros leave it there. */
bool isAtRest (const ChainPeakDetector& meter)
{
    return meter.getMemory() == 0.0f;
}

bool isInTemporaryMode (const Corvane::AudioProcessor& module)
{
    const auto mode = module.getEffectiveProcessingMode();
    return mode == ProcessingMode::TemporaryPostMute || mode == ProcessingMode::TemporaryTail;
}
} // namespace

std::int64_t QRVVelmoraQJAudioApplication::quietSamplesNeeded() const
{
    int longestDelay = 0;
    for (const auto* delay : { &delayA, &delayB, &delayC })
        longestDelay = std::max ({ longestDelay, delay->getAppliedDelaySamples(), delay->getDelaySamples() });
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    return static_cast<std::int64_t> (std::ceil (rate)) + longestDelay;
}

bool QRVVelmoraQJAudioApplication::mayPlayZeros()
{
    const unsigned changes = chainChanges.load (std::memory_order_acquire);
    if (changes != chainChangesSeen)
    {
        chainChangesSeen = changes;
        quietSamples = 0;
        return false;
    }
    if (! idleSkipEnabled.load (std::memory_order_relaxed) || quietSamples < quietSamplesNeeded())
        return false;
    // A delay gliding to a new time, or a tail being played out after a switch-off, moves on only while
    // processed.
    for (const auto* delay : { &delayA, &delayB, &delayC })
        if (isRunning (*delay) && delay->getAppliedDelaySamples() != delay->getDelaySamples())
            return false;
    for (const Corvane::AudioProcessor* module : std::initializer_list<const Corvane::AudioProcessor*> {
             &tuner, &gateA, &gateB, &delayA, &delayB, &delayC, &reverbA, &reverbB, &reverbC, &oversampler, &cabSimulator })
        if (isInTemporaryMode (*module))
            return false;
    return ! cabSimulator.isCabinetFading();
}

void QRVVelmoraQJAudioApplication::catchUpSkippedSamples (bool stereo)
{
    if (skippedSamples == 0)
        return;
    // Only the reverbs keep time in silence (their modulation); the right one before the amplifier runs
    // only in stereo.
    for (auto* reverb : { &reverbA, &reverbB, &reverbC })
        if (reverb->getEffectiveProcessingMode() == ProcessingMode::Active && (stereo || reverb != &reverbB))
            reverb->advanceSilently (skippedSamples);
    skippedSamples = 0;
}

void QRVVelmoraQJAudioApplication::onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int outs = getTotalNumOutputChannels();

    reporter.report (n, getSampleRate());

    // Memory resets asked for by switching a delay or reverb on, done before the block uses them.
    if (delayMemoryResetRequested.exchange (false, std::memory_order_acq_rel))
        for (auto* delay : { &delayA, &delayB, &delayC })
            delay->resetMemory();
    if (reverbMemoryResetRequested.exchange (false, std::memory_order_acq_rel))
    {
        for (auto* reverb : { &reverbA, &reverbB, &reverbC })
            reverb->resetMemory();
        skippedSamples = 0; // their modulation starts again
    }

    handleIncomingMidi (midi);

    if (getPlayHead() != nullptr)
    {
        auto* sync = getHostParameter (P::DelayBpmSync);
        if (sync != nullptr && sync->getValue() >= 0.5f)
        {
            const double before = getPositionInfo().bpm;
            const double now = updateAndGetCurrentPositionInfo().bpm;
            if (! (now == before)) // a NaN counts as a change
            {
                for (auto* delay : { &delayA, &delayB, &delayC })
                    delay->setBpm (static_cast<float> (now));
                quietSamples = 0;
            }
        }
    }

    const int route = outs == 1 ? 0 : routing.load (std::memory_order_relaxed);
    const bool stereo = route == 2 && buffer.getNumChannels() >= 2;
    const bool monoToStereo = route == 1 && buffer.getNumChannels() >= 2;
    float* ch0 = buffer.getWritePointer (0);
    float* ch1 = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;
    const float inGain = inputGain.load (std::memory_order_relaxed);
    const float outGain = outputGain.load (std::memory_order_relaxed);
    const bool twoOut = stereo || monoToStereo;

    // Silence in, after the chain has decayed and while nothing changes: the chain is not run.
    const bool silentInput = isSilent (ch0, n) && (! stereo || isSilent (ch1, n));
    const bool playZeros = silentInput && mayPlayZeros();
    skippingChain.store (playZeros, std::memory_order_relaxed);

    // Input stage. A meter at rest stays at rest over a block of zeros, so its per-sample law is not run
    // then (nor is the held peak raised by zeros).
    if (n >= 1)
    {
        if (! silentInput)
            inputPeakHolder.raise (ch0, n);

        juce::FloatVectorOperations::multiply (ch0, inGain, n);
        if (stereo)
            juce::FloatVectorOperations::multiply (ch1, inGain, n);

        const bool zerosIn = silentInput && std::isfinite (inGain);
        if (stereo)
        {
            if (! (zerosIn && isAtRest (inputMeterLeft) && isAtRest (inputMeterRight)))
                ChainPeakDetector::rectifyAndProcessPair (inputMeterLeft, ch0, inputMeterRight, ch1, n);
        }
        else
        {
            if (! (zerosIn && isAtRest (inputMeterLeft)))
                inputMeterLeft.rectifyAndProcess (ch0, n);
            inputMeterRight.setMemory (0.0f);
        }
    }
    else if (! stereo)
    {
        inputMeterRight.setMemory (0.0f);
    }

    // Module chain.
    if (playZeros)
    {
        juce::FloatVectorOperations::clear (ch0, n);
        if (twoOut)
            juce::FloatVectorOperations::clear (ch1, n);
        skippedSamples += n;
    }
    else if (stereo)
    {
        catchUpSkippedSamples (true);
        tuner.processStereo (ch0, ch1, ch0, ch1, n);
        gateA.processMono (ch0, ch0, n);
        gateB.processMono (ch1, ch1, n);
        delayA.processMono (ch0, ch0, n);
        delayB.processMono (ch1, ch1, n);
        reverbA.processMono (ch0, ch0, n);
        reverbB.processMono (ch1, ch1, n);
        oversampler.processStereo (ch0, ch1, ch0, ch1, n);
        cabSimulator.processStereo (ch0, ch1, ch0, ch1, n);
        delayC.processStereo (ch0, ch1, ch0, ch1, n);
        reverbC.processStereo (ch0, ch1, ch0, ch1, n);
    }
    else
    {
        catchUpSkippedSamples (false);
        tuner.processMono (ch0, ch0, n);
        gateA.processMono (ch0, ch0, n);
        delayA.processMono (ch0, ch0, n);
        reverbA.processMono (ch0, ch0, n);
        oversampler.processMono (ch0, ch0, n);
        if (oversampler.getProcessors().size() > 1) // the right amplifier keeps up with its knobs
            getAmpSimulator (1).keepChangesCurrent();
        cabSimulator.processMono (ch0, ch0, n);
        if (monoToStereo)
        {
            if (delayC.getProcessingMode() == ProcessingMode::Active)
            {
                delayC.processMonoToStereo (ch0, ch0, ch1, n);
                reverbC.processStereo (ch0, ch1, ch0, ch1, n);
            }
            else
            {
                reverbC.processMonoToStereo (ch0, ch0, ch1, n);
            }
        }
        else
        {
            delayC.processMono (ch0, ch0, n);
            reverbC.processMono (ch0, ch0, n);
        }
    }

    if (! playZeros)
    {
        const float peak = twoOut ? std::max (peakOf (ch0, n), peakOf (ch1, n)) : peakOf (ch0, n);
        quietSamples = silentInput && peak < quietPeak ? quietSamples + n : 0;
    }

    // Output stage.
    juce::FloatVectorOperations::multiply (ch0, outGain, n);
    if (twoOut)
        juce::FloatVectorOperations::multiply (ch1, outGain, n);
    const bool zerosOut = playZeros && std::isfinite (outGain);
    if (n >= 1)
    {
        if (twoOut)
        {
            if (! (zerosOut && isAtRest (outputMeterLeft) && isAtRest (outputMeterRight)))
                ChainPeakDetector::rectifyAndProcessPair (outputMeterLeft, ch0, outputMeterRight, ch1, n);
        }
        else if (! (zerosOut && isAtRest (outputMeterLeft)))
        {
            outputMeterLeft.rectifyAndProcess (ch0, n);
        }
    }
    if (! twoOut)
        outputMeterRight.setMemory (outputMeterLeft.getMemory());

    // Non-finite guard: only the bad samples of a channel whose sum is not finite become silence.
    if (n >= 1)
    {
        bool bad = NonFiniteGuard::silenceNonFinite (ch0, n);
        if (twoOut && NonFiniteGuard::silenceNonFinite (ch1, n))
            bad = true;
        if (bad)
            resetMemory();
    }

    if (! twoOut && outs == 2 && ch1 != nullptr)
        juce::FloatVectorOperations::copy (ch1, ch0, n);
}

//==============================================================================
juce::AudioProcessor* createPluginFilter()
{
    return new QRVVelmoraQJAudioApplication();
}
