#pragma once

#include <framework/BaseCathodeFollowerCoupledStage.h>
#include <framework/CurveStageRunner.h>
#include <framework/RegressionModel.h>

#include <memory>

namespace CorvaneLib
{

/** Unbypassed gain triode into a cathode follower: one curve of the follower's cathode voltage over the
    input voltage. */
class CathodeFollowerUnbypassedCathodeInputStage : public BaseCathodeFollowerCoupledStage
{
public:
    /** The flag is accepted for compatibility and not read. */
    CathodeFollowerUnbypassedCathodeInputStage (TriodeModel& model, const CoupledStagesComponents& components,
                                                double sampleRate, bool = false);

    double process (double vin) { return blocker.process (outputCurve->evaluate (vin)) * outputScale; }

    /** A block, sample for sample the same as process() (in and out may be the same array). */
    void process (const double* in, double* out, int count)
    {
        CurveStageRunner run = makeRunner();
        for (int i = 0; i < count; ++i)
            out[i] = run (in[i]);
        run.finish();
    }

    /** The per-sample step for a loop that runs several stages sample by sample (finish() it after). */
    CurveStageRunner makeRunner() { return CurveStageRunner (*outputCurve, blocker, outputScale); }

    const RegressionModel& getOutputCurve() const { return *outputCurve; }

protected:
    void calculateGain() override;

private:
    std::unique_ptr<RegressionModel> outputCurve;
};

} // namespace CorvaneLib
