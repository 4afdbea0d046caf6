#pragma once

namespace CorvaneLib
{

/** Component values of the cathodyne (split-load) phase splitter. */
struct CathodyneStageComponents
{
    double supplyVoltage = 300;
    double gridResistance = 1e3;     // input source to grid
    double gridLeakResistance = 1e6; // grid to the junction below the bias resistor
    double plateResistance = 56e3;
    double biasResistance = 1e3;          // cathode to junction
    double junctionLoadResistance = 56e3; // junction to ground (the cathode load)
    double cathodeOutputLoad = 220e3;     // AC load on the cathode
    double junctionOutputLoad = 1e12;     // AC load on the junction
    double plateOutputLoad = 220e3;       // AC load on the plate
    double millerCapacitance = 0;
    double reserved1 = 0, reserved2 = 0, reserved3 = 0;
};

/** Node voltages and currents of the cathodyne. */
struct CathodyneStageStatus
{
    double vg = 0, vk = 0, vx = 0, vp = 0;
    double ip = 0, ig = 0;
};

} // namespace CorvaneLib
