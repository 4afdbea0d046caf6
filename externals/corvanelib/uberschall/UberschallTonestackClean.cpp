/*
 * Converts four knobs to element values, has the external network function fill the analog
 * coefficients, and refreshes the digital filter.
 */
#include <uberschall/UberschallTonestackClean.h>

#include <framework/KnobTaper.h>

#include <cmath>
#include <uberschall_networks.h>

namespace CorvaneLib
{

UberschallTonestackClean::UberschallTonestackClean (float rate, double rs)
    : ParametricIIRFilter<double, 6, 4> (rate), sourceImpedance (rs)
{
    onParameterValueChange();
}

void UberschallTonestackClean::onParameterValueChange()
{
    const double rMid = 25e3 * static_cast<double> (KnobTaper::linear (parameters[0]));
    const double treble = KnobTaper::audio (parameters[1]);
    // A taper value of 0.5 gives 132k; the fixed 22k remains at zero.
    const double rPresence = 22e3 + 220e3 * static_cast<double> (KnobTaper::audio (parameters[2]));
    const double volume = KnobTaper::audio (parameters[3]);
    UberschallNetworks::cleanTonestack (sourceImpedance, rMid, treble, rPresence, volume, laplaceNumerator,
                                        laplaceDenominator);
    // Forces exact zero gain at DC, and must precede the digital update to take effect.
    laplaceNumerator[0] = 0.0;
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
