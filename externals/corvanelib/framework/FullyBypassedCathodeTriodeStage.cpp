/*
 * Derives the stage's small-signal constants from the tube and resistor values. The constructor
 * runs them in a fixed order, because the input capacitance reads the gain computed just before
 * it.
 */
#include <framework/FullyBypassedCathodeTriodeStage.h>

namespace CorvaneLib
{

// ck must be nonzero: step() multiplies by its stored reciprocal on each sample instead of
// dividing.
FullyBypassedCathodeTriodeStage::FullyBypassedCathodeTriodeStage (TriodeModel& m, const TriodeStageComponents& c,
                                                                  double ck, double fs)
    : BaseBypassedCathodeTriodeStage (m, c, fs)
    , cathodeCapacitance (ck)
    , inverseCathodeCapacitance (1.0 / ck)
{
    initialize();
    calculateGain();
    calculateInputCapacitance();
    calculateOutputImpedance();
    settleIdleOnCurve();
}

void FullyBypassedCathodeTriodeStage::calculateGain()
{
    // Cathode at AC ground: A = mu Rp / (Rp + rp)
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp = components.plateResistance;
    gain = mu * Rp / (Rp + rp);
}

void FullyBypassedCathodeTriodeStage::calculateInputCapacitance()
{
    // Miller: Cin = cgk + (A + 1)(cgp + Cmiller)
    inputCapacitance = model.components.cgk + (gain + 1.0) * (model.components.cgp + components.millerCapacitance);
    inverseInputCapacitance = 1.0 / inputCapacitance;
}

void FullyBypassedCathodeTriodeStage::calculateOutputImpedance()
{
    const double rp = model.components.rp;
    const double Rp = components.plateResistance;
    outputImpedance = rp * Rp / (rp + Rp);
    // step() multiplies the DC-blocked plate voltage by this factor, which exceeds 1 for positive
    // resistances: 50k against a 1M load gives 1.05.
    outputScale = (outputImpedance + components.loadResistance) / components.loadResistance;
}

} // namespace CorvaneLib
