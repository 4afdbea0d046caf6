/*
 * Describes one output tube's circuit, uses it for both halves, and loads the pentode curve sets
 * into the stage in array order.
 */
#include <bassman/BassmanPowerStageCurves.h>

#include <framework/PentodeCurveSet.h>
#include <pentode_curves/BassmanCurves.h>

namespace CorvaneLib
{

PushPullPentodeCoupledStagesComponents BassmanPowerStageCurves::components()
{
    PentodeStageComponents side;
    side.plateSupplyVoltage = 432;
    side.screenSupplyVoltage = 430;
    side.gridResistance = 100;
    side.screenResistance = 470;
    side.plateResistance = 2200;
    side.cathodeResistance = 1;
    // Large enough to act as an open circuit: 400 V across it would drive only 4e-48 A.
    side.loadResistance = 1e50;
    side.cathodeLoadResistance = 1e50;
    side.millerCapacitance = 0;
    return {side, side};
}

void BassmanPowerStageCurves::load (ParametricPushPullPentodeCoupledStages& stage)
{
    const PentodeCurveSet sets[] = CORVANELIB_PENTODE_CURVE_SETS (BassmanCurves);
    for (const auto& set : sets)
        set.loadInto (stage);
}

} // namespace CorvaneLib
