#include <bassman/Bassman.h>

#include <bassman/BassmanPowerStageCurves.h>
#include <bassman/BassmanTriodeModels.h>

#include <framework/ModelParameterMapping.h>
#include <framework/ScopedFlushToZero.h>

#include <cmath>
#include <utility>

namespace CorvaneLib
{

namespace
{
// Input stage: V1A drives the output, V1B (grid grounded) shares its 820 Ω / 250 µF cathode.
HDCommonFullyBypassedCathodeParallelTriodesStage::Components inputStageComponents()
{
    HDCommonFullyBypassedCathodeParallelTriodesStage::Components c;
    c.supplyVoltage1 = c.supplyVoltage2 = 325;
    c.gridResistance = 68e3;
    c.plateResistance1 = c.plateResistance2 = 100e3;
    c.cathodeResistance = 820;
    c.loadResistance1 = c.loadResistance2 = 1e6;
    c.cathodeCapacitance = 2.5e-4;
    c.couplingCapacitance1 = c.couplingCapacitance2 = 1e-6;
    return c;
}

// Gain triode (unbypassed 820 Ω cathode, 100 kΩ plate) direct-coupled into a cathode follower
// (100 kΩ cathode resistor, 60 kΩ load). The gain triode's grid sees the volume network's source
// impedance plus its 270 kΩ stopper.
CoupledStagesComponents driverStageComponents (double volumeSourceImpedance)
{
    CoupledStagesComponents c;
    c.gainTriode = {325, volumeSourceImpedance + 270e3, 100e3, 820, 10e6, 1e12, 0, 0, 0, 0};
    c.follower = {325, 100e3, 0, 100e3, 1e12, 60e3, 0, 0, 0, 1e-5};
    return c;
}

constexpr double powerAmpSourceImpedance = 60e3;

struct RowDefinition
{
    const char* name;
    float defaultValue;
};

// In row order (Bassman::Row).
constexpr RowDefinition rowTable[Bassman::numRows] = {
    {"Status", 1.0f},     {"Mode", 0.0f},      {"Gain", 0.5f},      {"Bass", 0.5f},
    {"Mids", 0.5f},       {"Treble", 0.5f},    {"Presence", 0.5f},  {"Volume", 0.5f},
    {"Bias Main", 0.5f},  {"Bias Push", 0.5f}, {"Bias Pull", 0.5f}, {"Pentodes Type", 0.5f},
};
} // namespace

Bassman::Bassman (float rate)
    : AudioProcessorLite<double> (rate, numRows)
{
    auto& models = BassmanTriodeModels::set;
    inputStage = std::make_unique<HDCommonFullyBypassedCathodeParallelTriodesStage> (models.hdModel, rate,
                                                                                     inputStageComponents());
    // Start from the DC operating point: from the generic start voltages the 1 µF output coupling
    // capacitor into 1 MΩ would take tens of seconds to settle, and the warm-up's stop test can meet a
    // zero crossing of that slow transient long before, leaving a thump in the first second. (Should
    // the solve not converge, the warm-up below starts from the generic voltages instead.)
    inputStage->settleToOperatingPoint();
    const double inputStageImpedance = inputStage->getOutputImpedance();
    driverStage = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (
        models.compositeModel, driverStageComponents (inputStageImpedance), rate);

    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (BassmanPowerStageCurves::components(),
                                                                           SixL6GC, rate);
    BassmanPowerStageCurves::load (*powerStage);

    normalVolume = std::make_unique<NormalVolume> (std::make_unique<BassmanInterstage12Normal> (rate, inputStageImpedance));
    brightVolume = std::make_unique<BrightVolume> (std::make_unique<BassmanInterstage12Bright> (rate, inputStageImpedance));
    auto powerAmpOwner = std::make_unique<BassmanLinearizedPowerAmp> (rate, powerAmpSourceImpedance);
    powerAmpCircuit = powerAmpOwner.get();
    powerAmp = std::make_unique<PowerAmp> (std::move (powerAmpOwner));
    auto toneStackOwner = std::make_unique<BassmanTonestack> (rate, driverStage->getOutputImpedance());
    toneStackCircuit = toneStackOwner.get();
    toneStack = std::make_unique<ToneStack> (std::move (toneStackOwner));
    // Knobs glide in small steps: each step's new sections fade in over about the time between two steps.
    powerAmp->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);
    toneStack->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);

    for (int k = 0; k < numRows; ++k)
        nameParameter (k, rowTable[k].name, rowTable[k].defaultValue);
    for (int k = 0; k < numRows; ++k)
        onParameterValueChange (k, parameters[k].value);
    recomputeMovedNetworks();

    // Each tube pair's output transformer starts (and resets to) its idle plate difference.
    for (auto type : {EL34, SixL6GC, KT88})
        powerStage->setIdleStateFromSettings (type);

    warmUp();
}

Bassman::~Bassman() = default;

void Bassman::warmUp()
{
    ScopedFlushToZero flushToZero;
    const float fullRate = sampleRate;
    sampleRate = 0.25f * fullRate;
    onSampleRateChange (sampleRate);

    // Both channels' paths settle: each pass sends one silent sample through the normal path and one
    // through the bright path (the shared stages take both), until either output has stayed silent for
    // a run of passes (one quiet pass can be a zero crossing of a settling transient), a non-finite
    // output appears, or the pass limit is reached.
    const long maximumPasses = static_cast<long> (maximumWarmUpSeconds * double (sampleRate));
    warmUpPasses = 0;
    int quietPasses = 0;
    while (warmUpPasses < maximumPasses && quietPasses < warmUpQuietPasses)
    {
        ++warmUpPasses;
        const double normal = processSample (0.0, 0);
        const double bright = processSample (0.0, 1);
        if (! std::isfinite (normal) || ! std::isfinite (bright))
            break;
        const bool quiet = std::abs (normal) <= warmUpThreshold || std::abs (bright) <= warmUpThreshold;
        quietPasses = quiet ? quietPasses + 1 : 0;
    }
    inputStage->setCurrentStateAsDefault();

    sampleRate = fullRate;
    onSampleRateChange (fullRate);
}

void Bassman::onSampleRateChange (float rate)
{
    inputStage->setSampleRate (rate);
    driverStage->setSampleRate (rate);
    brightVolume->setSampleRate (rate);
    normalVolume->setSampleRate (rate);
    powerStage->setSampleRate (rate);
    toneStack->setSampleRate (rate);
    powerAmp->setSampleRate (rate);
}

void Bassman::onParameterValueChange (int index, float value)
{
    if (ModelParameterMapping::applySharedRow (*this, { statusRow, modeRow, biasMainRow }, index, value, channel, *powerStage))
        return;
    switch (index)
    {
        case gainRow:
        {
            const float target = ModelParameterMapping::glideTarget (value);
            normalVolume->setTargetValue (0, target);
            brightVolume->setTargetValue (0, target);
            break;
        }
        case bassRow:
        case midsRow:
        case trebleRow:
            toneStack->setParameterDeferred (index - bassRow, value);
            break;
        case presenceRow:
            powerAmp->setParameterDeferred (1, value);
            break;
        case volumeRow:
            powerAmp->setParameterDeferred (0, value);
            break;
        default:
            break;
    }
}

void Bassman::recomputeMovedNetworks()
{
    // Each network whose knobs moved recomputes once, however many of them moved.
    for (const bool recomputed : { toneStack->applyDeferredParameters(), powerAmp->applyDeferredParameters() })
        networkRecomputations += recomputed ? 1 : 0;
}

void Bassman::onMemoryReset()
{
    inputStage->resetMemory();
    driverStage->resetMemory();
    // From rest the volume starts where it is set: nothing was heard that it could glide from.
    brightVolume->finishGlide();
    normalVolume->finishGlide();
    brightVolume->resetMemory();
    normalVolume->resetMemory();
    powerStage->resetMemory();
    toneStack->resetMemory();
    powerAmp->resetMemory();
}

double Bassman::processSample (double x, int channelToRun)
{
    const double preamp = inputStage->process (x);
    const double volume = channelToRun == 0 ? normalVolume->process (preamp) : brightVolume->process (preamp);
    const double driven = driverStage->process (volume);
    const double toned = toneStack->process (driven);
    const double amplified = powerAmp->process (toned);
    return powerStage->process (amplified);
}

void Bassman::onProcessMono (double* in, double* out, int count)
{
    ScopedFlushToZero flushToZero;
    recomputeMovedNetworks();
    // Stage by stage over the block: every stage is causal with its own state, so this gives the same
    // samples as running each sample through the whole chain, while the factorised networks run each of
    // their sections over the whole block instead of dispatching every section at every sample.
    for (int i = 0; i < count; ++i)
    {
        // A non-finite input sample is silence: it would otherwise poison every filter state.
        const double x = std::isfinite (in[i]) ? in[i] : 0.0;
        out[i] = inputStage->process (x);
    }
    if (channel == 0)
        for (int i = 0; i < count; ++i)
            out[i] = driverStage->process (normalVolume->process (out[i]));
    else
        for (int i = 0; i < count; ++i)
            out[i] = driverStage->process (brightVolume->process (out[i]));
    toneStack->process (out, out, count);
    powerAmp->process (out, out, count);
    for (int i = 0; i < count; ++i)
        out[i] = powerStage->process (out[i]) * outputGain;
}

} // namespace CorvaneLib
