#pragma once

#include <framework/BasePentodeCoupledStages.h>
#include <framework/PushPullPentodeStage.h>

namespace CorvaneLib
{

/** A push-pull pair: the difference of the two plate voltages (the output transformer), DC-blocked. */
class PushPullPentodeCoupledStages : public BasePentodeCoupledStages
{
public:
    PushPullPentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& components, PentodeModel& pushModel,
                                  PentodeModel& pullModel, double sampleRate)
        : BasePentodeCoupledStages (components, sampleRate)
        , push (pushModel, components.push, sampleRate)
        , pull (pullModel, components.pull, sampleRate)
    {
    }

    void setSampleRate (double fs) override
    {
        BasePentodeCoupledStages::setSampleRate (fs);
        push.setSampleRate (fs);
        pull.setSampleRate (fs);
    }

    /** The output blocker's memory and reset values := the idle difference of the two plates at these
        grid voltages, output 0. Requires both plate-voltage curves. */
    void setIdleState (double pushGrid, double pullGrid)
    {
        blocker.setState (push.plateVoltageAt (pushGrid) - pull.plateVoltageAt (pullGrid), 0.0);
    }

    /** Both plate-voltage curves are loaded. */
    bool hasCurves() const { return push.hasPlateVoltageCurve() && pull.hasPlateVoltageCurve(); }

    /** One sample from the two grid voltages. */
    double process (double pushGrid, double pullGrid)
    {
        return blocker.process (push.plateVoltageAt (pushGrid) - pull.plateVoltageAt (pullGrid));
    }

    /** A block: out[i] = process (pushGrid[i], pullGrid[i]); out may be either grid array. */
    void process (const double* pushGrid, const double* pullGrid, double* out, int count)
    {
        const RegressionModel& pushCurve = *push.getPlateVoltageCurve();
        const RegressionModel& pullCurve = *pull.getPlateVoltageCurve();
        DCBlocker b = blocker;
        for (int i = 0; i < count; ++i)
            out[i] = b.process (pushCurve.evaluate (pushGrid[i]) - pullCurve.evaluate (pullGrid[i]));
        blocker = b;
    }

    PushPullPentodeStage& getPushStage() { return push; }
    PushPullPentodeStage& getPullStage() { return pull; }
    const PushPullPentodeStage& getPushStage() const { return push; }
    const PushPullPentodeStage& getPullStage() const { return pull; }

protected:
    void onMemoryReset() override
    {
        push.resetMemory();
        pull.resetMemory();
    }

private:
    PushPullPentodeStage push;
    PushPullPentodeStage pull;
};

} // namespace CorvaneLib
