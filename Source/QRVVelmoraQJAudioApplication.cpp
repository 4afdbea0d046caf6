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
using Corvane::String;
using Corvane::Variant;
using P = ApplicationParameters;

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

/** Runs build on a thread of its own; without a thread to be had, when its result is taken. */
template <typename Build>
auto startOnThread (Build build) -> std::future<decltype (build())>
{
    try
    {
        return std::async (std::launch::async, build);
    }
    catch (const std::system_error&)
    {
        return std::async (std::launch::deferred, build);
    }
}
} // namespace

//==============================================================================
QRVVelmoraQJAudioApplication::QRVVelmoraQJAudioApplication()
    : Corvane::juce_ext::AudioApplication (&propertiesWithDesktopRunning())
    , amplifierBuild (startBuildingAmplifiers())
    , cabinetLibraryBuild (startBuildingCabinetLibrary())
    , blockBuild (startOnThread (buildBlocks))
    , gateA ("Noise Gate", 44100.0f)
    , gateB ("Noise Gate", 44100.0f)
    , inputMeterLeft (44100.0f, 500.0f)
    , inputMeterRight (44100.0f, 500.0f)
    , outputMeterLeft (44100.0f, 500.0f)
    , outputMeterRight (44100.0f, 500.0f)
    , prototypeProgram ("Default", P::count, String())
    , orbalinManager (std::make_unique<OrbalinManager> (std::make_unique<OrbalinPluginImpl> (this)))
    , reporter (orbalinManager->getPluginProcReportHandler(), orbalinManager->getAccountProvider())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&Corvane::Singleton<DravelLookAndFeel>::getInstance());

    if (isStandaloneProcess())
        setPlayHead (&Corvane::juce_ext::StandaloneBasicAudioPlayHead::getInstance());

    Corvane::Result unwritten (true, "OK", 0);
    if (! getPluginInitializer().initialize (&unwritten))
        addFileNotice ("The missing factory banks cannot be written into the bank folder and are left out of the bank "
                       "list:\n\n"
                       + getPluginInitializer().getBanksFolder().getFullPath().toJuceString() + "\n\n"
                       + unwritten.getMessage().toJuceString());

    // The banks need none of the blocks: they are read while the blocks are still being built.
    PresetVersionUpdater::fillLegacyImpulseResponseNames (legacyIRNames);
    ApplicationParameters::registerOn (prototypeProgram);
    scanProgramBanks();
    for (int i = 0; i < getProgramBanks().size(); ++i)
        updateProgramBankToLatestVersion (getProgramBanks()[i]);

    Blocks blocks = blockBuild.get();
    tuner = std::move (blocks.tuner);
    delayA = std::move (blocks.delays[0]);
    delayB = std::move (blocks.delays[1]);
    delayC = std::move (blocks.delays[2]);
    reverbA = std::move (blocks.reverbs[0]);
    reverbB = std::move (blocks.reverbs[1]);
    reverbC = std::move (blocks.reverbs[2]);
    oversampler = std::move (blocks.oversampler);
    cabSimulator = std::move (blocks.cabSimulator);

    // The amplifier pair runs inside the oversampler, which owns it; each is rated at the rate the
    // oversampler really runs its processors at.
    AmplifierPair built = amplifierBuild.get();
    for (auto& amp : built.amps)
    {
        amp->setSampleRate (oversampler->getSampleRate()
                            * static_cast<float> (oversampler->getEffectiveOversamplingFactor()));
        oversampler->getProcessors().insertLast (amp.release());
    }
    modelHold.attach (getAmpSimulator (0), getAmpSimulator (1), *cabSimulator);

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

    for (auto* delay : { delayA.get(), delayB.get(), delayC.get() })
    {
        delay->setParameterRange (ChainDelay::delayTimeParameter, linearRange (1.0f, 2000.0f));
        delay->setParameterDefaultValue (ChainDelay::statusParameter, 0.0f);
    }

    for (auto* reverb : { reverbA.get(), reverbB.get(), reverbC.get() })
    {
        reverb->setParameterRange (ChainReverb::wetLevelParameter, linearRange (0.0f, 0.5f));
        reverb->setParameterRange (ChainReverb::dryLevelParameter, linearRange (0.0f, 1.5f));
        reverb->setParameterValue (ChainReverb::statusParameter, 0.0f);
        reverb->setParameterValue (ChainReverb::bandwidthParameter, 0.75f);
        reverb->setParameterValue (ChainReverb::dryLevelParameter, 1.0f);
        reverb->setCurrentParametersAsDefaultValue();
    }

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
    return startOnThread (buildAmplifiers);
}

QRVVelmoraQJAudioApplication::Blocks QRVVelmoraQJAudioApplication::buildBlocks()
{
    // The blocks share nothing while they are built (the cabinet simulator waits for the cabinet library
    // the constructor started building), so each is built on a thread of its own.
    Blocks blocks;
    Corvane::TaskGroup builds;
    builds.add ([&blocks] { blocks.cabSimulator = std::make_unique<ChainCabSimulator> (44100.0f); });
    builds.add ([&blocks] { blocks.tuner = std::make_unique<ChainTuner> ("Guitar Tuner", 44100.0f); });
    for (auto& delay : blocks.delays)
        builds.add ([&delay] { delay = std::make_unique<ChainDelay> ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f); });
    for (auto& reverb : blocks.reverbs)
        builds.add ([&reverb] { reverb = std::make_unique<ChainReverb> ("Long Plate Reverb", 44100.0f); });
    builds.add ([&blocks] {
        blocks.oversampler = std::make_unique<ChainOversampler> (oversamplingPrototypes(), 44100.0f);
    });
    builds.run();
    return blocks;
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
    return *static_cast<ChainAmpSimulator*> (oversampler->getProcessors()[i]);
}

const Corvane::ParameterBinder& QRVVelmoraQJAudioApplication::getBinder (int i) const
{
    const Corvane::ParameterBinder* binders[] = { &tunerBindings, &noiseGateBindings, &delayBindings,
                                                  &reverbBindings, &ampSimBindings, &cabSimBindings };
    return *binders[i];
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
juce::AudioProcessor* createPluginFilter()
{
    return new QRVVelmoraQJAudioApplication();
}
