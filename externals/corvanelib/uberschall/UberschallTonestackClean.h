#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The clean channel's tone and volume network: input capacitor, treble branch (220k pot's upper leg
    with its capacitor), mid and presence branches, the 690k path below the treble pot, the 1M volume
    pot with 1M across its lower leg and the next stage's input. Parameters: 0 mid (25k, linear),
    1 treble (220k, wiper out), 2 presence (22k + 220k), 3 volume. Sixth order; no DC. */
class UberschallTonestackClean : public ParametricIIRFilter<double, 6, 4>
{
public:
    UberschallTonestackClean (float sampleRate, double sourceImpedance);
    ~UberschallTonestackClean() override = default;

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 6, 4>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
