#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The clean channel's tone and volume network: the 33.946 nF input capacitor into the junction of the
    690k path (470k from the treble pot's bottom to the junction, bridged by 100 pF, and 220k to
    ground), the treble branch (220k pot's upper leg with 219.714 pF) bridging the pot, the mid
    (25k + 19.1398 nF) and presence (22k + 220k, 2.2 nF) branches from the volume wiper to ground, the
    1M volume pot with 1M across its lower leg and the next stage's input. Parameters: 0 mid (linear),
    1 treble (wiper out), 2 presence, 3 volume. Sixth order; no DC; fixed zeros at 1/(470k · 100 pF)
    and at the next stage's input branch. */
class UberschallTonestackClean final : public ParametricIIRFilter<double, 6, 4>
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
