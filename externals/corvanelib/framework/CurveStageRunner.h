#pragma once

#include <framework/DCBlocker.h>
#include <framework/RegressionModel.h>

namespace CorvaneLib
{

/** The step of a stage that maps its input through a precomputed output curve into its DC blocker and
    scales the result (the cathode follower), with the blocker's memory in locals: for loops that run
    several stages sample by sample. finish() hands the memory back. */
class CurveStageRunner
{
public:
    CurveStageRunner (const RegressionModel& outputCurve, DCBlocker& blocker, double outputScale)
        : curve (outputCurve), run (blocker), scale (outputScale)
    {
    }

    double operator() (double x) { return run (curve.evaluate (x)) * scale; }

    void finish() { run.finish(); }

private:
    const RegressionModel& curve;
    DCBlocker::Runner run;
    double scale;
};

} // namespace CorvaneLib
