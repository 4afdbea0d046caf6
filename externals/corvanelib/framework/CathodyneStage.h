#pragma once

#include <framework/BaseCathodyneStage.h>

namespace CorvaneLib
{

/** The cathodyne phase splitter with its output at the cathode. */
class CathodyneStage : public BaseCathodyneStage
{
public:
    /** The node argument is accepted for compatibility; the output is always the cathode. */
    CathodyneStage (TriodeModel& model, const CathodyneStageComponents& components, OutputNode node, double sampleRate);

    double process (double vin) { return blocker.process (outputCurve->evaluate (vin)) * outputScale; }

    /** A block, sample for sample the same as process() (in and out may be the same array). */
    void process (const double* in, double* out, int count)
    {
        const RegressionModel& curve = *outputCurve;
        blocker.processBlock ([&curve] (double v) { return curve.evaluate (v); }, in, out, count, outputScale);
    }

    const RegressionModel& getOutputCurve() const { return *outputCurve; }

private:
    std::unique_ptr<RegressionModel> outputCurve;
};

} // namespace CorvaneLib
