#include <jcm800/Jcm800.h>

#include <framework/ModelParameterMapping.h>
#include <framework/PentodeCurveSet.h>
#include <framework/ScopedFlushToZero.h>
#include <jcm800/Jcm800TriodeModels.h>
#include <pentode_curves/Jcm800Curves.h>

#include <algorithm>
#include <cmath>

namespace CorvaneLib
{

namespace
{
TriodeModelSet& triodes() { return Jcm800TriodeModels::set; }

// Second triode: 100 kΩ plate, unbypassed 10 kΩ cathode, 940 kΩ AC load (470 kΩ + 470 kΩ divider).
UnbypassedCathodeTriodeStageComponents secondStageComponents()
{
    return {334.0, 235000.0, 100000.0, 10000.0, 940000.0, 1e12, 0.0, 2.2e-8, 0.0};
}

// Third triode (820 Ω unbypassed cathode) direct-coupled into the cathode follower (100 kΩ cathode
// resistor, 50 kΩ AC load of the tone stack).
CoupledStagesComponents thirdStageComponents()
{
    CoupledStagesComponents c;
    c.gainTriode = {348.0, 235000.0, 100000.0, 820.0, 1e7, 1e12, 0.0, 0.0, 0.0, 0.0};
    c.follower = {348.0, 100000.0, 0.0, 100000.0, 1e12, 50000.0, 0.0, 0.0, 0.0, 1e-5};
    return c;
}

// The output pair: 467 V plate and 464 V screen supplies, 5.6 kΩ grid stoppers, 1 kΩ screen resistors.
PushPullPentodeCoupledStagesComponents powerStageComponents()
{
    const PentodeStageComponents side{467.0, 464.0, 5600.0, 1000.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0};
    return {side, side};
}

} // namespace

Jcm800::Jcm800 (float rate)
    : AudioProcessorLite<double> (rate, numRows)
{
    const double fs = rate;
    firstStage = std::make_unique<HDFullyBypassedCathodeTriodeStage> (triodes().hdModel, fs, 334.0, 68000.0, 100000.0,
                                                                       2700.0, 1470000.0, 6.8e-7, 2.2e-8);
    secondStage = std::make_unique<UnbypassedCathodeTriodeStage> (triodes().compositeModel, secondStageComponents(),
                                                                  UnbypassedCathodeTriodeStage::Plate, fs);
    thirdStage = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (triodes().compositeModel,
                                                                               thirdStageComponents(), fs);
    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (powerStageComponents(), EL34, fs);
    loadPentodeCurves();

    highGainNetwork = std::make_unique<GainNetwork> (
        std::make_unique<Jcm800Interstage12> (firstStage->getOutputImpedance(), rate));
    lowGainNetwork = std::make_unique<GainNetwork> (std::make_unique<Jcm800Interstage12> (lowInputSourceImpedance, rate));
    interstage = std::make_unique<Jcm800Interstage23> (secondStage->getOutputImpedance(), rate);
    powerAmp = std::make_unique<PowerAmpCascade> (std::make_unique<Jcm800LinearizedPowerAmp> (rate));
    tonestack = std::make_unique<TonestackCascade> (
        std::make_unique<Jcm800Tonestack> (thirdStage->getOutputImpedance(), rate));
    // Knobs glide in small steps: each step's new sections fade in over about the time between two steps.
    powerAmp->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);
    tonestack->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);

    mode = 1;
    nameParameter (statusRow, "Status", 1.0f);
    nameParameter (modeRow, "Mode", 1.0f);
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

Jcm800::~Jcm800() = default;

void Jcm800::loadPentodeCurves()
{
    const PentodeCurveSet sets[] = CORVANELIB_PENTODE_CURVE_SETS (Jcm800Curves);
    for (const auto& set : sets)
        set.loadInto (*powerStage);
}

void Jcm800::warmUp()
{
    ScopedFlushToZero flushToZero;

    // Every output pair starts at its idle plate difference, and keeps it as the state a memory reset
    // returns to, so neither the first sample nor a reset thumps.
    for (PentodeType type : {EL34, SixL6GC, KT88})
        powerStage->setIdleStateFromSettings (type);

    const float fs = sampleRate;
    sampleRate = 0.25f * fs;
    onSampleRateChange (sampleRate);

    // Both inputs settle together, each through the shared stages, until either output stays silent.
    // One quiet iteration is not enough: the settling transient crosses zero on its way, and at high
    // rates a crossing can land within the threshold long before the circuit has settled.
    warmUpIterations = 0;
    int quietIterations = 0;
    while (warmUpIterations < maxWarmUpIterations)
    {
        ++warmUpIterations;
        const double high = processHighInput (0.0);
        const double low = processLowInput (0.0);
        if (! (std::isfinite (high) && std::isfinite (low)))
            break;
        if (std::abs (high) > warmUpThreshold && std::abs (low) > warmUpThreshold)
            quietIterations = 0;
        else if (++quietIterations >= warmUpQuietIterations)
            break;
    }

    firstStage->setCurrentStateAsDefault();
    firstStage->resetMemory();
    powerStage->setCurrentStateAsDefault();

    sampleRate = fs;
    onSampleRateChange (fs);
}

void Jcm800::onSampleRateChange (float rate)
{
    const double fs = rate;
    firstStage->setSampleRate (fs);
    secondStage->setSampleRate (fs);
    thirdStage->setSampleRate (fs);
    powerStage->setSampleRate (fs);
    highGainNetwork->setSampleRate (rate);
    lowGainNetwork->setSampleRate (rate);
    interstage->setSampleRate (rate);
    tonestack->setSampleRate (rate);
    powerAmp->setSampleRate (rate);
}

void Jcm800::onParameterValueChange (int index, float value)
{
    if (ModelParameterMapping::applySharedRow (*this, { statusRow, modeRow, biasMainRow }, index, value, mode, *powerStage))
        return;
    switch (index)
    {
        case gainRow:
        {
            const float target = ModelParameterMapping::glideTarget (value);
            highGainNetwork->setTargetValue (0, target);
            lowGainNetwork->setTargetValue (0, target);
            break;
        }
        case bassRow:
            tonestack->setParameterDeferred (0, value);
            break;
        case midsRow:
            tonestack->setParameterDeferred (1, value);
            break;
        case trebleRow:
            tonestack->setParameterDeferred (2, value);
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

void Jcm800::onMemoryReset()
{
    firstStage->resetMemory();
    secondStage->resetMemory();
    thirdStage->resetMemory();
    powerStage->resetMemory();
    // The bias may have moved since the idle point was last recorded (the block sets it after building):
    // the output blocker restarts from the idle point of the present bias, so a reset is silent.
    powerStage->setIdleStatesFromSettings();
    // From rest the gain starts where it is set: nothing was heard that it could glide from.
    highGainNetwork->finishGlide();
    lowGainNetwork->finishGlide();
    highGainNetwork->resetMemory();
    lowGainNetwork->resetMemory();
    interstage->resetMemory();
    tonestack->resetMemory();
    powerAmp->resetMemory();
}

void Jcm800::processStretch (double* x, int count)
{
    if (mode == 1)
    {
        firstStage->process (x, x, count, &newtonStatistics);
        highGainNetwork->process (x, x, count);
    }
    else
    {
        lowGainNetwork->process (x, x, count);
    }
    secondStage->process (x, x, count);
    interstage->process (x, x, count);
    thirdStage->process (x, x, count);
    tonestack->process (x, x, count);
    powerAmp->process (x, x, count);
    powerStage->process (x, x, scratch, count);
}

void Jcm800::applyDeferredParameters()
{
    tonestack->applyDeferredParameters();
    powerAmp->applyDeferredParameters();
}

void Jcm800::onProcessMono (double* in, double* out, int count)
{
    ScopedFlushToZero flushToZero;
    applyDeferredParameters();
    for (int start = 0; start < count; start += chunkSize)
    {
        const int n = std::min (chunkSize, count - start);
        double* x = out + start;
        // A non-number at the input would stay in every filter's memory for good.
        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (in[start + i]) ? in[start + i] : 0.0;
        processStretch (x, n);
        for (int i = 0; i < n; ++i)
            x[i] *= outputGain;
    }
}

} // namespace CorvaneLib
