#include <plexi1987/Plexi1987.h>
#include <plexi1987/Plexi1987TriodeModels.h>

#include <framework/ModelParameterMapping.h>
#include <framework/PentodeCurveSet.h>
#include <framework/ScopedFlushToZero.h>

#include <algorithm>
#include <cmath>

#include <pentode_curves/Plexi1987Curves.h>

namespace CorvaneLib
{

namespace
{

/** Input triode of one channel: 225 V supply, 68 k grid stopper, 100 k plate resistor, 1 M load behind
    a 100 nF coupling capacitor; the channels differ in the cathode network. */
std::unique_ptr<HDFullyBypassedCathodeTriodeStage> makeInputStage (double fs, double rk, double ck)
{
    return std::make_unique<HDFullyBypassedCathodeTriodeStage> (Plexi1987TriodeModels::set.hdModel, fs, 225.0, 68e3,
                                                                100e3, rk, 1e6, ck, 1e-7);
}

/** Gain triode (bypassed 820 ohm cathode, 100 k plate, 10 M plate load) direct-coupled into a cathode
    follower (100 k cathode resistor, 50 k AC load), 229 V supply. */
CoupledStagesComponents driverComponents()
{
    CoupledStagesComponents c;
    c.gainTriode = {229.0, 100e3, 100e3, 820.0, 10e6, 1e12, 0.0, 0.0, 0.0, 6.8e-7};
    c.follower = {229.0, 100e3, 0.0, 100e3, 1e12, 50e3, 0.0, 0.0, 0.0, 1e-5};
    return c;
}

/** The gain triode's 0.68 uF cathode bypass capacitor. */
constexpr double driverCathodeCapacitance = 6.8e-7;

/** Both halves of the output pair: 450 V plate, 445 V screen, 5.6 k grid stopper, 1 k screen resistor,
    2.2 k plate load, 1 ohm cathode, no further AC loads. */
PushPullPentodeCoupledStagesComponents powerComponents()
{
    PentodeStageComponents half;
    half.plateSupplyVoltage = 450.0;
    half.screenSupplyVoltage = 445.0;
    half.gridResistance = 5600.0;
    half.screenResistance = 1000.0;
    half.plateResistance = 2200.0;
    half.cathodeResistance = 1.0;
    half.loadResistance = 1e50;
    half.cathodeLoadResistance = 1e50;
    half.millerCapacitance = 0.0;
    return {half, half};
}

constexpr int normalChannel = 0;
constexpr int brightChannel = 1;

} // namespace

Plexi1987::Plexi1987 (float rate)
    : AudioProcessorLite<double> (rate, numRows)
{
    const double fs = rate;
    normalInput = makeInputStage (fs, 820.0, 3.2e-4);
    brightInput = makeInputStage (fs, 2700.0, 6.8e-7);

    driver = std::make_unique<CathodeFollowerBypassedCathodeInputStage> (Plexi1987TriodeModels::set.compositeModel,
                                                                         driverComponents(), fs,
                                                                         driverCathodeCapacitance);

    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (powerComponents(), EL34, fs);
    loadPowerStageCurves();

    brightVolume = std::make_unique<VolumeFilterBright> (
        std::make_unique<Plexi1987Interstage12Bright> (rate, brightInput->getOutputImpedance()));
    normalVolume = std::make_unique<VolumeFilterNormal> (
        std::make_unique<Plexi1987Interstage12Normal> (rate, normalInput->getOutputImpedance()));

    using Association = PowerAmpCascade::RootsAssociationPolicy;
    using Sorting = PowerAmpCascade::RootsSortingPolicy;
    using MemoryReset = PowerAmpCascade::FilterMemoryResetPolicy;
    using Crossfade = PowerAmpCascade::CrossfadePolicy;
    powerAmp = std::make_unique<PowerAmpCascade> (std::make_unique<Plexi1987LinearizedPowerAmp> (rate, 50e3),
                                                  Association::FF, Sorting::Ascending, MemoryReset::TransferMemory,
                                                  Crossfade::Linear, 1000.0);
    toneStack = std::make_unique<ToneStackCascade> (
        std::make_unique<Plexi1987Tonestack> (rate, driver->getOutputImpedance()), ToneStackCascade::RootsAssociationPolicy::FF,
        ToneStackCascade::RootsSortingPolicy::Ascending, ToneStackCascade::FilterMemoryResetPolicy::TransferMemory,
        ToneStackCascade::CrossfadePolicy::Smooth, 1000.0);
    // Knobs glide in small steps: each step's new sections fade in over about the time between two steps.
    powerAmp->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);
    toneStack->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);

    nameParameter (statusRow, "Status", 1.0f);
    nameParameter (channelRow, "Channel", 0.0f);
    nameParameter (gainRow, "Gain", 0.5f);
    nameParameter (bassRow, "Bass", 0.5f);
    nameParameter (midsRow, "Mids", 0.5f);
    nameParameter (trebleRow, "Treble", 0.5f);
    nameParameter (presenceRow, "Presence", 0.5f);
    nameParameter (volumeRow, "Volume", 0.5f);
    nameParameter (biasMainRow, "Bias Main", 0.5f);
    nameParameter (biasPushRow, "Bias Push", 0.5f);
    nameParameter (biasPullRow, "Bias Pull", 0.5f);
    nameParameter (pentodesTypeRow, "Pentodes Type", 0.0f);
    for (int k = 0; k < numRows; ++k)
        onParameterValueChange (k, parameters[k].value);
    applyDeferredParameters();

    warmUp();
}

Plexi1987::~Plexi1987()
{
    brightInput.reset();
    normalInput.reset();
    driver.reset();
    brightVolume.reset();
    normalVolume.reset();
    toneStack.reset();
    powerAmp.reset();
    powerStage.reset();
}

void Plexi1987::loadPowerStageCurves()
{
    const PentodeCurveSet sets[] = CORVANELIB_PENTODE_CURVE_SETS (Plexi1987Curves);
    for (const auto& set : sets)
    {
        set.loadInto (*powerStage);
        powerStage->setIdleStateFromSettings (set.type);
    }
}

bool Plexi1987::hasPowerStageCurves() const { return powerStage->hasCurves (powerStage->getType()); }

template <int ch>
double Plexi1987::processSample (double x)
{
    auto& input = ch == normalChannel ? *normalInput : *brightInput;
    const double y1 = input.process (x);
    const int iterations = input.getLastIterationCount();
    newtonStatistics.add (iterations, HDFullyBypassedCathodeTriodeStage::newtonSteps);

    const double y2 = ch == normalChannel ? normalVolume->process (y1) : brightVolume->process (y1);
    const double y3 = driver->process (y2);
    const double y4 = toneStack->process (y3);
    const double y5 = powerAmp->process (y4);
    return powerStage->process (y5);
}

template <int ch>
void Plexi1987::processStretch (double* x, int count)
{
    if (ch == normalChannel)
    {
        normalInput->process (x, x, count, &newtonStatistics);
        normalVolume->process (x, x, count);
    }
    else
    {
        brightInput->process (x, x, count, &newtonStatistics);
        brightVolume->process (x, x, count);
    }
    driver->process (x, x, count);
    toneStack->process (x, x, count);
    powerAmp->process (x, x, count);
    powerStage->process (x, x, scratch, count);
    // Nothing non-finite leaves the model, whatever came in.
    for (int i = 0; i < count; ++i)
        x[i] = std::isfinite (x[i]) ? x[i] * outputGain : 0.0;
}

void Plexi1987::applyDeferredParameters()
{
    toneStack->applyDeferredParameters();
    powerAmp->applyDeferredParameters();
}

void Plexi1987::onProcessMono (double* in, double* out, int count)
{
    applyDeferredParameters(); // also for an empty block: an owner may take the recomputation early
    if (count <= 0)
        return;
    ScopedFlushToZero flushToZero;
    for (int start = 0; start < count; start += chunkSize)
    {
        const int n = std::min (chunkSize, count - start);
        double* x = out + start;
        if (in != out)
            std::copy (in + start, in + start + n, x);
        if (channel == normalChannel)
            processStretch<normalChannel> (x, n);
        else
            processStretch<brightChannel> (x, n);
    }
}

void Plexi1987::warmUp()
{
    ScopedFlushToZero flushToZero;
    const float rate = sampleRate;
    sampleRate = 0.25f * rate;
    onSampleRateChange (sampleRate);

    warmUpPasses = 0;
    while (warmUpPasses < maxWarmUpPasses)
    {
        ++warmUpPasses;
        const double y1 = processSample<normalChannel> (0.0);
        const double y2 = processSample<brightChannel> (0.0);
        // Also ends on a non-number, whose comparisons are false.
        if (! (std::abs (y1) > 1e-9 && std::abs (y2) > 1e-9))
            break;
    }
    resetNewtonStatistics();

    for (auto* stage : {normalInput.get(), brightInput.get()})
    {
        stage->setCurrentStateAsDefault();
        stage->resetMemory();
    }
    // The driver's own idle solve leaves out the networks around it; where the whole circuit settled is
    // where a reset returns it, so a reset does not thump.
    driver->keepCurrentStateAsSettled();

    sampleRate = rate;
    onSampleRateChange (rate);
    // The volume networks run in direct form, whose state means something else at another rate: carried
    // over, it would ring at -120 dB for a few milliseconds. Their settled state with the settled (zero)
    // input is zero at any rate.
    brightVolume->resetMemory();
    normalVolume->resetMemory();
}

void Plexi1987::onSampleRateChange (float rate)
{
    if (! (rate > 0.0f) || ! std::isfinite (rate))
        return;
    brightInput->setSampleRate (rate);
    normalInput->setSampleRate (rate);
    driver->setSampleRate (rate);
    powerStage->setSampleRate (rate);
    brightVolume->setSampleRate (rate);
    normalVolume->setSampleRate (rate);
    toneStack->setSampleRate (rate);
    powerAmp->setSampleRate (rate);
}

void Plexi1987::onParameterValueChange (int index, float v)
{
    if (ModelParameterMapping::applySharedRow (*this, { statusRow, channelRow, biasMainRow }, index, v, channel, *powerStage))
        return;
    switch (index)
    {
        case gainRow:
        {
            const float target = ModelParameterMapping::glideTarget (v);
            normalVolume->setTargetValue (0, target);
            brightVolume->setTargetValue (0, target);
            break;
        }
        case bassRow:
            toneStack->setParameterDeferred (0, v);
            break;
        case midsRow:
            toneStack->setParameterDeferred (1, v);
            break;
        case trebleRow:
            toneStack->setParameterDeferred (2, v);
            break;
        case presenceRow:
            powerAmp->setParameterDeferred (0, v);
            break;
        case volumeRow:
            toneStack->setParameterDeferred (3, v);
            break;
        default:
            break;
    }
}

void Plexi1987::onMemoryReset()
{
    brightInput->resetMemory();
    normalInput->resetMemory();
    driver->resetMemory();
    powerStage->resetMemory();
    // The bias may have moved since the idle point was last recorded (the block sets it after building):
    // the output blocker restarts from the idle point of the present bias, so a reset is silent.
    powerStage->setIdleStatesFromSettings();
    // From rest the volume starts where it is set: nothing was heard that it could glide from.
    brightVolume->finishGlide();
    normalVolume->finishGlide();
    brightVolume->resetMemory();
    normalVolume->resetMemory();
    toneStack->resetMemory();
    powerAmp->resetMemory();
}

} // namespace CorvaneLib
