#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The lead channel's linearised power amplifier (phase inverter, output stage and feedback loop
    with the presence control): parameter 0 presence, parameter 1 the 220k control. Seventh order,
    inverting, passes DC. */
class UberschallLinearizedPowerAmpLead final : public ParametricIIRFilter<double, 7, 2>
{
public:
    UberschallLinearizedPowerAmpLead (float sampleRate, double sourceImpedance);
    ~UberschallLinearizedPowerAmpLead() override = default;

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 7, 2>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
