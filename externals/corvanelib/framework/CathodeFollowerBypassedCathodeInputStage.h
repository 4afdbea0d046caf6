#pragma once

#include <framework/BaseCathodeFollowerCoupledStage.h>
#include <framework/RegressionModel.h>
#include <framework/TriodeModelODESolver.h>
#include <framework/ZoelzerTriodeGridCurrentModel.h>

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
        double y = 0;
        if (zoelzerGridLaw != nullptr)
            y = step (*zoelzerGridLaw, status, blocker, vin);
        else
            y = step (model.gridCurrentModel, status, blocker, vin);
        return y;
    }

    /** A block, sample for sample the same as process() (in and out may be the same array); node voltages
        and the blocker's memory stay in registers for the whole block. */
    void process (const double* in, double* out, int count)
    {
        CoupledStagesStatus s = status;
        DCBlocker b = blocker;
        if (zoelzerGridLaw != nullptr)
            for (int i = 0; i < count; ++i)
                out[i] = step (*zoelzerGridLaw, s, b, in[i]);
        else
            for (int i = 0; i < count; ++i)
                out[i] = step (model.gridCurrentModel, s, b, in[i]);
        status = s;
        blocker = b;
    }

    const RegressionModel& getFollowerCathodeCurve() const { return *followerCathodeCurve; }
    const RegressionModel& getPlateCurrentCurve() const { return *plateCurrentCurve; }
    double getCathodeCapacitance() const { return cathodeCapacitance; }

protected:
    void calculateGain() override;

private:
    /** One sample: closed-form grid node, plate current from the curve, forward-Euler cathode capacitor,
        the follower's cathode from its curve, DC blocker, Thevenin scaling. The grid law comes through its
        concrete type when it is the smooth law, so the compiler inlines it. */
    template <typename GridLaw>
    double step (const GridLaw& grid, CoupledStagesStatus& s, DCBlocker& b, double vin) const
    {
        const auto& g = components.gainTriode;
        double v = vin;
        const double ig1 = grid.calculateGridCurrentDirect (v, s.vk1, g.gridResistance, inverseGridResistance);
        s.ig1 = ig1;
        s.vg1 = v;
        const double ip1 = plateCurrentCurve->evaluate (v - s.vk1);
        s.ip1 = ip1;
        s.vk1 += samplePeriod * (ig1 + ip1 - s.vk1 * inverseCathodeResistance) * inverseCathodeCapacitance;
        const double out = followerCathodeCurve->evaluate (v - s.vk1);
        return b.process (out) * outputScale;
    }

    const ZoelzerTriodeGridCurrentModel* zoelzerGridLaw = nullptr;
    double cathodeCapacitance, inverseCathodeCapacitance;
    double inverseGridResistance, inverseCathodeResistance;
    std::unique_ptr<RegressionModel> followerCathodeCurve;
    std::unique_ptr<RegressionModel> plateCurrentCurve;
};

} // namespace CorvaneLib
