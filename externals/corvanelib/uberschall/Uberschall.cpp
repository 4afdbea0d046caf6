/*
 * Runs a guitar signal in short chunks through one of two chains of triode stages and linear
 * networks. Both chains share the input network, the first triode, the phase inverter and the
 * push-pull output stage. The constructor builds the triodes before the networks, because most
 * networks take their source impedance from the triode that drives them. Knob changes store values
 * and leave the filter recomputation to the start of the next block. Sample rate changes and
 * resets go to both chains, so the unselected one never keeps an old rate.
 */
#include <uberschall/Uberschall.h>

#include <framework/ModelParameterMapping.h>
#include <framework/PentodeCurveSet.h>
#include <framework/SampleBySampleChain.h>
#include <framework/ScopedFlushToZero.h>
#include <uberschall/UberschallTriodeModels.h>

#include <pentode_curves/UberschallCurves.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace CorvaneLib
{

namespace
{
// The triode stages of both channels and the cathodyne are all built on this one model object.
TriodeModel& triodes()
{
    return UberschallTriodeModels::set.compositeModel;
}

// Moves the filter into the wrapper, which then owns it, and gives all five wrapped networks the
// same root handling and crossfade. Callers spell out both template arguments because Wrapper
// appears only in the return type and cannot be deduced.
template <typename Filter, typename Wrapper>
std::unique_ptr<Wrapper> wrap (std::unique_ptr<Filter> filter)
{
    auto wrapper = std::make_unique<Wrapper> (std::move (filter), Wrapper::RootsAssociationPolicy::FF,
                                              Wrapper::RootsSortingPolicy::Ascending,
                                              Wrapper::FilterMemoryResetPolicy::TransferMemory,
                                              Wrapper::CrossfadePolicy::Smooth, 1000.0);
    // Knobs glide in small steps: each step's new sections fade in over about the time between two steps.
    wrapper->setStepCrossfade (ModelParameterMapping::knobStepCrossfadeMillis);
    return wrapper;
}

// The arguments are bare doubles in volts, ohms and farads, so two swapped values still compile;
// check the order at each call.
TriodeStageComponents triodeStage (double supply, double gridResistance, double plate, double cathode, double load,
                                   double miller, double eighth)
{
    TriodeStageComponents c;
    c.supplyVoltage = supply;
    c.gridResistance = gridResistance;
    c.plateResistance = plate;
    c.cathodeResistance = cathode;
    c.loadResistance = load;
    // Beside the 1.5 k to 3 k cathode resistors used here, 1e12 ohms is practically an open
    // circuit.
    c.cathodeLoadResistance = 1e12;
    c.millerCapacitance = miller;
    c.reserved1 = eighth;
    c.reserved2 = 0.0;
    return c;
}

// Unlike triodeStage(), this takes the cathode load as an argument: the follower is loaded at its
// cathode, while the gain triode leaves that side open with 1e12.
CoupledTriodeComponents coupledTriode (double supply, double gridResistance, double plate, double cathode, double load,
                                       double cathodeLoad)
{
    CoupledTriodeComponents c;
    c.supplyVoltage = supply;
    c.gridResistance = gridResistance;
    c.plateResistance = plate;
    c.cathodeResistance = cathode;
    c.loadResistance = load;
    c.cathodeLoadResistance = cathodeLoad;
    c.millerCapacitance = 0.0;
    c.reserved1 = 0.0;
    c.reserved2 = 0.0;
    c.cathodeBypassCapacitance = 0.0;
    return c;
}

// Both halves of the push-pull pair are filled from this, so their components are identical. The
// 1e50 loads leave plate and cathode practically unloaded.
PentodeStageComponents powerTube()
{
    PentodeStageComponents c;
    c.plateSupplyVoltage = 525;
    c.screenSupplyVoltage = 510;
    c.gridResistance = 4.7e3;
    c.screenResistance = 1.5e3;
    c.plateResistance = 2.2e3;
    c.cathodeResistance = 1;
    c.loadResistance = 1e50;
    c.cathodeLoadResistance = 1e50;
    c.millerCapacitance = 0;
    c.reserved2 = 0;
    return c;
}
} // namespace

// The order of the steps matters. V1 comes first because later stages read its output impedance,
// all triodes precede the networks that read theirs, and the networks precede the loop that pushes
// the row values into them.
Uberschall::Uberschall (float rate)
    : AudioProcessorLite<double> (rate, numRows)
{
    const double fs = static_cast<double> (rate);

    // V1: 180k plate, 1.8k cathode with 4.7 uF, 500k load, 22 pF grid-plate.
    v1 = std::make_unique<FullyBypassedCathodeTriodeStage> (
        triodes(), triodeStage (309, 73e3, 180e3, 1.8e3, 500e3, 22e-12, 22e-9), 4.7e-6, fs);
    // Lead V2: fed through 68k from V1; load 470k || 660k.
    leadV2 = std::make_unique<FullyBypassedCathodeTriodeStage> (
        triodes(), triodeStage (309, v1->getOutputImpedance() + 68e3, 100e3, 2.4e3, 274513.2743362832, 0, 22e-9),
        0.47e-6, fs);
    // Lead V3: 3k cathode, 1.5k bypassed by 2.2 uF plus 1.5k unbypassed.
    leadV3 = std::make_unique<HalfBypassedCathodeTriodeStage> (
        triodes(), triodeStage (309, leadV2->getOutputImpedance(), 100e3, 3e3, 470e3, 0, 22e-9), 2.2e-6, 1.5e3,
        1.5e3, fs);
    // Lead V4: gain triode (820 Ohm unbypassed) direct-coupled into a 100k cathode follower.
    CoupledStagesComponents v4;
    v4.gainTriode = coupledTriode (323, 470e3, 100e3, 820, 999999999, 1e12);
    // The follower has no plate resistor and drives 45 k from its cathode. Its 100 k grid
    // resistance equals the gain triode's plate resistor.
    v4.follower = coupledTriode (323, 100e3, 0, 100e3, 1e12, 45e3);
    leadV4 = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (triodes(), v4, fs);
    // Cathodyne: 22k plate, 470 Ohm + 22k cathode, grid leak to the junction, output at the cathode.
    CathodyneStageComponents pi;
    pi.supplyVoltage = 383;
    pi.gridResistance = 10e3;
    pi.gridLeakResistance = 1e6;
    pi.plateResistance = 22e3;
    pi.biasResistance = 470;
    pi.junctionLoadResistance = 22e3;
    // The signal is taken at the cathode, so this node gets a real load while the junction and
    // plate loads are practically open.
    pi.cathodeOutputLoad = 100e3;
    pi.junctionOutputLoad = 1e12;
    pi.plateOutputLoad = 1e12;
    pi.millerCapacitance = 0;
    pi.reserved1 = 0;
    phaseInverter = std::make_unique<CathodyneStage> (triodes(), pi, CathodyneStage::Cathode, fs);
    // Clean V2: 180k plate, 1.5k cathode with 10 uF, 112.5k load.
    cleanV2 = std::make_unique<FullyBypassedCathodeTriodeStage> (
        triodes(), triodeStage (383, v1->getOutputImpedance(), 180e3, 1.5e3, 112.5e3, 0, 0), 10e-6, fs);

    PushPullPentodeCoupledStagesComponents tubes{powerTube(), powerTube()};
    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (tubes, PentodeType::SixL6GC, fs);
    loadPowerStageCurves();

    // Both calls dereference the triode stages created above, and the parameter loop below
    // dereferences the filters they create.
    createInterstageFilters();
    createTonestacks();
    // The triode stages run through their runners, which the model's triode set (Zoelzer grid law) has.
    assert (v1->hasRunner() && leadV2->hasRunner() && leadV3->hasRunner() && cleanV2->hasRunner());

    channel = 0;

    nameParameter (statusRow, "Status", 1.0f);
    nameParameter (channelRow, "Channel", 0.0f);
    nameParameter (cleanGainRow, "Clean Gain", 0.5f);
    nameParameter (cleanBassRow, "Clean Bass", 0.5f);
    nameParameter (cleanMidsRow, "Clean Mids", 0.5f);
    nameParameter (cleanTrebleRow, "Clean Treble", 0.5f);
    nameParameter (cleanPresenceRow, "Clean Presence", 0.5f);
    nameParameter (cleanVolumeRow, "Clean Volume", 0.5f);
    nameParameter (leadGainRow, "Lead Gain", 0.5f);
    nameParameter (leadBassRow, "Lead Bass", 0.5f);
    nameParameter (leadMidsRow, "Lead Mids", 0.5f);
    nameParameter (leadTrebleRow, "Lead Treble", 0.5f);
    nameParameter (leadPresenceRow, "Lead Presence", 0.5f);
    nameParameter (leadVolumeRow, "Lead Volume", 0.5f);
    nameParameter (leadShapeRow, "Lead Shape", 0.0f);
    nameParameter (biasMainRow, "Bias Main", 0.5f);
    nameParameter (biasPushRow, "Bias Push", 0.5f);
    nameParameter (biasPullRow, "Bias Pull", 0.5f);
    nameParameter (pentodesTypeRow, "Pentodes Type", 0.5f);
    // Sends each row's current value down the same path as a later knob move. Knob rows only store
    // their value there, so the flush after the loop is what makes the networks match the rows
    // before the first block.
    for (int i = 0; i < numRows; ++i)
        onParameterValueChange (i, parameters[i].value);
    applyDeferredParameters();

    // Idle grids of the three tubes at the default bias (KT88 runs 12 V lower).
    powerStage->getStages (PentodeType::EL34).setIdleState (-45.0, -45.0);
    powerStage->getStages (PentodeType::SixL6GC).setIdleState (-45.0, -45.0);
    powerStage->getStages (PentodeType::KT88).setIdleState (-57.0, -57.0);
}

Uberschall::~Uberschall() = default;

// The macro expands to the initialiser list of curve sets, and each set copies itself into the
// output stage through loadInto(). powerStage must already exist.
void Uberschall::loadPowerStageCurves()
{
    const PentodeCurveSet sets[] = CORVANELIB_PENTODE_CURVE_SETS (UberschallCurves);
    for (const auto& set : sets)
        set.loadInto (*powerStage);
}

// Each network between two triodes is given the output impedance of the stage before it, read once
// here. If a triode's components change, the networks after it follow without further edits. Both
// channels' first networks start from V1.
void Uberschall::createInterstageFilters()
{
    const float rate = sampleRate;
    cleanInterstage12 = std::make_unique<UberschallInterstage12Clean> (rate, v1->getOutputImpedance());
    leadInterstage12 = wrap<UberschallInterstage12Lead, LeadInterstage12Wrapper> (
        std::make_unique<UberschallInterstage12Lead> (rate, v1->getOutputImpedance()));
    leadInterstage23 = std::make_unique<UberschallInterstage23Lead> (rate, leadV2->getOutputImpedance());
    leadInterstage34 = std::make_unique<UberschallInterstage34Lead> (rate, leadV3->getOutputImpedance());
    inputFilter = std::make_unique<UberschallInputFilter> (rate, 5000.0);
    cleanPowerAmp = wrap<UberschallLinearizedPowerAmpClean, CleanPowerAmpWrapper> (
        std::make_unique<UberschallLinearizedPowerAmpClean> (rate, 70000.0));
    // No row reaches parameter 1 of either power-amp network, as onParameterValueChange() writes
    // only their parameter 0, so the 0.5 set here stays for the object's lifetime.
    cleanPowerAmp->setParameter (1, 0.5f);
    leadPowerAmp = wrap<UberschallLinearizedPowerAmpLead, LeadPowerAmpWrapper> (
        std::make_unique<UberschallLinearizedPowerAmpLead> (rate, 70000.0));
    leadPowerAmp->setParameter (1, 0.5f);
}

// The lead stack is driven by the V4 cathode follower and the clean stack by the clean V2, so both
// stages must exist before this runs.
void Uberschall::createTonestacks()
{
    const float rate = sampleRate;
    leadTonestack = wrap<UberschallTonestackLead, LeadTonestackWrapper> (
        std::make_unique<UberschallTonestackLead> (rate, leadV4->getOutputImpedance()));
    cleanTonestack = wrap<UberschallTonestackClean, CleanTonestackWrapper> (
        std::make_unique<UberschallTonestackClean> (rate, cleanV2->getOutputImpedance()));
}

// Reaches all sixteen stages and networks, whichever channel is selected, so switching channels
// needs no rate update. A new stage has to be added both here and in onMemoryReset(). The filters
// take the rate as float, the tube stages as double.
void Uberschall::onSampleRateChange (float rate)
{
    const double fs = static_cast<double> (rate);
    cleanInterstage12->setSampleRate (rate);
    leadInterstage12->setSampleRate (rate);
    leadInterstage23->setSampleRate (rate);
    leadInterstage34->setSampleRate (rate);
    inputFilter->setSampleRate (rate);
    leadTonestack->setSampleRate (rate);
    cleanTonestack->setSampleRate (rate);
    cleanV2->setSampleRate (fs);
    v1->setSampleRate (fs);
    leadV2->setSampleRate (fs);
    leadV3->setSampleRate (fs);
    leadV4->setSampleRate (fs);
    phaseInverter->setSampleRate (fs);
    cleanPowerAmp->setSampleRate (rate);
    leadPowerAmp->setSampleRate (rate);
    powerStage->setSampleRate (fs);
}

// Translates the amplifier's row numbers into each network's own parameter numbers, which start
// again at 0. Clean mids, row 4, becomes parameter 0 of the clean tone stack, for example. Other
// indices fall through without effect.
void Uberschall::onParameterValueChange (int index, float v)
{
    // A true result means the row was fully handled by the shared helper. The status, channel,
    // bias and tube type rows have no case in the switch below.
    if (ModelParameterMapping::applySharedRow (*this, { statusRow, channelRow, biasMainRow }, index, v, channel, *powerStage))
        return;
    switch (index)
    {
        case cleanGainRow:
            // This network has no wrapper and so no deferred setter. Passing false stores the
            // value without recomputing, and the flag tells applyDeferredParameters() to catch up.
            cleanInterstage12->setParameter (1, v, false);
            cleanInterstagePending = true;
            break;
        case cleanBassRow:
            cleanInterstage12->setParameter (0, v, false);
            cleanInterstagePending = true;
            break;
        case cleanMidsRow:
            cleanTonestack->setParameterDeferred (0, v);
            break;
        case cleanTrebleRow:
            cleanTonestack->setParameterDeferred (1, v);
            break;
        // The clean presence knob acts in the clean tone stack, whereas the lead presence knob
        // acts in the power-amp networks.
        case cleanPresenceRow:
            cleanTonestack->setParameterDeferred (2, v);
            break;
        case cleanVolumeRow:
            cleanTonestack->setParameterDeferred (3, v);
            break;
        case leadGainRow:
            leadInterstage12->setParameterDeferred (0, v);
            break;
        case leadBassRow:
            leadTonestack->setParameterDeferred (0, v);
            break;
        case leadMidsRow:
            leadTonestack->setParameterDeferred (1, v);
            break;
        case leadTrebleRow:
            leadTonestack->setParameterDeferred (2, v);
            break;
        case leadPresenceRow:
            // One row sets both channels' power-amp networks, so their parameter 0 stays equal and
            // this knob is also heard on the clean channel.
            leadPowerAmp->setParameterDeferred (0, v);
            cleanPowerAmp->setParameterDeferred (0, v);
            break;
        case leadVolumeRow:
            leadTonestack->setParameterDeferred (3, v);
            break;
        case leadShapeRow:
            leadTonestack->setParameterDeferred (4, v);
            break;
        default:
            break;
    }
}

void Uberschall::applyDeferredParameters()
{
    // Writing parameter 0 back to its own value with true forces one recomputation, which reads
    // bass and gain together. If both knobs moved since the last block, that makes two stores but
    // a single pass over the polynomials.
    if (cleanInterstagePending)
    {
        cleanInterstagePending = false;
        cleanInterstage12->setParameter (0, cleanInterstage12->getParameter (0), true);
    }
    leadInterstage12->applyDeferredParameters();
    leadTonestack->applyDeferredParameters();
    cleanTonestack->applyDeferredParameters();
    leadPowerAmp->applyDeferredParameters();
    cleanPowerAmp->applyDeferredParameters();
}

// Clears the memories of both channels, so no tail from earlier audio comes back when the other
// channel is selected. onProcessMono() also calls it after a block with a non-finite result.
void Uberschall::onMemoryReset()
{
    cleanInterstage12->resetMemory();
    leadInterstage12->resetMemory();
    leadInterstage23->resetMemory();
    leadInterstage34->resetMemory();
    inputFilter->resetMemory();
    leadTonestack->resetMemory();
    cleanTonestack->resetMemory();
    cleanV2->resetMemory();
    v1->resetMemory();
    leadV2->resetMemory();
    leadV3->resetMemory();
    leadV4->resetMemory();
    phaseInverter->resetMemory();
    cleanPowerAmp->resetMemory();
    leadPowerAmp->resetMemory();
    powerStage->resetMemory();
}

// Works in place on x with two triodes ahead of the phase inverter. count must not exceed
// chunkSize, because the output stage is handed the scratch array along with it.
void Uberschall::processClean (double* x, int count)
{
    // Each triode stage runs in one loop with the small network before or after it.
    auto input = inputFilter->makeRunner();
    auto first = v1->makeRunner();
    runSampleBySample (x, count, input, first);
    auto interstage = cleanInterstage12->makeRunner();
    auto second = cleanV2->makeRunner();
    runSampleBySample (x, count, interstage, second);
    cleanTonestack->process (x, x, count);
    phaseInverter->process (x, x, count);
    cleanPowerAmp->process (x, x, count);
    powerStage->process (x, x, scratch, count);
}

// Four triode stages precede the phase inverter here, against two in the clean path. The first
// coupling network is wrapped and runs over the whole stretch by itself, which is why V1 and V2
// sit in separate loops.
void Uberschall::processLead (double* x, int count)
{
    auto input = inputFilter->makeRunner();
    auto first = v1->makeRunner();
    runSampleBySample (x, count, input, first);
    leadInterstage12->process (x, x, count);
    auto second = leadV2->makeRunner();
    auto interstage23 = leadInterstage23->makeRunner();
    // Runners are passed in signal order: the triode comes before its network here, while the
    // input and clean loops put the network first.
    runSampleBySample (x, count, second, interstage23);
    auto third = leadV3->makeRunner();
    auto interstage34 = leadInterstage34->makeRunner();
    auto fourth = leadV4->makeRunner();
    runSampleBySample (x, count, third, interstage34, fourth);
    leadTonestack->process (x, x, count);
    phaseInverter->process (x, x, count);
    leadPowerAmp->process (x, x, count);
    powerStage->process (x, x, scratch, count);
}

void Uberschall::onProcessMono (double* in, double* out, int n)
{
    // Read once, so all chunks of the block take the same path.
    const int active = channel;
    applyDeferredParameters(); // also for an empty block: an owner may take the recomputation early
    if (n <= 0)
        return;
    // Decaying filter memories would otherwise reach denormal numbers, which many processors
    // handle far more slowly. The setting lasts until the function returns.
    const ScopedFlushToZero flushDenormals;

    // A block of 150 samples runs as 64, 64 and 22. Stage memories carry over from chunk to chunk.
    for (int start = 0; start < n; start += chunkSize)
    {
        const int count = std::min (chunkSize, n - start);
        double* x = out + start;
        // The stages work in place on the output buffer, so the input is copied there first unless
        // the caller passed the same buffer for both.
        if (in != out)
            std::copy (in + start, in + start + count, x);
        if (active == 0)
            processClean (x, count);
        else
            processLead (x, count);
    }

    // A non-finite input or solver result never reaches the output: the sample becomes silence and the
    // circuit returns to its idle state before the next block.
    bool finite = true;
    for (int i = 0; i < n; ++i)
    {
        // The test follows the gain, so it checks the very value that is written: 1000 becomes
        // 0.75, and a NaN becomes 0.
        const double y = out[i] * outputGain;
        const bool ok = std::isfinite (y);
        finite = finite && ok;
        out[i] = ok ? y : 0.0;
    }
    // The reset waits until the whole block is scanned and runs once at most. Without it, a NaN
    // left in a recursive filter would feed back into later samples and keep the output silent.
    if (! finite)
        onMemoryReset();
}

} // namespace CorvaneLib
