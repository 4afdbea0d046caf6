#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The lead channel's tone stack with its volume pot and the next stage's input: 33k slope resistor,
    shape-switched treble capacitor (270 pF + 270 pF·shape), 500k treble pot with 270k across its lower
    leg, 1M bass pot as a variable resistor, 25k mid pot, 44 nF and 22 nF, 500k volume pot with 1M across
    its lower leg. Parameters: 0 bass, 1 mid (linear), 2 treble, 3 volume, 4 shape (linear).
    Fourth-order response in a fifth-order frame (a[5] = b[5] = 0); no DC (b[0] = 0). */
class UberschallTonestackLead final : public ParametricIIRFilter<double, 5, 5>
{
public:
    UberschallTonestackLead (float sampleRate, double sourceImpedance);
    ~UberschallTonestackLead() override = default;

    void onParameterValueChange() override;
    using ParametricIIRFilter<double, 5, 5>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
