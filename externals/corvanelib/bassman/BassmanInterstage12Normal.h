#pragma once

#include <bassman/SourceDrivenFilter.h>

namespace CorvaneLib
{

/** The normal channel's volume network between the input stage and the gain triode: 22 nF coupling
    capacitor into the 1 MΩ "Gain" pot (audio taper), 270 kΩ grid stopper, 1.27 MΩ grid leak, and the
    gain triode as a linear load (rp 62.5 kΩ, mu 100, Cgp 2.4 pF, plate load 100 kΩ || 10 MΩ,
    unbypassed 820 Ω cathode). Output: the gain triode's grid. Order 2, one parameter ("Gain"). */
class BassmanInterstage12Normal final : public SourceDrivenFilter<2, 1>
{
public:
    /** sourceImpedance: output impedance of the stage that drives the network (ohms). */
    BassmanInterstage12Normal (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using SourceDrivenFilter::onParameterValueChange;
};

} // namespace CorvaneLib
