#pragma once

#include <framework/TriodeStageComponents.h>

namespace CorvaneLib
{

/** One triode's ten values in a coupled pair. */
struct CoupledTriodeComponents
{
    double supplyVoltage = 300;
    double gridResistance = 68e3;
    double plateResistance = 100e3;
    double cathodeResistance = 1.5e3;
    double loadResistance = 1e6;
    double cathodeLoadResistance = 1e12;
    double millerCapacitance = 0;
    double reserved1 = 0;
    double reserved2 = 0;
    /** Tenth value of the record (the models write a capacitor here); no stage reads it: the bypassed
        pair takes its cathode capacitor as a constructor argument. */
    double cathodeBypassCapacitance = 0;
};

/** A gain triode whose plate drives a cathode follower's grid directly. */
struct CoupledStagesComponents
{
    CoupledTriodeComponents gainTriode;
    CoupledTriodeComponents follower;
};

/** Nodes and currents of the coupled pair; vg2 = vp1, vp2 = follower supply. */
struct CoupledStagesStatus
{
    double vg1 = 0, vk1 = 0, vp1 = 0, ip1 = 0, ig1 = 0;
    double vg2 = 0, vk2 = 0, vp2 = 0, ip2 = 0, ig2 = 0;
};

} // namespace CorvaneLib
