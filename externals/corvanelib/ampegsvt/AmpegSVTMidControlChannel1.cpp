/*
 * Builds the mid network's fourth-order analog pair from the mids pot and the range switch, then
 * has the base class derive the digital coefficients. The pot gives two resistances and the switch
 * picks an L and a C; eight products of these, weighted by fixed tables, make up the coefficients
 * of s to s⁴. The constant terms are fixed, so the DC gain is the same at every setting.
 */
#include <ampegsvt/AmpegSVTMidControlChannel1.h>

#include <framework/KnobTaper.h>
#include <framework/ModelParameterMapping.h>

namespace CorvaneLib
{

namespace
{
struct Branch
{
    double L, C;
};

// In switch order; L and C resonate at about 178 Hz, 750 Hz and 2.77 kHz.
constexpr Branch branches[3] = {{0.8, 1e-6}, {0.3, 1.5e-7}, {0.1, 3.3e-8}};

// Common scale of both arrays, and the network's gain at DC (b0 / a0).
constexpr double scale = 4.5616176090655e31;
constexpr double b0 = 4.504225555549063e31;

// Weights per coefficient over the monomials 1, Ra + Rb, L·C, L·C·(Ra + Rb), C, C·Ra, C·Rb, C·Ra·Rb.
constexpr int numMonomials = 8;
constexpr double denominatorWeights[5][numMonomials] = {
    {1, 0, 0, 0, 0, 0, 0, 0},
    {0.303670372701991, 6.8e-7, 0, 0, 220000.01, 1, 0, 0},
    {0.00138399649351951, 1.04761627596717e-7, 1, 0, 983.47904714165, 0.154070365901991, 0.1496000068, 6.8e-7},
    {0, 0, 0.303670372701991, 6.8e-7, 0.00899242892349719, 1.40954239740097e-6, 0.000667397084333989,
     1.04761627596717e-7},
    {0, 0, 0.00138399649351951, 1.04761627596717e-7, 0, 0, 0, 0}};
constexpr double numeratorWeights[5][numMonomials] = {
    {0.987418486503038, 0, 0, 0, 0, 0, 0, 0},
    {0.300585298921983, 6.71444570822064e-7, 0, 0, 217232.076904853, 0.987418486503038, 0, 0},
    {0.00136958599603441, 1.00731197957686e-7, 0.987418486503038, 0, 1132.92840440091, 0.152867486626683,
     0.1477178122953, 6.71444570822064e-7},
    {0, 0, 0.300585298921983, 6.71444570822064e-7, 0.439036819250444, 0.000710108102662771, 6.2278834144822e-5,
     1.00731197957686e-7},
    {0, 0, 0.00136958599603441, 1.00731197957686e-7, 0, 0, 0, 0}};
} // namespace

AmpegSVTMidControlChannel1::AmpegSVTMidControlChannel1 (float sampleRate)
    : ParametricIIRFilter (sampleRate)
{
    onParameterValueChange();
}

int AmpegSVTMidControlChannel1::rangePosition (float value)
{
    return ModelParameterMapping::switchPosition (value, 3);
}

void AmpegSVTMidControlChannel1::onParameterValueChange()
{
    const double p = static_cast<double> (KnobTaper::linear (parameters[0]));
    const double Ra = 50000.0 * p;
    // Ra + Rb stays at 50470 Ω wherever the pot stands, so the pot acts only through the monomials
    // C·Ra, C·Rb and C·Ra·Rb.
    const double Rb = 50000.0 * (1.0 - p) + 470.0;
    const int position = rangePosition (parameters[1]);
    // Position -1 must not index the table. L = C = 0 leaves just the first two monomials, so the
    // s³ and s⁴ terms vanish and the pot has no effect.
    const double L = position < 0 ? 0.0 : branches[position].L;
    const double C = position < 0 ? 0.0 : branches[position].C;

    const double monomials[numMonomials] = {1.0, Ra + Rb, L * C, L * C * (Ra + Rb), C, C * Ra, C * Rb, C * Ra * Rb};
    // Row 0 of the tables is not read here: the constant terms are written directly after the
    // loop.
    for (int k = 1; k <= 4; ++k)
    {
        double a = 0.0, b = 0.0;
        for (int m = 0; m < numMonomials; ++m)
        {
            a += denominatorWeights[k][m] * monomials[m];
            b += numeratorWeights[k][m] * monomials[m];
        }
        laplaceDenominator[k] = scale * a;
        laplaceNumerator[k] = scale * b;
    }
    laplaceDenominator[0] = scale;
    laplaceNumerator[0] = b0;
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
