#include <plexi1987/Plexi1987Tonestack.h>

#include <framework/KnobTaper.h>

#include <cmath>

#include <plexi1987_networks.h>

namespace CorvaneLib
{

Plexi1987Tonestack::Plexi1987Tonestack (float rate, double zs)
    : ParametricIIRFilter (rate)
    , sourceImpedance (zs)
{
    onParameterValueChange();
}

void Plexi1987Tonestack::onParameterValueChange()
{
    const double l = KnobTaper::audio (parameters[0]);
    const double m = KnobTaper::linear (parameters[1]);
    const double t = KnobTaper::linear (parameters[2]);
    const double v = KnobTaper::audio (parameters[3]);

    // Legs of the pots; the bass pot is wired as a variable resistor in series with the middle pot's
    // upper leg.
    Plexi1987Networks::tonestack (sourceImpedance, (1.0 - t) * treblePot, t * treblePot,
                                  l * bassPot + (1.0 - m) * middlePot, m * middlePot, (1.0 - v) * volumePot,
                                  v * volumePot, laplaceNumerator, laplaceDenominator);

    // Every leg is at least 0.005 of its pot, so the DC term (a sum of positive products) is positive.
    const double scale = 1.0 / laplaceDenominator[0];
    for (int k = 0; k <= 4; ++k)
    {
        laplaceDenominator[k] *= scale;
        laplaceNumerator[k] *= scale;
    }
    laplaceDenominator[0] = 1.0;
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
