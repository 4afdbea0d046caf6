#include <ampegsvt/AmpegSVT.h>

#include <ampegsvt/AmpegSVTTriodeModels.h>
#include <framework/KnobTaper.h>
#include <framework/ModelParameterMapping.h>
#include <framework/PentodeCurveSet.h>
#include <framework/ScopedFlushToZero.h>

#include <cmath>
#include <limits>

#include <pentode_curves/AmpegSVTCurves.h>

namespace CorvaneLib
{

namespace
{
CoupledStagesComponents inputStageComponents()
{
    CoupledStagesComponents c;
    //               supply, grid R,  plate R,  cathode R, plate load, cathode load, Cgp extra, -, -, -
    c.gainTriode = {367.0, 50000.0, 220000.0, 3300.0, 10e6, 1e12, 0.0, 0.0, 0.0, 0.0};
    c.follower = {367.0, 220000.0, 0.0, 47000.0, 1e12, 100000.0, 0.0, 0.0, 0.0, 0.0};
    return c;
}

UnbypassedCathodeTriodeStageComponents gainStageComponents()
{
    return {367.0, 300000.0, 47000.0, 1500.0, 500000.0, 1e12, 0.0, 1e-6, 0.0};
}

CathodyneStageComponents phaseInverterComponents()
{
    // supply, grid R, grid to tap, plate R, cathode to tap, tap to ground, loads at cathode, tap, plate
    return {267.0, 100000.0, 1e6, 100.0, 1000.0, 47000.0, 100000.0, 10e6, 10e6, 0.0, 1e-6, 0.0, 0.0};
}

PushPullPentodeCoupledStagesComponents powerStageComponents()
{
    // plate supply, screen supply, grid R, screen R, plate R, cathode R, loads (none), Cgp extra
    const PentodeStageComponents side{463.0, 460.0, 47000.0, 22.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0};
    return {side, side};
}

/** Eighteen curves: EL34, 6L6GC and KT88, each push and pull grid current, screen current and plate voltage
    (read in place from the generated tables). */
void loadTubeCurves (ParametricPushPullPentodeCoupledStages& stage)
{
    const PentodeCurveSet sets[] = CORVANELIB_PENTODE_CURVE_SETS (AmpegSVTCurves);
    for (const auto& set : sets)
        set.loadInto (stage);
}

/** Time constant with which the samples follow a move of the volume knob. */
constexpr double volumeGlideSeconds = 0.005;

// Single-precision gains of the three bells: +3 dB, +6.8 dB and one float step below −9 dB.
constexpr float ultraLowBellGain = 1.4125375747680664f;
constexpr float midBoostGain = 2.1877615451812744f;
constexpr float upperMidCutGain = 0.3548133671283722f;
} // namespace

VicanekFilter<double> AmpegSVT::peakingFilter (float rate, float frequency, float q, float gain)
{
    VicanekFilter<double> f;
    f.sampleRate = rate;
    f.frequency = frequency;
    f.q = q;
    f.gain = gain;
    f.type = VicanekFilter<double>::peaking;
    f.updateCoefficients();
    return f;
}

AmpegSVT::AmpegSVT (float rate)
    : AudioProcessorLite<double> (rate, numRows)
{
    const double fs = static_cast<double> (rate);

    // Mode equaliser and bass bell start flat / at +3 dB; the final settings follow below.
    for (auto& f : modeEqFilters)
        f = peakingFilter (rate, 1000.0f, 0.70710677f, 1.0f);
    ultraLowBellFilter = peakingFilter (rate, 50.0f, 0.7f, ultraLowBellGain);

    TriodeModel& triode = AmpegSVTTriodeModels::set.compositeModel;
    inputStage = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (triode, inputStageComponents(), fs);
    gainStage = std::make_unique<UnbypassedCathodeTriodeStage> (triode, gainStageComponents(),
                                                                UnbypassedCathodeTriodeStage::Plate, fs);
    phaseInverterStage = std::make_unique<CathodyneStage> (triode, phaseInverterComponents(),
                                                           CathodyneStage::Cathode, fs);
    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (powerStageComponents(), SixL6GC, fs);
    loadTubeCurves (*powerStage);

    // Circuit filters: each computes its coefficients once before it is wrapped.
    inputFilter = std::make_unique<AmpegSVTInputFilter> (rate, AmpegSVTInputFilter::defaultSourceImpedance);
    auto interstageOwner = std::make_unique<AmpegSVTInterstage23Channel1> (rate, inputStage->getOutputImpedance());
    interstageCircuit = interstageOwner.get();
    auto midControlOwner = std::make_unique<AmpegSVTMidControlChannel1> (rate);
    midControlCircuit = midControlOwner.get();
    auto tonestackOwner = std::make_unique<AmpegSVTTonestackChannel1> (rate, gainStage->getOutputImpedance());
    tonestackCircuit = tonestackOwner.get();
    interstageFilter = std::make_unique<InterstageWrapper> (
        std::move (interstageOwner),
        InterstageWrapper::RootsAssociationPolicy::FF, InterstageWrapper::RootsSortingPolicy::Ascending,
        InterstageWrapper::FilterMemoryResetPolicy::TransferMemory, InterstageWrapper::CrossfadePolicy::Smooth, 1000.0);
    midControlFilter = std::make_unique<MidControlWrapper> (
        std::move (midControlOwner), MidControlWrapper::RootsAssociationPolicy::FF,
        MidControlWrapper::RootsSortingPolicy::Ascending, MidControlWrapper::FilterMemoryResetPolicy::TransferMemory,
        MidControlWrapper::CrossfadePolicy::Smooth, 1000.0);
    powerAmpFilter = std::make_unique<AmpegSVTLinearizedPowerAmp> (AmpegSVTLinearizedPowerAmp::Output::First, rate);
    tonestackFilter = std::make_unique<TonestackWrapper> (
        std::move (tonestackOwner),
        TonestackWrapper::RootsAssociationPolicy::FF, TonestackWrapper::RootsSortingPolicy::Ascending,
        TonestackWrapper::FilterMemoryResetPolicy::TransferMemory, TonestackWrapper::CrossfadePolicy::Smooth, 1000.0);
    // Knobs glide in small steps: each step's new sections fade in over about the time between two steps.
    // The gain pot's network, near the bottom of the pot's travel, moves a pole far at each step of a glide:
    // the memory handed over to the new sections rings for longer than a step's usual fade and would be
    // heard as a burst of treble at every step. Its steps fade in over longer, so the ringing dies out
    // under the fade (the glide then takes fewer, larger steps, as the fades set the pace).
    interstageFilter->setStepCrossfade (4.0 * ModelParameterMapping::knobStepCrossfadeMillis);
    midControlFilter->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);
    tonestackFilter->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);

    modeEqFilters[0] = peakingFilter (rate, 400.0f, 4.2f, midBoostGain);
    modeEqFilters[1] = peakingFilter (rate, 1775.0f, 0.8f, upperMidCutGain);
    channel = 0;

    static const char* const names[numRows] = {
        "Status",     "Channel",   "Ch1 Mode",   "Ch1 Gain",  "Ch1 Ultra Low", "Ch1 Ultra High",
        "Ch1 Bass",   "Ch1 Mids",  "Ch1 MidRange", "Ch1 Treble", "Ch1 Volume", "Saturation",
        "Balance",    "Bias Main", "Bias Push",  "Bias Pull", "Pentodes Type"};
    static const float defaults[numRows] = {1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f,
                                            0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int k = 0; k < numRows; ++k)
        nameParameter (k, names[k], defaults[k]);
    for (int k = 0; k < numRows; ++k)
        onParameterValueChange (k, parameters[k].value);
    recomputeMovedNetworks();
    playedVolume = volume;
    volumeGlide = 1.0 - std::exp (-1.0 / (volumeGlideSeconds * static_cast<double> (rate)));

    // Idle states of the loaded pairs at the default bias (−45 V, KT88 with its −12 V offset).
    for (PentodeType type : {EL34, SixL6GC, KT88})
        powerStage->setIdleStateFromSettings (type);
}

AmpegSVT::~AmpegSVT() = default;

void AmpegSVT::setSaturation (float value)
{
    float c = value * 20.0f;
    if (std::isnan (c))
        return;
    if (! (c > 0.0f))
        c = 0.0f; // a negative ceiling would swap the knees
    const double ceiling = static_cast<double> (c);
    const double inverse = ceiling > 0.0 ? 1.0 / ceiling : std::numeric_limits<double>::infinity();
    clipCeiling = {ceiling, -ceiling};
    clipCeilingInverse = {inverse, -inverse};
    clipKnee = {ceiling * clipKneeFraction.first, -ceiling * clipKneeFraction.second};
}

void AmpegSVT::onParameterValueChange (int index, float value)
{
    switch (index)
    {
        case status:
            setStatus (statusFromValue (value));
            break;
        case channelRow:
        {
            // NaN counts as channel 0; any position other than 0 takes the pass-through road.
            const int position = ModelParameterMapping::twoWaySwitch (value);
            channel = std::isnan (value) ? 0 : (position < 0 ? 1 : position);
            break;
        }
        case mode:
        {
            inputFilter->setParameter (0, value, true);
            const bool on = KnobTaper::isSwitchOn (value);
            modeLevelTrim = on ? 1.0 : 0.45;
            preGain = on ? 3.5 : 2.5;
            postGain = 1.0 / preGain;
            break;
        }
        case gain:
            interstageFilter->setParameterDeferred (0, value);
            break;
        case ultraLow:
        {
            interstageFilter->setParameterDeferred (1, value);
            const int position = ModelParameterMapping::switchPosition (value, 3);
            ultraLowTrim = position == 1 ? 0.65 : 1.0;
            ultraLowBellFilter.gain = position == 2 ? ultraLowBellGain : 1.0f;
            ultraLowBellFilter.updateCoefficients();
            break;
        }
        case ultraHigh:
            interstageFilter->setParameterDeferred (2, value);
            ultraHighTrim = KnobTaper::isSwitchOn (value) ? 1.0 : 1.75;
            break;
        case bass:
            tonestackFilter->setParameterDeferred (0, value);
            break;
        case mids:
            midControlFilter->setParameterDeferred (0, value);
            break;
        case midRange:
            midControlFilter->setParameterDeferred (1, value);
            break;
        case treble:
            tonestackFilter->setParameterDeferred (1, value);
            break;
        case volumeRow:
            volume = static_cast<double> (value);
            break;
        case saturation:
            setSaturation (value);
            break;
        case balance:
            // Below about 0.2714 the network's poles leave the left half-plane: keep it stable.
            powerAmpFilter->setParameter (
                0, value < AmpegSVTLinearizedPowerAmp::minimumStablePosition ? AmpegSVTLinearizedPowerAmp::minimumStablePosition : value,
                true);
            break;
        case biasMain:
        case biasPush:
        case biasPull:
        case pentodesType:
            ModelParameterMapping::applyPowerStageRow (*powerStage, index - biasMain, value);
            break;
        default:
            break;
    }
}

void AmpegSVT::onSampleRateChange (float rate)
{
    const double fs = static_cast<double> (rate);
    volumeGlide = 1.0 - std::exp (-1.0 / (volumeGlideSeconds * fs));
    inputFilter->setSampleRate (rate);
    interstageFilter->setSampleRate (rate);
    midControlFilter->setSampleRate (rate);
    tonestackFilter->setSampleRate (rate);
    inputStage->setSampleRate (fs);
    gainStage->setSampleRate (fs);
    phaseInverterStage->setSampleRate (fs);
    powerAmpFilter->setSampleRate (rate);
    powerStage->setSampleRate (fs);
    ultraLowBellFilter.sampleRate = rate;
    ultraLowBellFilter.updateCoefficients();
    for (auto& f : modeEqFilters)
    {
        f.sampleRate = rate;
        f.updateCoefficients();
    }
}

void AmpegSVT::onMemoryReset()
{
    playedVolume = volume;
    inputFilter->resetMemory();
    interstageFilter->resetMemory(); // a crossfade under way ends
    midControlFilter->resetMemory();
    tonestackFilter->resetMemory();
    inputStage->resetMemory();
    gainStage->resetMemory();
    phaseInverterStage->resetMemory();
    powerAmpFilter->resetMemory();
    powerStage->resetMemory();
    ultraLowBellFilter.resetMemory();
    for (auto& f : modeEqFilters)
        f.resetMemory();
}

double AmpegSVT::softClip (double v) const
{
    if (v < clipKnee.second)
        return clipOffset
               + clipSlope * (v - clipCeiling.second * clipCurveNegative.first)
                     / (v * clipCeilingInverse.second + clipCurveNegative.second);
    if (v > clipKnee.first)
        return clipOffset
               + clipSlope * (v - clipCeiling.first * clipCurvePositive.first)
                     / (v * clipCeilingInverse.first + clipCurvePositive.second);
    return clipOffset + clipSlope * v;
}

void AmpegSVT::applyPendingChanges()
{
    ParameterChangeQueue::Change change;
    while (pendingChanges.pop (change))
        setParameterValue (change.index, change.value);
}

void AmpegSVT::recomputeMovedNetworks()
{
    // Each network whose knobs moved recomputes once, however many of them moved.
    for (const bool recomputed : { interstageFilter->applyDeferredParameters(), midControlFilter->applyDeferredParameters(),
                                   tonestackFilter->applyDeferredParameters() })
        networkRecomputations += recomputed ? 1 : 0;
}

void AmpegSVT::onProcessMono (double* in, double* out, int n)
{
    ScopedFlushToZero flushToZero;
    applyPendingChanges();
    recomputeMovedNetworks();
    if (n <= 0)
        return;

    if (channel != 0)
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * outputGain;
        return;
    }

    // Stage by stage over the block: every stage is a causal system with its own state, so this gives the
    // same samples as running each sample through the whole chain, and lets the recursions overlap.
    for (int i = 0; i < n; ++i)
        out[i] = inputStage->process (inputFilter->process (in[i]));
    interstageFilter->process (out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = gainStage->process (out[i] * preGain) * postGain;
    tonestackFilter->process (out, out, n);
    midControlFilter->process (out, out, n);
    // The volume scales a signal that carries the stages' operating point: a step of it would step the
    // output, so the samples follow the knob smoothly.
    double played = playedVolume;
    const double target = volume, glide = volumeGlide;
    for (int i = 0; i < n; ++i)
    {
        const double x = phaseInverterStage->process (out[i] * 1.5);
        const double s = softClip (x * clipInputGain);
        played += glide * (target - played);
        out[i] = powerAmpFilter->process (s * played);
    }
    playedVolume = std::abs (target - played) < 1.0e-9 ? target : played;
    for (int i = 0; i < n; ++i)
        out[i] = powerStage->process (out[i] * 0.025 * 0.25) * 4.0;

    // The 50 Hz bell, the trims, the mode equaliser's two bells (while "Ch1 Mode" is off) and the output
    // gain in one pass, the bells on local copies: the block's samples cannot alias them, so their states
    // stay in registers, and the three recursions overlap from one sample to the next.
    const double ultraHigh = ultraHighTrim, ultraLow = ultraLowTrim, modeLevel = modeLevelTrim, gain = outputGain;
    VicanekFilter<double> bell = ultraLowBellFilter;
    if (! KnobTaper::isSwitchOn (parameters[mode].value))
    {
        VicanekFilter<double> first = modeEqFilters[0], second = modeEqFilters[1];
        for (int i = 0; i < n; ++i)
            out[i] = second.process (first.process (bell.process (out[i]) * ultraHigh * ultraLow * modeLevel)) * gain;
        modeEqFilters[0] = first;
        modeEqFilters[1] = second;
    }
    else
    {
        for (int i = 0; i < n; ++i)
            out[i] = bell.process (out[i]) * ultraHigh * ultraLow * modeLevel * gain;
    }
    ultraLowBellFilter = bell;
}

} // namespace CorvaneLib
