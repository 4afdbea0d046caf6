/*
 * Computes the seventh-order tone stack from two audio-taper pot fractions and the source
 * impedance. Nine products of a bass part and a treble part are weighted by fixed tables to give
 * each power of s, and the base class then converts the pair to digital form.
 */
#include <ampegsvt/AmpegSVTTonestackChannel1.h>

#include <ampegsvt_networks.h>
#include <framework/KnobTaper.h>

namespace CorvaneLib
{

AmpegSVTTonestackChannel1::AmpegSVTTonestackChannel1 (float sampleRate, double sourceImpedance_)
    : ParametricIIRFilter (sampleRate)
    , sourceImpedance (sourceImpedance_)
{
    onParameterValueChange();
}

void AmpegSVTTonestackChannel1::coefficients (double beta, double tau, double Rs, double* numerator,
                                              double* denominator)
{
    using namespace AmpegSVTNetworks;
    const double bassParts[3] = {beta, 1.0 - beta, beta * (1.0 - beta)};
    const double trebleParts[3] = {tau, 1.0 - tau, tau * (1.0 - tau)};
    double products[9];
    // Row r = 3i + j must match the order of the weight tables: r = 5 is (1 − β)·τ(1 − τ).
    // Products 0, 1, 3 and 4 sum to 1, so a pot-independent term needs no extra row.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            products[3 * i + j] = bassParts[i] * trebleParts[j];

    for (int k = 0; k <= 7; ++k)
    {
        double a = 0.0, perOhm = 0.0, b = 0.0;
        for (int r = 0; r < 9; ++r)
        {
            a += tonestackDenominatorWeights[r][k] * products[r];
            perOhm += tonestackSourceWeights[r][k] * products[r];
            b += tonestackNumeratorWeights[r][k] * products[r];
        }
        denominator[k] = a + Rs * perOhm;
        numerator[k] = b;
    }
    // Two coupling capacitors in the path; the loop resistance sets the scale.
    denominator[0] = constantDenominator;
    // These overwrite the sums from the loop, so the gain at DC is exactly zero whatever the pots.
    numerator[0] = numerator[1] = 0.0;
}

void AmpegSVTTonestackChannel1::onParameterValueChange()
{
    const double beta = static_cast<double> (KnobTaper::audio (parameters[0]));
    const double tau = static_cast<double> (KnobTaper::audio (parameters[1]));
    coefficients (beta, tau, sourceImpedance, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
