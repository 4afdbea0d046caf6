#pragma once

#include <framework/ParametricPushPullPentodeCoupledStages.h>

namespace CorvaneLib
{

/** Gives the Bassman's power stage its EL34, 6L6GC and KT88 curves (grid current, screen current and
    plate voltage over the grid voltage, push and pull tube), pair by pair in that order. */
class BassmanPowerStageCurves
{
public:
    /** The power tubes' components (both halves alike): 432 V plate, 430 V screen supply, 100 Ω grid,
        470 Ω screen resistor, 2.2 kΩ plate load, 1 Ω cathode, open AC loads. */
    static PushPullPentodeCoupledStagesComponents components();

    static void load (ParametricPushPullPentodeCoupledStages& stage);
};

} // namespace CorvaneLib
