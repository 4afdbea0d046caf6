#pragma once

#include <framework/BaseBypassedCathodeTriodeStage.h>

namespace CorvaneLib
{

/** Triode gain stage whose cathode resistor is split: the lower part (`bypassedCathodeResistance`) is
    shunted by `cathodeCapacitance`, the upper part (`unbypassedCathodeResistance`) is not. */
class HalfBypassedCathodeTriodeStage : public BaseBypassedCathodeTriodeStage
{
public:
    HalfBypassedCathodeTriodeStage (TriodeModel& model, const TriodeStageComponents& components,
                                    double cathodeCapacitance, double bypassedCathodeResistance,
                                    double unbypassedCathodeResistance, double sampleRate);

    double process (double vin) { return runSample (*this, vin); }

    /** A block, sample for sample the same as process() (in and out may be the same array). */
    void process (const double* in, double* out, int count) { runBlock (*this, in, out, count); }

    /** The per-sample step for a loop that runs several stages sample by sample (finish() it after);
        only while hasRunner(). */
    Runner<HalfBypassedCathodeTriodeStage> makeRunner() { return Runner<HalfBypassedCathodeTriodeStage> (*this); }

protected:
    friend class BaseBypassedCathodeTriodeStage;
    friend class BaseBypassedCathodeTriodeStage::Runner<HalfBypassedCathodeTriodeStage>;

    template <typename GridLaw>
    double step (const GridLaw& grid, TriodeStageStatus& s, DCBlocker& b, double vin) const
    {
        double v = vin;
        const double ig = grid.calculateGridCurrentDirect (v, s.vk, components.gridResistance, reciprocals.gridResistance);
        s.ig = ig;
        s.vg = v;
        const double ip = plateCurrentCurve->evaluateShortChain (v - s.vk);
        s.ip = ip;
        // Forward Euler on Ck: vk + T/Ck ((1 + Ru/Rb) (ig + ip) - vk/Rb), with the factors that do not wait
        // on the new current formed apart.
        const double step = samplePeriod * inverseCathodeCapacitance;
        const double currentGain = step * (1.0 + unbypassedCathodeResistance * inverseBypassedCathodeResistance);
        s.vk = s.vk * (1.0 - step * inverseBypassedCathodeResistance) + currentGain * (ig + ip);
        s.vp = ip * inverseACLoadLineSlope + acCutoffVpk + s.vk;
        return b.process (s.vp) * outputScale;
    }

    void calculateGain() override;
    void calculateInputCapacitance() override;
    void calculateOutputImpedance() override;

    double cathodeCapacitance, inverseCathodeCapacitance;
    double bypassedCathodeResistance, inverseBypassedCathodeResistance;
    double unbypassedCathodeResistance, inverseUnbypassedCathodeResistance;
};

} // namespace CorvaneLib
