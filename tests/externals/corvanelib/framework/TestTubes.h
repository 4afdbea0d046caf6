#pragma once

// Tube models shared by the stage tests and benchmarks: the amplifier units' triode set and the stage
// values of a typical preamp.

#include <framework/TriodeModelSet.h>
#include <framework/TriodeStageComponents.h>

namespace TestTubes
{

inline CorvaneLib::TriodeModelSet& triodes()
{
    static CorvaneLib::TriodeModelSet set;
    return set;
}

inline CorvaneLib::TriodeStageComponents preampStage()
{
    CorvaneLib::TriodeStageComponents c;
    c.supplyVoltage = 300;
    c.gridResistance = 68e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = 1.5e3;
    c.loadResistance = 1e6;
    c.cathodeLoadResistance = 1e12;
    c.millerCapacitance = 20e-12;
    return c;
}

} // namespace TestTubes
