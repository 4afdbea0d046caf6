#pragma once

#include <framework/KnobTaper.h>

#include <plexi1987/KnobPolynomialFilter.h>

namespace CorvaneLib
{

/** The normal channel's volume network between the input triode and the driver triode: coupling
    capacitor, 1 M audio-taper volume pot, 470 k into the driver's grid (1.47 M to ground) and the
    driver triode's input admittance. Output: the driver's grid voltage. Parameter 0: the channel
    volume ("Gain"). The source impedance is the input triode's output impedance. */
class Plexi1987Interstage12Normal : public KnobPolynomialFilter<4, KnobTaper::audio>
{
public:
    Plexi1987Interstage12Normal (float sampleRate, double sourceImpedance);

    /** Coefficient rows (see KnobPolynomialFilter), denominator s^0..s^4 then numerator s^0..s^4. */
    static const double denominatorTable[5][6];
    static const double numeratorTable[5][6];
};

} // namespace CorvaneLib
