#pragma once

// Tube models shared by the stage tests and benchmarks: a 12AX7-like triode in both model pairings
// (Koren plate + Zoelzer grid; in-house plate + quadratic-to-linear grid) and the stage values of a
// typical preamp.

#include <framework/CorvaneTriodePlateCurrentModel.h>
#include <framework/KorenTriodePlateCurrentModel.h>
#include <framework/QuadraticToLinearTriodeGridCurrentModel.h>
#include <framework/TriodeModel.h>
#include <framework/TriodeStageComponents.h>
#include <framework/ZoelzerTriodeGridCurrentModel.h>

namespace TestTubes
{

struct Triodes
{
    CorvaneLib::KorenTriodePlateCurrentModel koren { 100, 1.4, 1060, 600, 300, 0 };
    // No constant grid-current offset: the bypassed stages solve their grid node with a fixed law that
    // has none, so an offset here would move the grid by ig0 x Rg when processing starts.
    CorvaneLib::ZoelzerTriodeGridCurrentModel zoelzer { { 1.354, 6.06e-4, 13.9, 0.0 } };
    CorvaneLib::CorvaneTriodePlateCurrentModel inHouse { { 100, 1e-8, 5, 1.1e-6, 0.5, 0.2 } };
    CorvaneLib::QuadraticToLinearTriodeGridCurrentModel quadratic { 2.5e-4, 1e-4, 1e-10, 1.5 };
    CorvaneLib::TriodeComponents components { 62500, 1.6e-12, 1.7e-12, 0.46e-12 };
    CorvaneLib::TriodeComponents componentsNoCi { 62500, 1e-15, 1e-15, 1e-15 };
    CorvaneLib::TriodeModel compositeModel { zoelzer, koren, components };
    CorvaneLib::TriodeModel hdModel { quadratic, inHouse, components };
    CorvaneLib::TriodeModel hdModelNoCi { quadratic, inHouse, componentsNoCi };
};

inline Triodes& triodes()
{
    static Triodes t;
    return t;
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
