#pragma once

#include <bassman/SourceDrivenFilter.h>

namespace CorvaneLib
{

/** The passive three-knob tone stack between the cathode follower and the power amplifier: 250 pF into
    the 250 kΩ treble pot (linear, wiper is the output), 56 kΩ into two 22 nF capacitors (to the treble
    pot's bottom and the mid pot's wiper), the 1 MΩ bass pot (audio) as a variable resistance into the
    25 kΩ mid pot (linear) to ground, loaded by 1 MΩ. Order 3; parameters 0 "Bass", 1 "Mids", 2 "Treble". */
class BassmanTonestack final : public SourceDrivenFilter<3, 3>
{
public:
    /** sourceImpedance: output impedance of the cathode follower that drives the stack (ohms). */
    BassmanTonestack (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using SourceDrivenFilter::onParameterValueChange;
};

} // namespace CorvaneLib
