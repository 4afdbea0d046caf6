#include <core/amp/AmpSimulator.h>

#include <core/amp/AmpModelFactory.h>
#include <framework/KnobTaper.h>
#include <framework/ModelParameterMapping.h>
#include <framework/ScopedFlushToZero.h>

#include <corvane_core/threads/TaskGroup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Filter = Corvane::VicanekFilter<double>;
using Chain = Filter::Chain;
using ProcessingMode = Corvane::AudioProcessor::ProcessingMode;

struct ParameterRow
{
    const char* name; // null: composed from the overdrive number
    const char* suffix;
    float defaultValue;
};

// The block's 51 parameters. "OD1 ..." names are composed at registration from the prefix, the
// overdrive number and the suffix.
const ParameterRow parameterRows[AmpSimulator::numParameters] = {
    {"OD Status", nullptr, 0.0f},     {"OD Model", nullptr, 0.0f},      {"Amp Status", nullptr, 1.0f},
    {"Amp Model", nullptr, 0.0f},     {nullptr, " Drive", 0.0f},        {nullptr, " Tone", 0.5f},
    {nullptr, " Level", 0.5f},        {"Amp1 Mode", nullptr, 0.0f},     {"Amp1 Gain", nullptr, 0.5f},
    {"Amp1 Bass", nullptr, 0.5f},     {"Amp1 Mids", nullptr, 0.5f},     {"Amp1 Treble", nullptr, 0.5f},
    {"Amp1 Presence", nullptr, 0.5f}, {"Amp1 Volume", nullptr, 0.5f},   {"Amp2 Mode", nullptr, 0.0f},
    {"Amp2 Gain", nullptr, 0.5f},     {"Amp2 Bass", nullptr, 0.5f},     {"Amp2 Mids", nullptr, 0.5f},
    {"Amp2 Treble", nullptr, 0.5f},   {"Amp2 Presence", nullptr, 0.5f}, {"Amp2 Volume", nullptr, 0.5f},
    {"Amp3 Mode", nullptr, 0.0f},     {"Amp3 Gain", nullptr, 0.5f},     {"Amp3 Bass", nullptr, 0.5f},
    {"Amp3 Mids", nullptr, 0.5f},     {"Amp3 Treble", nullptr, 0.5f},   {"Amp3 Presence", nullptr, 0.5f},
    {"Amp3 Volume", nullptr, 0.5f},   {"Amp4 Mode", nullptr, 0.0f},     {"Amp4 Gain", nullptr, 0.5f},
    {"Amp4 Bass", nullptr, 0.5f},     {"Amp4 Mids", nullptr, 0.5f},     {"Amp4 Treble", nullptr, 0.5f},
    {"Amp4 Presence", nullptr, 0.5f}, {"Amp4 Volume", nullptr, 0.5f},   {"Amp5 Mode", nullptr, 0.0f},
    {"Amp5 Gain", nullptr, 0.5f},     {"Amp5 Bass", nullptr, 0.5f},     {"Amp5 Mids", nullptr, 0.5f},
    {"Amp5 Treble", nullptr, 0.5f},   {"Amp5 Presence", nullptr, 0.5f}, {"Amp5 Volume", nullptr, 0.5f},
    {"Amp6 Mode", nullptr, 0.0f},     {"Amp6 Gain", nullptr, 0.5f},     {"Amp6 UL", nullptr, 0.0f},
    {"Amp6 UH", nullptr, 0.0f},       {"Amp6 Bass", nullptr, 0.5f},     {"Amp6 Mids", nullptr, 0.5f},
    {"Amp6 Midrange", nullptr, 0.5f}, {"Amp6 Treble", nullptr, 0.5f},   {"Amp6 Volume", nullptr, 0.5f},
};

struct Binding
{
    int blockIndex, modelRow;
};

// Block index -> model row, per amplifier model. Rows not listed are never driven by the block.
const Binding uberschallBindings[] = {{7, 14}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}};
const Binding jcm800Bindings[] = {{14, 1}, {15, 2}, {16, 3}, {17, 4}, {18, 5}, {19, 6}, {20, 7}};
const Binding plexiBindings[] = {{21, 1}, {22, 2}, {23, 3}, {24, 4}, {25, 5}, {26, 6}, {27, 7}};
// The Super Reverb's mode switch is its unnamed row 3, not row 1 "Bright".
const Binding superReverbBindings[] = {{28, 3}, {29, 2}, {30, 4}, {31, 5}, {32, 6}, {33, 7}, {34, 8}};
const Binding bassmanBindings[] = {{35, 1}, {36, 2}, {37, 3}, {38, 4}, {39, 5}, {40, 6}, {41, 7}};
const Binding svtBindings[] = {{42, 2}, {43, 3}, {44, 4}, {45, 5}, {46, 6}, {47, 7}, {48, 8}, {49, 9}, {50, 10}};
const Binding overdriveBindings[] = {{4, 1}, {5, 2}, {6, 3}};

struct BindingTable
{
    const Binding* bindings;
    int count;
    int firstIndex, lastIndex; // block indices routed to this model
};

const BindingTable amplifierBindingTables[AmpSimulator::numAmplifierModels] = {
    {uberschallBindings, 7, 7, 13}, {jcm800Bindings, 7, 14, 20},  {plexiBindings, 7, 21, 27},
    {superReverbBindings, 7, 28, 34}, {bassmanBindings, 7, 35, 41}, {svtBindings, 9, 42, 50},
};

// Trims (linear) per amplifier model.
const double trims[AmpSimulator::numAmplifierModels] = {0.666, 1.0, 1.0, 1.0, 1.0, 1.0};

// Fixed settings given once through the holder: the Uberschall runs its lead channel, the JCM800 and the
// Plexi 1987 get their power-stage bias.
struct FixedSetting
{
    int model, row;
    float value;
};
const FixedSetting fixedSettings[] = {{0, 1, 1.0f}, {1, 8, 0.27f}, {2, 8, 0.33f}};

// Equaliser voicing: peaking stages, gain and scale in dB (stored as linear single-precision factors).
struct StageVoicing
{
    int model;
    bool output; // false: input chain
    int stage;
    bool atBlockRate; // false: designed at 44100 Hz, re-rated at the holder's first rate change
    float frequency, q, gainDb, scaleDb;
};
const StageVoicing voicings[] = {
    {0, false, 0, true, 1000.0f, 0.9f, 4.0f, 0.0f},
    {1, false, 0, true, 1200.0f, 1.3f, 6.0f, 19.0f},
    {2, false, 0, true, 1100.0f, 0.75f, 6.0f, 10.0f},
    {5, false, 0, false, 270.0f, 2.3f, 8.5f, 3.0f},
    {5, false, 1, false, 4000.0f, 0.55f, -6.0f, 0.0f},
    {5, true, 0, false, 5800.0f, 0.08f, 12.8f, 0.0f},
    {5, true, 1, false, 170.0f, 0.19f, -12.64f, 0.0f},
};

float decibelsToGain (float db)
{
    return static_cast<float> (std::pow (10.0, static_cast<double> (db) / 20.0));
}

Filter neutralStage()
{
    Filter f;
    f.kind = Filter::Peak;
    f.frequency = 1000.0f;
    f.q = 0.70710677f;
    f.gain = 1.0f;
    f.outputGain = 1.0f;
    f.mix = 1.0f;
    f.sampleRate = 44100.0f;
    f.updateCoefficients();
    return f;
}

Chain* neutralChain (int stages)
{
    auto* chain = new Chain();
    for (int i = 0; i < stages; ++i)
        chain->insertLast (neutralStage());
    return chain;
}

Filter voicedStage (const StageVoicing& v, float blockRate)
{
    Filter f = neutralStage();
    f.sampleRate = v.atBlockRate ? blockRate : 44100.0f;
    f.frequency = v.frequency;
    f.q = v.q;
    f.gain = decibelsToGain (v.gainDb);
    f.outputGain = decibelsToGain (v.scaleDb);
    f.updateCoefficients();
    f.resetMemory();
    return f;
}

// The amplifier model an index drives, or -1 for the block's own and the overdrive's indices.
int amplifierModelOf (int index)
{
    for (int m = 0; m < AmpSimulator::numAmplifierModels; ++m)
        if (index >= amplifierBindingTables[m].firstIndex && index <= amplifierBindingTables[m].lastIndex)
            return m;
    return -1;
}

// Guarded selection: trunc(x) clamped into 0..last; a non-finite x selects nothing (-1).
int selection (float x, int last)
{
    if (! std::isfinite (x))
        return -1;
    const float t = std::trunc (x);
    if (t <= 0.0f)
        return 0;
    if (t >= static_cast<float> (last))
        return last;
    return static_cast<int> (t);
}
} // namespace

AmpSimulator::AmpSimulator (float sampleRate)
    : Corvane::ProgrammableSpecializedAudioProcessor<double> (Corvane::String ("AmpSimulator"), numParameters, 1, 1,
                                                              sampleRate)
{
    amplifierModels.resize (numAmplifierModels);
    overdrives.resize (numOverdrives);

    // Building a model (curve tables, warm-up to its operating point) is most of the application's
    // start-up; the models share nothing, so they are built at the same time.
    std::vector<std::unique_ptr<AudioProcessorLite<double>>> built (numAmplifierModels + numOverdrives);
    Corvane::TaskGroup builds;
    for (int m = 0; m < numAmplifierModels; ++m)
        builds.add ([&built, m, sampleRate] { built[static_cast<size_t> (m)].reset (Corvane::AmpModelFactory::createAmplifier (m, sampleRate)); });
    builds.add ([&built, sampleRate] { built.back().reset (Corvane::AmpModelFactory::createKX450 (sampleRate)); });
    builds.run();

    for (int m = 0; m < numAmplifierModels; ++m)
    {
        const int stages = m == 5 ? 2 : 1;
        AmplifierModel::ModelPointer wrapper (built[static_cast<size_t> (m)].release());
        AmplifierModel::ChainPointer input (neutralChain (stages));
        AmplifierModel::ChainPointer output (neutralChain (stages));
        amplifierModels.set (m, new AmplifierModel (wrapper, input, output, trims[m], sampleRate));
    }

    for (const auto& v : voicings)
    {
        auto& holder = *amplifierModels[v.model];
        auto& chain = v.output ? holder.getOutputFilters() : holder.getInputFilters();
        chain[v.stage] = voicedStage (v, sampleRate);
    }

    for (const auto& s : fixedSettings)
        amplifierModels[s.model]->setParameterValue (s.row, s.value);

    overdrives.set (0, built.back().release());

    for (int m = 0; m < numAmplifierModels; ++m)
        for (int k = 0; k < amplifierBindingTables[m].count; ++k)
            amplifierBinders[m].addBinding (amplifierBindingTables[m].bindings[k].blockIndex,
                                            amplifierBindingTables[m].bindings[k].modelRow);
    for (const auto& b : overdriveBindings)
        overdriveBinder.addBinding (b.blockIndex, b.modelRow);

    currentOverdrive = overdrives[0];
    currentAmplifierModel = amplifierModels[0];
    setFadeAndGlideLengths (getSampleRate());

    const Corvane::Range<float> range{0.0f, 1.0f, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true};
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& row = parameterRows[i];
        const Corvane::String name = row.name != nullptr
                                         ? Corvane::String (row.name)
                                         : Corvane::String ("OD").concat (Corvane::String (1, "%i")) + row.suffix;
        registerParameter (i, name, row.defaultValue, range);
    }

    reloadProgram();
    applyPendingChanges(); // no block runs yet: the defaults reach the models now
}

AmpSimulator::~AmpSimulator() = default;

void AmpSimulator::setStompBoxesStatus (bool on)
{
    stompBoxesOn.store (on, std::memory_order_relaxed);
    pendingStompBoxesStatus.store (on ? 1 : 0, std::memory_order_release);
}

void AmpSimulator::holdNextSelection()
{
    holdRequested.store (true, std::memory_order_release);
}

void AmpSimulator::releaseHeldSelection (double seconds)
{
    if (heldAmplifierModel < 0)
        return;
    const int k = heldAmplifierModel;
    const double length = std::max (0.0, seconds) * static_cast<double> (getSampleRate());
    selectAmplifierModel (k, std::max (fadeLength, static_cast<int> (std::lround (length))));
}

int AmpSimulator::amplifierModelFor (float value)
{
    return selection (6.0f * value, numAmplifierModels - 1);
}

void AmpSimulator::applyPendingChanges()
{
    finishDuck(); // before newer values of its switches
    takeHandedOverChanges (false);
    if (heldAmplifierModel >= 0)
        selectAmplifierModel (heldAmplifierModel, 0);
    finishGlides();
    applyDeferredChanges (-1);
}

void AmpSimulator::applyChangesForBlock()
{
    takeHandedOverChanges (true);
    // At most one silent model's circuit is recomputed per block; the model fading out keeps its knobs
    // until the fade has ended.
    for (int m = 0; m < numAmplifierModels && deferredMask != 0; ++m)
    {
        if (amplifierModels[m] == fadingAmplifierModel || amplifierModels[m] == currentAmplifierModel)
            continue; // the playing model's changes are kept back only while held with a selection
        const auto& table = amplifierBindingTables[m];
        const std::uint64_t modelBits = ((std::uint64_t (1) << (table.lastIndex - table.firstIndex + 1)) - 1) << table.firstIndex;
        if ((deferredMask & modelBits) != 0)
        {
            applyDeferredChanges (m);
            break;
        }
    }
}

void AmpSimulator::keepChangesCurrent()
{
    applyChangesForBlock();
    finishGlides();
    endFadeAtOnce();
    finishDuck();
}

void AmpSimulator::prepareModels()
{
    applyPendingChanges();
    for (int m = 0; m < amplifierModels.size(); ++m)
        amplifierModels[m]->getModel().processMono (fadeScratch, fadeScratch, 0);
}

void AmpSimulator::takeStompBoxesStatus()
{
    const int stomp = pendingStompBoxesStatus.exchange (-1, std::memory_order_acquire);
    if (stomp < 0)
        return;
    const int code = stomp == 1 ? AudioProcessorLite<double>::statusActive : AudioProcessorLite<double>::statusBypass;
    for (int i = 0; i < overdrives.size(); ++i)
        overdrives[i]->setMasterStatus (code);
}

bool AmpSimulator::isHoldingForCabinet() const
{
    return heldAmplifierModel >= 0 || holdRequested.load (std::memory_order_acquire);
}

void AmpSimulator::takeHandedOverChanges (bool deferSilentModels)
{
    // While a selection is held for the cabinet (or is about to be: the hold is asked for before the
    // selection is handed over), the section's other changes wait with it, so the old model does not
    // play the new settings of the stomp box and of its own knobs meanwhile.
    if (! (deferSilentModels && isHoldingForCabinet()))
        takeStompBoxesStatus();
    // Indices come in ascending order: a model selection (3) is applied before the knobs of that model.
    pendingChanges.drain ([this, deferSilentModels] (int index, float value) {
        // The model fading out is leaving: a preset that selects another model also sets the old one's
        // knobs, and the old one fades out as it sounded, without recomputing or gliding its networks in
        // the blocks that already run two models.
        const int m = amplifierModelOf (index);
        const std::uint64_t bit = std::uint64_t (1) << index;
        if ((m >= 0 && amplifierModels[m] != currentAmplifierModel
             && (deferSilentModels || amplifierModels[m] == fadingAmplifierModel))
            || (deferSilentModels && index != AmpModel && isHoldingForCabinet()))
        {
            deferredValues[index] = value;
            deferredMask |= bit;
            // The kept-back value is newer than any glide's and than a switch waiting for its model's duck,
            // which would otherwise be applied after it when the duck ends with the model out of play.
            glidingMask &= ~bit;
            duckedSwitchMask &= ~bit;
            return;
        }
        deferredMask &= ~bit; // an older kept-back value must not follow this one
        if (deferSilentModels && glides (index) && isHeard (index))
        {
            startGlide (index, value);
            return;
        }
        if (deferSilentModels && m >= 0 && ! glides (index) && duckSwitch (index, value))
            return;
        glidingMask &= ~bit;
        duckedSwitchMask &= ~bit; // nor an older switch waiting for its duck
        applyParameter (index, value);
    });
}

void AmpSimulator::applyDeferredChanges (int m)
{
    std::uint64_t bits = deferredMask;
    while (bits != 0)
    {
        const int index = __builtin_ctzll (bits);
        bits &= bits - 1;
        const int model = amplifierModelOf (index);
        if (m >= 0 ? model != m : (model >= 0 && amplifierModels[model] == fadingAmplifierModel))
            continue; // all models but the one fading out (taken at the fade's end) for m < 0
        deferredMask &= ~(std::uint64_t (1) << index);
        applyParameter (index, deferredValues[index]);
    }
}

void AmpSimulator::glideDeferredChanges (int m)
{
    if (m < 0)
        takeStompBoxesStatus();
    std::uint64_t bits = deferredMask;
    while (bits != 0)
    {
        const int index = __builtin_ctzll (bits);
        bits &= bits - 1;
        if (amplifierModelOf (index) != m)
            continue;
        deferredMask &= ~(std::uint64_t (1) << index);
        const float value = deferredValues[index];
        if (glides (index) && isHeard (index))
            startGlide (index, value);
        else if (m < 0 || ! duckSwitch (index, value))
            applyParameter (index, value);
    }
}

int AmpSimulator::getCurrentAmplifierModelNumber() const
{
    if (heldAmplifierModel >= 0)
        return heldAmplifierModel;
    if (queuedAmplifierModel >= 0)
        return queuedAmplifierModel;
    for (int m = 0; m < amplifierModels.size(); ++m)
        if (amplifierModels[m] == currentAmplifierModel)
            return m;
    return -1;
}

int AmpSimulator::getCurrentOverdriveNumber() const
{
    for (int i = 0; i < overdrives.size(); ++i)
        if (overdrives[i] == currentOverdrive)
            return i;
    return -1;
}

void AmpSimulator::onParameterValueChange (int index, float value)
{
    // Any thread: handed over, applied by the audio thread at the next block.
    pendingChanges.post (index, value);
}

void AmpSimulator::applyParameter (int index, float value)
{
    if (index >= 0 && index < numParameters)
        appliedValues[index] = value;
    switch (index)
    {
        case OdStatus:
        {
            const int code = AudioProcessorLite<double>::statusFromValue (value);
            for (int i = 0; i < overdrives.size(); ++i)
                overdrives[i]->setStatus (code);
            return;
        }
        case OdModel:
        {
            const int k = selection (value, overdrives.size() - 1);
            if (k >= 0)
                currentOverdrive = overdrives[k];
            return;
        }
        case AmpStatus:
        {
            const auto mode = value >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass;
            for (int m = 0; m < amplifierModels.size(); ++m)
                amplifierModels[m]->setProcessingMode (mode);
            return;
        }
        case AmpModel:
        {
            const int k = amplifierModelFor (value);
            if (k < 0)
                return;
            if (holdRequested.exchange (false, std::memory_order_acquire))
            {
                // A fade set up by the change before, not heard yet: this selection replaces its incoming
                // model at once, as if that change had not come (held, it would let the other one be heard
                // through a cabinet it never had for as long as this selection waits). Once only: a fade that
                // came so goes on, and the next such selection waits for its cabinet, or with a selection
                // every block the model heard before the first would play alone through every cabinet that
                // comes meanwhile and hand over straight to the last.
                if (! isUnheardFade() || fadeReplacesUnheard)
                {
                    heldAmplifierModel = k; // waits for releaseHeldSelection
                    return;
                }
                selectAmplifierModel (k, 0);
                fadeReplacesUnheard = true;
                glideDeferredChanges (-1); // the section's changes that waited for a hold that did not come
                return;
            }
            selectAmplifierModel (k, 0);
            return;
        }
        case Od1Drive:
        case Od1Tone:
        case Od1Level:
            if (overdriveBinder.hasForwardBinding (index))
                overdrives[0]->setParameterValue (overdriveBinder.getForwardBinding (index), value);
            return;
        default:
            break;
    }

    for (int m = 0; m < numAmplifierModels; ++m)
    {
        const auto& table = amplifierBindingTables[m];
        if (index < table.firstIndex || index > table.lastIndex)
            continue;
        if (amplifierBinders[m].hasForwardBinding (index))
            amplifierModels[m]->setParameterValue (amplifierBinders[m].getForwardBinding (index), value);
        return;
    }
}

bool AmpSimulator::glides (int index)
{
    // Switches (channels, modes) cannot move gradually; every other knob of the models can.
    switch (index)
    {
        case Od1Drive:
        case Od1Tone:
        case Od1Level:
            return true;
        case 7:
        case 14:
        case 21:
        case 28:
        case 35:
        case Amp6Mode:
        case 44: // UL
        case 45: // UH
            return false;
        default:
            return index > Amp1Mode && index < numParameters;
    }
}

bool AmpSimulator::sameSwitchPosition (int index, float a, float b)
{
    if (a == b)
        return true;
    switch (index)
    {
        case Amp6UltraLow: // three positions
            return CorvaneLib::ModelParameterMapping::switchPosition (a, 3) == CorvaneLib::ModelParameterMapping::switchPosition (b, 3)
                   && CorvaneLib::ModelParameterMapping::switchPosition (a, 3) >= 0;
        case Amp6Mode:
        case 45: // UH
            return std::isfinite (a) && std::isfinite (b) && CorvaneLib::KnobTaper::isSwitchOn (a) == CorvaneLib::KnobTaper::isSwitchOn (b);
        default:
            return false;
    }
}

bool AmpSimulator::isHeard (int index) const
{
    const int m = amplifierModelOf (index);
    if (m < 0) // the overdrive's knobs, heard unless it is switched off and faded out (or not yet faded in)
        return ! overdriveMixSet || overdriveMix.getCurrent() > 0.0;
    const AmplifierModel* model = amplifierModels[m];
    if (model == fadingAmplifierModel)
        return true;
    // The incoming model of a fade that has not begun is not heard yet.
    return model == currentAmplifierModel && ! (fadingAmplifierModel != nullptr && fadePosition == 0);
}

bool AmpSimulator::duckSwitch (int index, float value)
{
    AmplifierModel* const model = amplifierModels[amplifierModelOf (index)];
    const std::uint64_t bit = std::uint64_t (1) << index;
    if (model == duckedModel && duckPosition < duckOutLength)
    {
        // Still fading out: the switch is applied with the others at silence.
        duckedSwitchValues[index] = value;
        duckedSwitchMask |= bit;
        return true;
    }
    if (sameSwitchPosition (index, value, appliedValues[index]) || ! isHeard (index)
        || model->getProcessingMode() != ProcessingMode::Active)
        return false;
    // Fading in again after a switch: the new one waits for the fade-in to end and ducks the model once
    // more from there. Turning the fade round at the gain reached would bend the gain sharply and, switch
    // after switch, keep restarting a circuit that is never heard whole.
    if (model != duckedModel)
    {
        if (duckedModel != nullptr)
            return false;
        duckedModel = model;
        duckPosition = 0;
    }
    duckedSwitchValues[index] = value;
    duckedSwitchMask |= bit;
    return true;
}

void AmpSimulator::endUnheardDuck()
{
    if (duckedModel != nullptr && duckedModel != currentAmplifierModel && duckedModel != fadingAmplifierModel)
        finishDuck();
}

void AmpSimulator::finishDuck()
{
    duckedModel = nullptr;
    duckPosition = 0;
    duckSilentLength = 0;
    applyParameters (std::exchange (duckedSwitchMask, 0), duckedSwitchValues);
}

void AmpSimulator::processModel (AmplifierModel& model, double* x, int n)
{
    int done = 0;
    while (&model == duckedModel && done < n)
    {
        if (duckPosition == duckOutLength)
        {
            // Silence: the switches change the circuit, which starts again from its settled idle state. One
            // whose circuit settles slowly from there keeps it silent until it has.
            constexpr std::uint64_t ultraLowBit = std::uint64_t (1) << Amp6UltraLow;
            duckSilentLength = (duckedSwitchMask & ultraLowBit) != 0 ? ultraLowSettleLength : 0;
            applyParameters (std::exchange (duckedSwitchMask, 0), duckedSwitchValues);
            model.resetMemory();
        }
        const int silentEnd = duckOutLength + duckSilentLength;
        const bool fadingOut = duckPosition < duckOutLength;
        const bool silent = ! fadingOut && duckPosition < silentEnd;
        const int end = fadingOut ? duckOutLength : (silent ? silentEnd : silentEnd + duckInLength);
        const int count = std::min (n - done, end - duckPosition);
        double* y = x + done;
        model.processMono (y, y, count);
        if (silent)
        {
            std::fill (y, y + count, 0.0);
        }
        else
        {
            // Raised cosines, with zero slope at both ends of each.
            const int start = fadingOut ? duckPosition : duckPosition - silentEnd;
            const double step = M_PI / static_cast<double> (fadingOut ? duckOutLength : duckInLength);
            const double sign = fadingOut ? 0.5 : -0.5;
            for (int i = 0; i < count; ++i)
                y[i] *= 0.5 + sign * std::cos (step * static_cast<double> (start + i));
        }
        duckPosition += count;
        done += count;
        if (duckPosition >= silentEnd + duckInLength)
        {
            // Faded in: switches that came meanwhile duck the model again, unless they went back to
            // where they are.
            std::uint64_t bits = duckedSwitchMask;
            while (bits != 0)
            {
                const int index = __builtin_ctzll (bits);
                bits &= bits - 1;
                if (sameSwitchPosition (index, duckedSwitchValues[index], appliedValues[index]))
                    duckedSwitchMask &= ~(std::uint64_t (1) << index);
            }
            if (duckedSwitchMask == 0)
                duckedModel = nullptr;
            duckPosition = 0;
            duckSilentLength = 0;
        }
    }
    if (done < n)
        model.processMono (x + done, x + done, n - done);
}

void AmpSimulator::startGlide (int index, float value)
{
    const std::uint64_t bit = std::uint64_t (1) << index;
    if (value == appliedValues[index] || ! std::isfinite (value))
    {
        glidingMask &= ~bit;
        if (value != appliedValues[index])
            applyParameter (index, value);
        return;
    }
    glideTargets[index] = value;
    glideSteps[index] = std::abs (value - appliedValues[index]) / static_cast<float> (glideStepCount);
    glidingMask |= bit;
}

void AmpSimulator::advanceGlides()
{
    std::uint64_t bits = glidingMask;
    while (bits != 0)
    {
        const int index = __builtin_ctzll (bits);
        bits &= bits - 1;
        const float target = glideTargets[index], now = appliedValues[index];
        float next = target;
        if (isHeard (index) && std::abs (target - now) > glideSteps[index])
            next = now + std::copysign (glideSteps[index], target - now);
        if (next == target)
            glidingMask &= ~(std::uint64_t (1) << index);
        applyParameter (index, next);
    }
}

void AmpSimulator::finishGlides()
{
    applyParameters (std::exchange (glidingMask, 0), glideTargets);
}

void AmpSimulator::applyParameters (std::uint64_t indices, const float* values)
{
    while (indices != 0)
    {
        const int index = __builtin_ctzll (indices);
        indices &= indices - 1;
        applyParameter (index, values[index]);
    }
}

bool AmpSimulator::isUnheardFade() const
{
    return fadingAmplifierModel != nullptr && (fadeStartsNextBlock || fadePosition == 0);
}

void AmpSimulator::selectAmplifierModel (int k, int length)
{
    AmplifierModel* const selected = amplifierModels[k];
    const bool wasHeld = heldAmplifierModel >= 0;
    heldAmplifierModel = -1; // a selection made since replaces one held for the cabinet
    // Both models of a fade are heard once it has begun: dropping either, or turning the fade round at
    // the gains reached (which bends both gains sharply), would be heard.
    const bool bothHeard = fadingAmplifierModel != nullptr && ! fadeStartsNextBlock && fadePosition > 0;
    // A model plays with every knob set before; the model still playing (its changes held with the
    // selection) is heard, so its kept-back knobs glide from where they sound (a newer value handed over
    // in the same pass glides from there too). The model fading out keeps its knobs until it has faded
    // out, unless it is taken back before anything of the fade was heard.
    if (selected == currentAmplifierModel || (selected == fadingAmplifierModel && ! bothHeard))
        glideDeferredChanges (k);
    else if (selected != fadingAmplifierModel)
        applyDeferredChanges (k);
    if (wasHeld)
        glideDeferredChanges (-1); // the section's own changes, held with the selection
    queuedAmplifierModel = -1; // the latest selection is the one that counts
    if (selected == currentAmplifierModel)
        return;
    if (selected == fadingAmplifierModel && ! bothHeard)
    {
        // Back to the model that is fading out before the incoming one was heard: the fade does not start.
        fadingAmplifierModel = nullptr;
        currentAmplifierModel = selected;
        fadePosition = 0;
        fadeStartsNextBlock = false;
        return;
    }
    if (bothHeard)
    {
        // The new model (the outgoing one included) waits for the fade to end and then fades in, from
        // its idle state, from the one that plays.
        queuedAmplifierModel = k;
        queuedFadeLength = length;
        return;
    }
    startFadeTo (k, length);
}

void AmpSimulator::startFadeTo (int k, int length)
{
    activeFadeLength = length > 0 ? length : fadeLength;
    fadeReplacesUnheard = false;
    // When a fade is set up but the incoming model has not been heard yet, it is replaced: the model that
    // still plays alone stays the one to fade out.
    amplifierModels[k]->resetMemory();
    if (fadingAmplifierModel == nullptr)
        fadingAmplifierModel = currentAmplifierModel;
    currentAmplifierModel = amplifierModels[k];
    fadePosition = 0;
    fadeStartsNextBlock = true;
}

void AmpSimulator::startQueuedFade()
{
    if (queuedAmplifierModel < 0 || fadingAmplifierModel != nullptr)
        return;
    const int k = queuedAmplifierModel;
    queuedAmplifierModel = -1;
    applyDeferredChanges (k);
    startFadeTo (k, queuedFadeLength);
}

void AmpSimulator::endFadeAtOnce()
{
    fadingAmplifierModel = nullptr;
    fadeStartsNextBlock = false;
    if (queuedAmplifierModel < 0)
        return;
    const int k = queuedAmplifierModel;
    queuedAmplifierModel = -1;
    applyDeferredChanges (k);
    amplifierModels[k]->resetMemory();
    currentAmplifierModel = amplifierModels[k];
}

void AmpSimulator::processAmplifierModels (double* out, int n)
{
    if (oldModelAloneThisBlock)
    {
        processModel (*fadingAmplifierModel, out, n);
        return;
    }
    int done = 0;
    while (fadingAmplifierModel != nullptr && done < n)
    {
        const int count = std::min ({fadeChunk, n - done, activeFadeLength - fadePosition});
        double* x = out + done;
        std::copy (x, x + count, fadeScratch);
        processModel (*fadingAmplifierModel, fadeScratch, count);
        processModel (*currentAmplifierModel, x, count);
        // Raised cosine: the two gains sum to one, and both start and end with zero slope.
        const double step = M_PI / static_cast<double> (activeFadeLength);
        for (int i = 0; i < count; ++i)
        {
            const double in = 0.5 - 0.5 * std::cos (step * static_cast<double> (fadePosition + i));
            x[i] = in * x[i] + (1.0 - in) * fadeScratch[i];
        }
        fadePosition += count;
        done += count;
        if (fadePosition >= activeFadeLength)
            fadingAmplifierModel = nullptr;
    }
    if (done < n)
        processModel (*currentAmplifierModel, out + done, n - done);
}

void AmpSimulator::onSampleRateChange (float rate)
{
    if (heldAmplifierModel >= 0)
        selectAmplifierModel (heldAmplifierModel, 0);
    finishGlides();
    endFadeAtOnce();
    finishDuck();
    setFadeAndGlideLengths (rate);
    applyDeferredChanges (-1); // in the order they came: the changes, then the new rate
    for (int m = 0; m < amplifierModels.size(); ++m)
        amplifierModels[m]->setSampleRate (rate);
    for (int i = 0; i < overdrives.size(); ++i)
    {
        overdrives[i]->sampleRate = rate;
        overdrives[i]->onSampleRateChange (rate);
    }
}

void AmpSimulator::onMemoryReset()
{
    // Playing starts again from rest: every change handed over so far is there from its first sample,
    // none glides in (the model that was fading out included, once its fade has ended here).
    applyPendingChanges();
    endFadeAtOnce();
    applyDeferredChanges (-1);
    for (int m = 0; m < amplifierModels.size(); ++m)
        amplifierModels[m]->resetMemory();
    for (int i = 0; i < overdrives.size(); ++i)
        overdrives[i]->onMemoryReset();
    overdriveMixSet = false;
}

void AmpSimulator::onProcessMono (double* in, double* out, int n)
{
    CorvaneLib::ScopedFlushToZero flush;
    applyChangesForBlock();
    startQueuedFade(); // a selection that waited for the last fade to end
    endUnheardDuck();
    const bool wasAlone = oldModelAloneThisBlock;
    oldModelAloneThisBlock = false;
    if (fadeStartsNextBlock && n > 0)
    {
        // The block of the change: the old model plays it alone while the new one recomputes the
        // networks its knobs moved (an empty block through it) and, reset, factorises them at once
        // (from rest there is nothing for its sections to cross-fade from), so that work and the two
        // models' fade do not land in one block.
        fadeStartsNextBlock = false;
        oldModelAloneThisBlock = true;
        oldModelAloneBlocks = wasAlone ? oldModelAloneBlocks + 1 : 1;
        currentAmplifierModel->getModel().processMono (fadeScratch, fadeScratch, 0);
        currentAmplifierModel->resetMemory();
    }
    if (n <= 0 || glidingMask == 0)
    {
        processOverdrive (in, out, n);
        processAmplifierModels (out, n);
        return;
    }
    // Knobs on their way: short stretches, each after a small step of every gliding knob.
    for (int done = 0; done < n;)
    {
        int count = n - done;
        if (glidingMask != 0)
        {
            advanceGlides();
            count = std::min (count, glideChunk);
        }
        processOverdrive (in + done, out + done, count);
        processAmplifierModels (out + done, count);
        done += count;
    }
}

void AmpSimulator::processOverdrive (double* in, double* out, int n)
{
    using Lite = AudioProcessorLite<double>;
    Lite& overdrive = *currentOverdrive;
    const int status = overdrive.getStatus(), master = overdrive.getMasterStatus();
    const double wanted = status == Lite::statusActive && master == Lite::statusActive ? 1.0 : 0.0;
    // The block of a model change is the outgoing model's alone: a switch that came with the change waits
    // for the model's fade, so the section changes as one, and a change taken back before the fade
    // starts is not heard at all. The overdrive plays meanwhile as its mix stands. It waits one block
    // only: selections that each replace a fade not heard yet (a preset every block) keep the old model
    // alone block after block, and a switch held over all of them came in late with their last one.
    const bool switchWaits = oldModelAloneThisBlock && oldModelAloneBlocks == 1 && overdriveMixSet
                             && ! overdriveMix.isGliding() && overdriveMix.getCurrent() != wanted;
    if (! switchWaits)
        overdriveMix.setTarget (wanted);
    if (! overdriveMixSet)
    {
        overdriveMixSet = true; // nothing heard yet since the reset: no fade
        overdriveMix.finish();
    }
    if (switchWaits && overdriveMix.getCurrent() == 0.0)
    {
        if (in != out)
            std::copy (in, in + n, out);
        return;
    }
    if (! overdriveMix.isGliding() && ! switchWaits)
    {
        overdrive.processMono (in, out, n);
        return;
    }
    // The switch fades (or waits with the overdrive heard): the overdrive runs, whatever its switch says,
    // and its sound is mixed with its input.
    overdrive.setStatus (Lite::statusActive);
    overdrive.setMasterStatus (Lite::statusActive);
    for (int done = 0; done < n;)
    {
        const int count = std::min (n - done, fadeChunk);
        std::copy (in + done, in + done + count, overdriveDry);
        overdrive.processMono (in + done, out + done, count);
        for (int i = 0; i < count; ++i)
        {
            const double g = overdriveMix.next();
            out[done + i] = overdriveDry[i] + (out[done + i] - overdriveDry[i]) * g;
        }
        done += count;
    }
    overdrive.setMasterStatus (master);
    overdrive.setStatus (status);
}

void AmpSimulator::setFadeAndGlideLengths (float rate)
{
    const double r = static_cast<double> (rate);
    overdriveMix.setLength (overdriveFadeSeconds * 1000.0, r);
    fadeLength = std::max (1, static_cast<int> (std::lround (fadeSeconds * r)));
    duckOutLength = std::max (1, static_cast<int> (std::lround (switchDuckOutSeconds * r)));
    duckInLength = std::max (1, static_cast<int> (std::lround (switchDuckInSeconds * r)));
    ultraLowSettleLength = std::max (1, static_cast<int> (std::lround (ultraLowSettleSeconds * r)));
    glideChunk = std::max (1, static_cast<int> (std::lround (glideChunkAt44k * r / 44100.0)));
    glideStepCount = std::max (1, static_cast<int> (std::lround (glideSeconds * r / glideChunk)));
}
