#pragma once

namespace CorvaneLib
{

/** Component values around one power pentode (ohms, volts, farads). */
struct PentodeStageComponents
{
    double plateSupplyVoltage = 450;
    double screenSupplyVoltage = 440;
    double gridResistance = 1.5e3;
    double screenResistance = 1e3;
    double plateResistance = 1.5e3;      // half the primary's DC resistance and reflected load
    double cathodeResistance = 1;        // fixed bias: a near-short
    double loadResistance = 4e3;         // AC load on the plate
    double cathodeLoadResistance = 1e12; // AC path from the cathode to its idle voltage
    double millerCapacitance = 0;
    double reserved1 = 0;
    double reserved2 = 0;
};

/** The push tube's components followed by the pull tube's. */
struct PushPullPentodeCoupledStagesComponents
{
    PentodeStageComponents push;
    PentodeStageComponents pull;
};

/** Electrode voltages and currents of one pentode. */
struct PentodeStageStatus
{
    double vin = -45;
    double vg = 0, vk = 0, vs = 0, vp = 0;
    double is = 0, ip = 0, ig = 0;
};

} // namespace CorvaneLib
