#pragma once

#include <framework/KnobTaper.h>

#include <plexi1987/KnobPolynomialFilter.h>

namespace CorvaneLib
{

/** The power amplifier linearised around its idle point, with the negative feedback from the output
    transformer and the 5 k linear presence pot in the feedback network (47 k feedback resistor). It
    inverts and amplifies about 15.4 times at low frequencies; presence lifts the upper mids and highs.
    Parameter 0: presence. The source impedance is the phase inverter's, 50 k. */
class Plexi1987LinearizedPowerAmp : public KnobPolynomialFilter<4, KnobTaper::linear>
{
public:
    Plexi1987LinearizedPowerAmp (float sampleRate, double sourceImpedance);

    /** Coefficient rows (see KnobPolynomialFilter), denominator s^0..s^4 then numerator s^0..s^4. */
    static const double denominatorTable[5][6];
    static const double numeratorTable[5][6];
};

} // namespace CorvaneLib
