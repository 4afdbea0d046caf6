#pragma once

#include <framework/BaseUnbypassedCathodeTriodeStage.h>

namespace CorvaneLib
{

/** Triode gain stage with an unbypassed cathode resistor, output at the plate. */
class UnbypassedCathodeTriodeStage : public BaseUnbypassedCathodeTriodeStage
{
public:
    /** The node argument is accepted for compatibility; the output is always the plate. */
    UnbypassedCathodeTriodeStage (TriodeModel& model, const UnbypassedCathodeTriodeStageComponents& components,
                                  OutputNode node, double sampleRate);
};

} // namespace CorvaneLib
