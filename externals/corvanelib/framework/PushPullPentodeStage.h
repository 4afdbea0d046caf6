#pragma once

#include <framework/BaseUnbypassedCathodePentodeStage.h>

namespace CorvaneLib
{

/** One side of the push-pull output stage: a pentode with its output at the plate. */
class PushPullPentodeStage : public BaseUnbypassedCathodePentodeStage
{
public:
    PushPullPentodeStage (PentodeModel& model, const PentodeStageComponents& components, double sampleRate)
        : BaseUnbypassedCathodePentodeStage (model, components, Plate, sampleRate)
    {
        initialize (false);
        blocker.setState (idleStatus.vp, 0.0);
    }
};

} // namespace CorvaneLib
