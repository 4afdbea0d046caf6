#pragma once

#include <framework/BaseCathodeFollowerCoupledStage.h>
#include <framework/RegressionModel.h>
#include <framework/TriodeModelODESolver.h>

#include <memory>

namespace CorvaneLib
{

/** Bypassed gain triode into a cathode follower: curves of the follower's cathode voltage and of the gain
    triode's plate current over its grid-cathode voltage; per sample the grid node is solved in closed
    form and the cathode capacitor integrated explicitly. */
class CathodeFollowerBypassedCathodeInputStage : public BaseCathodeFollowerCoupledStage, public TriodeModelODESolver
{
public:
    /** The gain triode's cathode bypass capacitor is given apart from the record; the records' tenth
        values are not read. */
    CathodeFollowerBypassedCathodeInputStage (TriodeModel& model, const CoupledStagesComponents& components,
                                              double sampleRate, double cathodeCapacitance);

    double process (double vin)
    {
        auto& s = status;
        const auto& g = components.gainTriode;
        double v = vin;
        const double ig1 =
            model.gridCurrentModel.calculateGridCurrentDirect (v, s.vk1, g.gridResistance, inverseGridResistance);
        s.ig1 = ig1;
        s.vg1 = v;
        const double ip1 = plateCurrentCurve->evaluate (v - s.vk1);
        s.ip1 = ip1;
        s.vk1 += samplePeriod * (ig1 + ip1 - s.vk1 * inverseCathodeResistance) * inverseCathodeCapacitance;
        const double out = followerCathodeCurve->evaluate (v - s.vk1);
        return blocker.process (out) * outputScale;
    }

    const RegressionModel& getFollowerCathodeCurve() const { return *followerCathodeCurve; }
    const RegressionModel& getPlateCurrentCurve() const { return *plateCurrentCurve; }
    double getCathodeCapacitance() const { return cathodeCapacitance; }

protected:
    void calculateGain() override;

private:
    double cathodeCapacitance, inverseCathodeCapacitance;
    double inverseGridResistance, inverseCathodeResistance;
    std::unique_ptr<RegressionModel> followerCathodeCurve;
    std::unique_ptr<RegressionModel> plateCurrentCurve;
};

} // namespace CorvaneLib
