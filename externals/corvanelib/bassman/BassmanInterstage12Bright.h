#pragma once

#include <bassman/SourceDrivenFilter.h>

namespace CorvaneLib
{

/** The bright channel's volume network: the normal channel's network (see BassmanInterstage12Normal)
    with a 100 pF bright capacitor across the "Gain" pot's upper leg, which lifts the treble at low
    settings and bypasses almost nothing near full volume. Order 3, one parameter ("Gain", audio taper). */
class BassmanInterstage12Bright final : public SourceDrivenFilter<3, 1>
{
public:
    /** sourceImpedance: output impedance of the stage that drives the network (ohms). */
    BassmanInterstage12Bright (float sampleRate, double sourceImpedance);

    void onParameterValueChange() override;
    using SourceDrivenFilter::onParameterValueChange;
};

} // namespace CorvaneLib
