#pragma once

namespace CorvaneLib
{

/** Component values around one triode gain stage (ohms, volts, farads). */
struct TriodeStageComponents
{
    double supplyVoltage = 300;          // plate supply (B+)
    double gridResistance = 68e3;        // input source to grid
    double plateResistance = 100e3;      // plate load to the supply
    double cathodeResistance = 1.5e3;    // the whole DC cathode resistance
    double loadResistance = 1e6;         // AC load on the plate (through a coupling capacitor)
    double cathodeLoadResistance = 1e12; // AC path from the cathode to its idle voltage (1e12: none)
    double millerCapacitance = 0;        // extra grid-plate capacitance for the input estimate
    double reserved1 = 0;
    double reserved2 = 0;
};

using UnbypassedCathodeTriodeStageComponents = TriodeStageComponents;

} // namespace CorvaneLib
