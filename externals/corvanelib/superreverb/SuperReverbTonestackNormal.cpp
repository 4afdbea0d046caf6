#include <superreverb/SuperReverbTonestackNormal.h>

#include <framework/KnobTaper.h>
#include <superreverb_networks.h>

#include <cmath>

namespace CorvaneLib
{

SuperReverbTonestackNormal::SuperReverbTonestackNormal (float rate, double zs)
    : ParametricIIRFilter (rate)
    , sourceImpedance (zs)
{
    onParameterValueChange();
}

float SuperReverbTonestackNormal::switchFraction (float p)
{
    // Position k = (int) (2 p), less one at 2, taken as a wiper fraction and limited. Every finite
    // value below 0.5 gives k <= 0 and every value from 0.5 up k >= 1, so the comparison is exact and
    // no out-of-range value ever reaches an integer conversion; NaN reads as the upper limit.
    if (std::isnan (p))
        return KnobTaper::upperLimit;
    return p >= 0.5f ? KnobTaper::upperLimit : KnobTaper::lowerLimit;
}

SuperReverbTonestackNormal::Elements SuperReverbTonestackNormal::getElements() const
{
    const double bassFraction = KnobTaper::audio (parameters[bass]);
    const double middleFraction = KnobTaper::linear (parameters[middle]);
    const double trebleFraction = KnobTaper::linear (parameters[treble]);
    const double volumeFraction = KnobTaper::audio (parameters[volume]);
    const double brightFraction = switchFraction (parameters[bright]);

    Elements e;
    e.bass = bassPot * bassFraction;
    e.middle = middlePot * middleFraction;
    e.trebleUpper = treblePot * (1.0 - trebleFraction);
    e.trebleLower = treblePot * trebleFraction;
    e.volumeUpper = volumePot * (1.0 - volumeFraction);
    e.volumeLower = volumePot * volumeFraction;
    e.brightCapacitance = brightCapacitor * brightFraction;
    return e;
}

void SuperReverbTonestackNormal::onParameterValueChange()
{
    const Elements e = getElements();
    SuperReverbNetworks::tonestackCoefficients (sourceImpedance, 1.0 / e.bass, 1.0 / e.middle,
                                                1.0 / e.trebleUpper, 1.0 / e.trebleLower, 1.0 / e.volumeUpper,
                                                1.0 / e.volumeLower, e.brightCapacitance, laplaceNumerator,
                                                laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
