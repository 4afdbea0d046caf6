/*
 * Builds one push-pull pair for each tube type up front, so that changing type moves an index and
 * allocates nothing. Settings such as bias and offsets are shared and enter when grid voltages are
 * formed, while each pair has its own curves and memory. The order that works is construct, load
 * curves, set bias and offsets, then compute idle states; a pair without plate curves is skipped
 * there.
 */
#include <framework/ParametricPushPullPentodeCoupledStages.h>

#include <stdexcept>

namespace CorvaneLib
{

// Grid offsets per type: the KT88 runs 12 V more negative than the bias setting, type 3 8 V less.
const double ParametricPushPullPentodeCoupledStages::typeOffsets[numPentodeTypes] = {0, 0, -12, 8, 0, 0, 0};

int ParametricPushPullPentodeCoupledStages::checked (PentodeType type)
{
    // An enum can hold any cast integer, so both ends are tested before the value indexes an
    // array.
    if (type < 0 || type >= numPentodeTypes)
        throw std::out_of_range ("unknown pentode type");
    return type;
}

double ParametricPushPullPentodeCoupledStages::getTypeOffset (PentodeType type)
{
    return typeOffsets[checked (type)];
}

ParametricPushPullPentodeCoupledStages::ParametricPushPullPentodeCoupledStages (
    const PushPullPentodeCoupledStagesComponents& components, PentodeType type, double fs, double, double, bool)
    : sampleRate (fs)
    , selected (static_cast<PentodeType> (checked (type)))
{
    for (int k = 0; k < numPentodeTypes; ++k)
    {
        auto& pair = pairs[k];
        pair.pushTube = std::make_unique<PentodeTube> (static_cast<PentodeType> (k), PentodeTube::pushScale);
        // Each tube must outlive the stages given its model; Pair declares the tubes first, so
        // they are destroyed last.
        pair.pullTube = std::make_unique<PentodeTube> (static_cast<PentodeType> (k), PentodeTube::pullScale);
        pair.stages = std::make_unique<PushPullPentodeCoupledStages> (components, pair.pushTube->getModel(),
                                                                      pair.pullTube->getModel(), fs);
        // No curves yet: the idle state follows once the model loads them (or runs on silence).
    }
}

bool ParametricPushPullPentodeCoupledStages::hasCurves (PentodeType type) const
{
    return pairs[checked (type)].stages->hasCurves();
}

bool ParametricPushPullPentodeCoupledStages::setType (PentodeType type)
{
    // False has two meanings: an unknown type keeps the old selection, but a known type without
    // curves is still selected and plays silence until they load.
    if (type < 0 || type >= numPentodeTypes)
        return false;
    selected = type;
    return pairs[type].stages->hasCurves();
}

void ParametricPushPullPentodeCoupledStages::initPlateVoltageInterpolators (PentodeType type, const double* pushX,
                                                                            const double* pushY, int pushN,
                                                                            const double* pullX, const double* pullY,
                                                                            int pullN)
{
    auto& pair = pairs[checked (type)];
    pair.stages->getPushStage().initPlateVoltageInterpolator (pushX, pushY, pushN);
    pair.stages->getPullStage().initPlateVoltageInterpolator (pullX, pullY, pullN);
}

void ParametricPushPullPentodeCoupledStages::setIdleStateFromSettings (PentodeType type)
{
    auto& pair = pairs[checked (type)];
    if (!pair.stages->hasCurves())
        return;
    const double offset = typeOffsets[type] + commonOffset;
    // The zero input stays in the sums so that they round in the same order as in process(). With
    // default settings and the KT88, both grids rest at -45 + 0 + 0 - 12 = -57 V.
    const double x = 0.0;
    pair.stages->setIdleState (bias + x + pushOffset + offset, phaseInverterGain * x + bias + pullOffset + offset);
}

void ParametricPushPullPentodeCoupledStages::setIdleStatesFromSettings()
{
    for (int k = 0; k < numPentodeTypes; ++k)
        setIdleStateFromSettings (static_cast<PentodeType> (k));
}

void ParametricPushPullPentodeCoupledStages::setSampleRate (double fs)
{
    sampleRate = fs;
    // Unselected pairs follow too, since setType() passes no rate on when it switches to one.
    for (auto& pair : pairs)
        pair.stages->setSampleRate (fs);
}

void ParametricPushPullPentodeCoupledStages::resetMemory()
{
    for (auto& pair : pairs)
        pair.stages->resetMemory();
}

void ParametricPushPullPentodeCoupledStages::setCurrentStateAsDefault()
{
    for (auto& pair : pairs)
        pair.stages->setCurrentStateAsDefault();
}

} // namespace CorvaneLib
