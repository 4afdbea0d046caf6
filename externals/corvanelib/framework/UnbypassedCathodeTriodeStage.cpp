/*
 * Prepares the whole stage at construction: the base class takes the model, components, node and
 * rate, then gain, input capacitance, output impedance and finally the output curve are worked
 * out.
 */
#include <framework/UnbypassedCathodeTriodeStage.h>

namespace CorvaneLib
{

UnbypassedCathodeTriodeStage::UnbypassedCathodeTriodeStage (TriodeModel& m,
                                                            const UnbypassedCathodeTriodeStageComponents& c,
                                                            OutputNode node, double fs)
    : BaseUnbypassedCathodeTriodeStage (m, c, node, fs)
{
    calculateGain();
    calculateInputCapacitance();
    calculateOutputImpedance();
    buildOutputCurve();
}

} // namespace CorvaneLib
