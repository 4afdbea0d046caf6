#pragma once

#include <framework/BaseBypassedCathodeTriodeStage.h>

namespace CorvaneLib
{

/** Triode gain stage whose whole cathode resistor is bypassed by `cathodeCapacitance`. */
class FullyBypassedCathodeTriodeStage : public BaseBypassedCathodeTriodeStage
{
public:
    FullyBypassedCathodeTriodeStage (TriodeModel& model, const TriodeStageComponents& components,
                                     double cathodeCapacitance, double sampleRate);

    /** Closed-form grid node, plate current from the curve, forward-Euler cathode capacitor, plate voltage
        on the straight AC load line, DC blocker, Thevenin scaling. */
    double process (double vin) { return runSample (*this, vin); }

    /** A block, sample for sample the same as process() (in and out may be the same array); the node
        voltages and the blocker's memory stay in registers for the whole block. */
    void process (const double* in, double* out, int count) { runBlock (*this, in, out, count); }

    /** The per-sample step for a loop that runs several stages sample by sample (finish() it after);
        only while hasRunner(). */
    Runner<FullyBypassedCathodeTriodeStage> makeRunner() { return Runner<FullyBypassedCathodeTriodeStage> (*this); }

    double getCathodeCapacitance() const { return cathodeCapacitance; }

protected:
    friend class BaseBypassedCathodeTriodeStage;
    friend class BaseBypassedCathodeTriodeStage::Runner<FullyBypassedCathodeTriodeStage>;

    template <typename GridLaw>
    double step (const GridLaw& grid, TriodeStageStatus& s, DCBlocker& b, double vin) const
    {
        double v = vin;
        const double ig = grid.calculateGridCurrentDirect (v, s.vk, components.gridResistance, reciprocals.gridResistance);
        s.ig = ig;
        s.vg = v;
        const double ip = plateCurrentCurve->evaluateShortChain (v - s.vk);
        s.ip = ip;
        // Forward Euler on Ck: vk + T/Ck (ig + ip - vk/Rk), with the factors that do not wait on the new
        // current formed apart, so the update costs one addition, one multiplication and one addition.
        const double step = samplePeriod * inverseCathodeCapacitance;
        s.vk = s.vk * (1.0 - step * reciprocals.cathodeResistance) + step * (ig + ip);
        s.vp = ip * inverseACLoadLineSlope + acCutoffVpk + s.vk;
        return b.process (s.vp) * outputScale;
    }

    void calculateGain() override;
    void calculateInputCapacitance() override;
    void calculateOutputImpedance() override;

    double cathodeCapacitance;
    double inverseCathodeCapacitance;
};

} // namespace CorvaneLib
