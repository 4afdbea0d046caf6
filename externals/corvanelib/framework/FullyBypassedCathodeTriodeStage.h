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
    double process (double vin)
    {
        auto& s = status;
        double v = vin;
        const double ig = model.gridCurrentModel.calculateGridCurrentDirect (v, s.vk, components.gridResistance,
                                                                             reciprocals.gridResistance);
        s.ig = ig;
        s.vg = v;
        const double ip = plateCurrentCurve->evaluate (v - s.vk);
        s.ip = ip;
        s.vk += samplePeriod * (ig + ip - s.vk * reciprocals.cathodeResistance) * inverseCathodeCapacitance;
        s.vp = ip * inverseACLoadLineSlope + acCutoffVpk + s.vk;
        return blocker.process (s.vp) * outputScale;
    }

    double getCathodeCapacitance() const { return cathodeCapacitance; }

protected:
    void calculateGain() override;
    void calculateInputCapacitance() override;
    void calculateOutputImpedance() override;

    double cathodeCapacitance;
    double inverseCathodeCapacitance;
};

} // namespace CorvaneLib
