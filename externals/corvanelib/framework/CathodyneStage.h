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

    const RegressionModel& getOutputCurve() const { return *outputCurve; }

private:
    std::unique_ptr<RegressionModel> outputCurve;
};

} // namespace CorvaneLib
