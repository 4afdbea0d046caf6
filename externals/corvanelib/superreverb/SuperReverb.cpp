#include <superreverb/SuperReverb.h>

#include <framework/ModelParameterMapping.h>
#include <framework/ScopedFlushToZero.h>
#include <superreverb/SuperReverbCurveTables.h>
#include <superreverb/SuperReverbTriodeModels.h>

#include <algorithm>
#include <cmath>

namespace CorvaneLib
{

namespace
{

// Preamp triodes (volts, ohms, farads). V1: 68 k grid stopper, 100 k plate, 1.5 k || 25 uF cathode,
// 1 uF into a 100 k load. V2: 120 k grid resistor, 100 k plate, 820 ohms || 25 uF, 47 nF into 440 k.
constexpr double supplyVoltage = 410.0;

// Tone-stack parameter driven by rows 2..6: channel volume, bright switch, bass, middle, treble.
constexpr int tonestackParameterOfRow[5] = {SuperReverbTonestackNormal::volume, SuperReverbTonestackNormal::bright,
                                            SuperReverbTonestackNormal::bass, SuperReverbTonestackNormal::middle,
                                            SuperReverbTonestackNormal::treble};

constexpr PentodeType curveTypes[PowerStageCurves::numTubes] = {EL34, SixL6GC, KT88};

} // namespace

SuperReverb::SuperReverb (float rate)
    : SuperReverb (rate, &SuperReverbCurveTables::get())
{
}

SuperReverb::SuperReverb (float rate, const PowerStageCurves* curves)
    : AudioProcessorLite<double> (rate, numRows)
    , firstStage (SuperReverbTriodeModels::set.hdModel, rate, supplyVoltage, 68e3, 100e3, 1500.0, 100e3, 25e-6, 1e-6)
    , secondStage (SuperReverbTriodeModels::set.hdModelNoCi, rate, supplyVoltage, 120e3, 100e3, 820.0, 440e3, 25e-6,
                   47e-9)
    , powerStage (powerStageComponents(), SixL6GC, rate)
{
    if (curves != nullptr)
        loadCurves (*curves);

    // The power amplifier sees the second stage's output impedance, the tone stack the first one's.
    auto powerAmpOwner = std::make_unique<SuperReverbLinearizedPowerAmpWithPresence> (
        rate, secondStage.getOutputImpedance());
    powerAmpFilter = powerAmpOwner.get();
    std::unique_ptr<PowerAmpFilter> powerAmpBase (powerAmpOwner.release());
    powerAmp = std::make_unique<PowerAmpCascade> (std::move (powerAmpBase));

    auto tonestackOwner = std::make_unique<SuperReverbTonestackNormal> (rate, firstStage.getOutputImpedance());
    tonestackFilter = tonestackOwner.get();
    std::unique_ptr<TonestackFilter> tonestackBase (tonestackOwner.release());
    tonestack = std::make_unique<TonestackCascade> (std::move (tonestackBase));
    // Knobs glide in small steps: each step's new sections fade in over about the time between two steps.
    powerAmp->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);
    tonestack->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);

    nameParameter (0, "Status", 1.0f);
    nameParameter (1, "Bright", 0.0f);
    nameParameter (2, "Gain", 0.5f);
    // Row 3 stays unnamed (id -1, 0.5): it is the bright switch inside the tone stack.
    nameParameter (4, "Bass", 0.5f);
    nameParameter (5, "Mids", 0.5f);
    nameParameter (6, "Treble", 0.5f);
    nameParameter (7, "Presence", 0.5f);
    nameParameter (8, "Volume", 0.5f);
    nameParameter (9, "Bias Main", 0.5f);
    nameParameter (10, "Bias Push", 0.5f);
    nameParameter (11, "Bias Pull", 0.5f);
    nameParameter (12, "Pentodes Type", 0.5f);
    for (int k = 0; k < numRows; ++k)
        onParameterValueChange (k, parameters[k].value);
    recomputeMovedNetworks();

    settlePowerStage();
    warmUp();
}

SuperReverb::~SuperReverb() = default;

PushPullPentodeCoupledStagesComponents SuperReverb::powerStageComponents()
{
    PentodeStageComponents side;
    side.plateSupplyVoltage = 465.0;
    side.screenSupplyVoltage = 460.0;
    side.gridResistance = 1500.0;
    side.screenResistance = 470.0;
    side.plateResistance = 2200.0;
    side.cathodeResistance = 1.0;
    side.loadResistance = 1e50;        // open
    side.cathodeLoadResistance = 1e50; // open
    side.millerCapacitance = 0.0;
    return {side, side};
}

void SuperReverb::loadCurves (const PowerStageCurves& curves)
{
    // The model's own generated tables are compiled in and read in place; other tables are copied.
    const auto storage = &curves == &SuperReverbCurveTables::get() ? RegressionModel::Storage::reference
                                                                   : RegressionModel::Storage::copy;
    auto load = [storage] (BaseUnbypassedCathodePentodeStage& stage,
                           void (BaseUnbypassedCathodePentodeStage::*init) (const double*, const double*, int,
                                                                             RegressionModel::Storage),
                           const PowerStageCurves::Curve& c) {
        if (c.size > 0)
            (stage.*init) (c.x, c.y, c.size, storage);
    };
    for (int t = 0; t < PowerStageCurves::numTubes; ++t)
    {
        auto& pair = powerStage.getStages (curveTypes[t]);
        const auto& tube = curves.tubes[t];
        load (pair.getPushStage(), &BaseUnbypassedCathodePentodeStage::initGridCurrentInterpolator, tube.push.gridCurrent);
        load (pair.getPullStage(), &BaseUnbypassedCathodePentodeStage::initGridCurrentInterpolator, tube.pull.gridCurrent);
        load (pair.getPushStage(), &BaseUnbypassedCathodePentodeStage::initScreenCurrentInterpolator,
              tube.push.screenCurrent);
        load (pair.getPullStage(), &BaseUnbypassedCathodePentodeStage::initScreenCurrentInterpolator,
              tube.pull.screenCurrent);
        load (pair.getPushStage(), &BaseUnbypassedCathodePentodeStage::initPlateVoltageInterpolator,
              tube.push.plateVoltage);
        load (pair.getPullStage(), &BaseUnbypassedCathodePentodeStage::initPlateVoltageInterpolator,
              tube.pull.plateVoltage);
    }
}

void SuperReverb::settlePowerStage()
{
    // Each pair's output transformer blocker starts at its idle plate difference for the present bias,
    // so a pair that was never run (or was reset) is silent at rest.
    for (PentodeType type : curveTypes)
        powerStage.setIdleStateFromSettings (type);
}

void SuperReverb::warmUp()
{
    ScopedFlushToZero flushToZero;
    const float rate = sampleRate;
    sampleRate = rate * 0.25f;
    onSampleRateChange (sampleRate);

    // Feed silence until the output has settled (the power stage's output; the power amplifier's when
    // there are no curves), at most maxWarmUpSeconds of circuit time. A NaN ends it at once.
    const bool powerStageRuns = hasPowerStageCurves();
    const long long limit = static_cast<long long> (std::ceil (maxWarmUpSeconds * double (sampleRate)));
    warmUpSamples = 0;
    while (warmUpSamples < limit)
    {
        ++warmUpSamples;
        const double y1 = firstStage.process (0.0);
        const double y3 = secondStage.process (tonestack->process (y1));
        const double y4 = powerAmp->process (y3);
        const double y = powerStageRuns ? powerStage.process (y4) : y4;
        if (! (std::abs (y) > 1e-9))
            break;
    }

    // The settled node voltages become where both stages start and return to.
    firstStage.setCurrentStateAsDefault();
    firstStage.resetMemory();
    secondStage.setCurrentStateAsDefault();
    secondStage.resetMemory();

    sampleRate = rate;
    onSampleRateChange (rate);
    statistics = {};
}

void SuperReverb::onSampleRateChange (float rate)
{
    if (! (rate > 0.0f) || ! std::isfinite (rate))
        return; // no usable rate: keep running at the old one
    firstStage.setSampleRate (rate);
    secondStage.setSampleRate (rate);
    powerStage.setSampleRate (rate);
    tonestack->setSampleRate (rate);
    powerAmp->setSampleRate (rate);
}

void SuperReverb::recomputeMovedNetworks()
{
    // Each network whose knobs moved recomputes once, however many of them moved.
    for (const bool recomputed : { tonestack->applyDeferredParameters(), powerAmp->applyDeferredParameters() })
        networkRecomputations += recomputed ? 1 : 0;
}

void SuperReverb::onParameterValueChange (int index, float value)
{
    switch (index)
    {
        case 0:
            setStatus (statusFromValue (value));
            break;
        case 1:
            break; // stored in its row, no effect
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            tonestack->setParameterDeferred (tonestackParameterOfRow[index - 2], value);
            break;
        case 7:
            powerAmp->setParameterDeferred (SuperReverbLinearizedPowerAmpWithPresence::presence, value);
            break;
        case 8:
            powerAmp->setParameterDeferred (SuperReverbLinearizedPowerAmpWithPresence::volume, value);
            break;
        case 9:  // "Bias Main"
        case 10: // "Bias Push"
        case 11: // "Bias Pull"
        case 12: // "Pentodes Type"
            ModelParameterMapping::applyPowerStageRow (powerStage, index - 9, value);
            break;
        default:
            break;
    }
}

void SuperReverb::onMemoryReset()
{
    firstStage.resetMemory();
    secondStage.resetMemory();
    powerStage.resetMemory();
    settlePowerStage();
    tonestack->resetMemory();
    powerAmp->resetMemory();
}

void SuperReverb::onProcessMono (double* in, double* out, int count)
{
    ScopedFlushToZero flushToZero;
    recomputeMovedNetworks();
    // Stage by stage over stretches of the block: every stage is causal with its own state, so this gives
    // the same samples as running each sample through the whole chain, while the factorised cascades run
    // each of their sections over a stretch at a time. The two triode stages' Newton solves are long
    // chains of dependent operations; the second stage's solve of one stretch runs interleaved with the
    // first stage's solve of the next, so that the processor overlaps the two independent chains.
    for (int i = 0; i < count; ++i)
        out[i] = std::isfinite (in[i]) ? in[i] : 0.0; // a non-finite input is taken as silence
    constexpr int budget = HDFullyBypassedCathodeTriodeStage::newtonSteps;
    auto runFirst = [&] (double& v) {
        v = firstStage.process (v);
        statistics.add (firstStage.getLastIterationCount(), budget);
    };
    auto runSecond = [&] (double& v) {
        v = secondStage.process (v);
        statistics.add (secondStage.getLastIterationCount(), budget);
    };
    for (int i = 0; i < std::min (count, interleaveStretch); ++i)
        runFirst (out[i]);
    for (int start = 0; start < count; start += interleaveStretch)
    {
        const int length = std::min (interleaveStretch, count - start);
        tonestack->process (out + start, out + start, length);
        double* const current = out + start;         // through the tone stack, for the second stage
        double* const next = current + length;       // the input, for the first stage
        const int nextLength = std::max (0, std::min (interleaveStretch, count - start - length));
        int j = 0;
        for (; j < nextLength; ++j)
        {
            runFirst (next[j]);
            runSecond (current[j]);
        }
        for (; j < length; ++j)
            runSecond (current[j]);
    }
    powerAmp->process (out, out, count);
    for (int i = 0; i < count; ++i)
    {
        const double y = powerStage.process (out[i]);
        out[i] = (std::isfinite (y) ? y : 0.0) * outputGain;
    }
}

} // namespace CorvaneLib
