/*
 * Turns the balance pot's position into the analog pair of a second-order network, which the base
 * class then converts to digital coefficients. The position becomes a resistance R, and the
 * coefficients are linear in R. Both outputs share the denominator; the numerator depends on which
 * output the instance was built for.
 */
#include <ampegsvt/AmpegSVTLinearizedPowerAmp.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

AmpegSVTLinearizedPowerAmp::AmpegSVTLinearizedPowerAmp (Output::Value output_, float sampleRate)
    : ParametricIIRFilter (sampleRate)
    , output (output_)
{
    onParameterValueChange();
}

double AmpegSVTLinearizedPowerAmp::potResistance (float position)
{
    return static_cast<double> (KnobTaper::audio (position)) * 15000.0;
}

void AmpegSVTLinearizedPowerAmp::onParameterValueChange()
{
    if (output == Output::First || output == Output::Second)
    {
        const double R = potResistance (parameters[0]);
        // Affine in the pot resistance; the weights come from the network's fixed components.
        laplaceDenominator[0] = -4.45932974890504e30 * R - 1.05888870062197e34;
        // The constant and s² terms stay negative, so stability needs this one negative too: R =
        // 1000 Ω gives about -3.4e27, R = 900 Ω about +3.6e27.
        laplaceDenominator[1] = -7.06105537219928e25 * R + 6.71747450460721e28;
        laplaceDenominator[2] = -1.73035007510899e18 * R - 3.27994624911587e21;
        if (output == Output::First)
        {
            laplaceNumerator[0] = 4.98851946081489e37 - 1.1179933931857e32 * R;
            laplaceNumerator[1] = 1.32692061979214e30 - 2.97380514972904e24 * R;
        }
        else
        {
            laplaceNumerator[0] = -1.72494138393882e36 - 1.72821439857822e33 * R;
            laplaceNumerator[1] = -4.58825571045747e28 - 4.5969617617178e25 * R;
        }
        laplaceNumerator[2] = 0.0;
    }
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
