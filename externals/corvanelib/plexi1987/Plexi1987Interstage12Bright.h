#pragma once

#include <framework/KnobTaper.h>

#include <plexi1987/KnobPolynomialFilter.h>

namespace CorvaneLib
{

/** The bright channel's volume network: the normal channel's network with a 5 nF bright capacitor
    across the volume pot's upper leg, which lifts the highs more the lower the pot is set. Parameter 0: the channel
    volume ("Gain"). The source impedance is the input triode's output impedance. */
class Plexi1987Interstage12Bright : public KnobPolynomialFilter<5, KnobTaper::audio>
{
public:
    Plexi1987Interstage12Bright (float sampleRate, double sourceImpedance);

    /** Coefficient rows (see KnobPolynomialFilter), denominator s^0..s^5 then numerator s^0..s^5. */
    static const double denominatorTable[6][6];
    static const double numeratorTable[6][6];
};

} // namespace CorvaneLib
