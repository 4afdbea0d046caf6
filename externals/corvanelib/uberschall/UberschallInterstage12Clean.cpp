/*
 * Computes a seventh-order filter from a bass and a gain knob. Each parameter change turns the
 * knobs into resistances, forms the products of those resistances and weights them with two
 * constant tables. The resulting analog coefficients are then converted to digital form.
 */
#include <uberschall/UberschallInterstage12Clean.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

namespace
{
// Coefficient of each product of element values in a[0..7] and b[0..7] (scaled so that the R_bass·Rs
// term of a[0] is 1). Products in the order of the monomial list in computeCoefficients().
constexpr int numTerms = 16;
// Row i belongs to product m[i] and column k to the k-th power of s, so rows and products must be
// reordered together. The entries need double precision: the last one, 8.802782e-39, is below the
// smallest normal float.
constexpr double denominatorTerms[numTerms][8] = {
    {2.98901e11, 2.628231e9, 3609017, 150.8691, 1.222714e-5, 0, 0, 0},
    {599000, 6333.176, 14.98308, 0.001567797, 3.968766e-8, 3.212404e-15, 0, 0},
    {1098000, 10711.13, 20.92237, 0.001700903, 3.326472e-8, 2.689972e-15, 0, 0},
    {499000, 4420.47, 6.458412, 0.0008926034, 2.63923e-8, 5.224326e-16, 0, 0},
    {499000, 4415.411, 6.268711, 0.0005861463, 1.355834e-8, 1.097108e-15, 0, 0},
    {1, 0.0106003, 2.530249e-5, 3.297484e-9, 1.304724e-13, 1.425988e-18, 1.149352e-25, 0},
    {1, 0.01063859, 2.599836e-5, 5.265004e-9, 3.373874e-13, 6.66078e-18, 1.149352e-25, 0},
    {1, 0.01062845, 2.560015e-5, 4.001689e-9, 2.041588e-13, 3.291308e-18, 2.659182e-25, 0},
    {1, 0.01067049, 2.652065e-5, 6.04958e-9, 3.549986e-13, 5.809447e-18, 1.149352e-25, 0},
    {1, 0.01065191, 2.580591e-5, 4.280835e-9, 2.104148e-13, 2.98943e-18, 2.413638e-25, 0},
    {0, 5.535129e-5, 7.315534e-7, 1.112655e-9, 9.694025e-14, 2.091771e-18, 2.455433e-26, 0},
    {0, 6.392444e-11, 1.163463e-12, 3.316452e-15, 4.348121e-19, 1.721557e-23, 1.872932e-28, 0},
    {0, 4.7e-11, 4.982141e-13, 1.189217e-15, 1.549817e-19, 6.132201e-24, 6.702145e-29, 5.401953e-36},
    {0, 1.109244e-10, 1.663477e-12, 4.538375e-15, 6.822673e-19, 3.307278e-23, 5.003499e-28, 5.401953e-36},
    {0, 1.109244e-10, 1.664976e-12, 4.562923e-15, 7.191423e-19, 3.39005e-23, 4.603372e-28, 5.401953e-36},
    {0, 0, 3.004449e-21, 5.468277e-23, 1.558733e-25, 2.043617e-29, 8.091317e-34, 8.802782e-39},
};
// Numerator: every term carries the gain pot's lower leg G_lo.
constexpr double numeratorTerms[4][8] = {
    {0, 11.70305, 0.1029507, 0.0001417085, 6.445212e-9, 5.224326e-16, 0, 0},                  // G_lo
    {1, 0.0106003, 2.530249e-5, 3.297484e-9, 1.304724e-13, 1.425988e-18, 1.149352e-25, 0},   // G_lo·R_bass
    {0, 0, 5.500432e-10, 4.838683e-12, 6.6603e-15, 3.02925e-19, 2.455433e-26, 0},           // G_lo·G_up
    {0, 4.7e-11, 4.982141e-13, 1.189217e-15, 1.549817e-19, 6.132201e-24, 6.702145e-29, 5.401953e-36}, // G_lo·G_up·R_bass
};
} // namespace

UberschallInterstage12Clean::UberschallInterstage12Clean (float rate, double rs)
    : ParametricIIRFilter<double, 7, 2> (rate), sourceImpedance (rs)
{
    // Needs sourceImpedance already set, since it enters the coefficients; without this call the
    // filter would start with none computed.
    onParameterValueChange();
}

// The numerator array b comes before the denominator array a. Each resistance appears at most once
// in a product, so a coefficient is linear in any single resistance.
void UberschallInterstage12Clean::computeCoefficients (double rs, double rb, double glo, double gup, double* b,
                                                       double* a)
{
    // Entry 8, glo * rb, is weighted by the ninth table row, the one starting 1, 0.01067049.
    const double m[numTerms] = {1.0,
                                rs,
                                rb,
                                glo,
                                gup,
                                rb * rs,
                                glo * rs,
                                gup * rs,
                                glo * rb,
                                gup * rb,
                                glo * gup,
                                glo * rb * rs,
                                gup * rb * rs,
                                glo * gup * rs,
                                glo * gup * rb,
                                glo * gup * rb * rs};
    // Same order as the rows of numeratorTerms. Only the glo * rb row has a nonzero first column,
    // so b[0] equals glo * rb.
    const double n[4] = {glo, glo * rb, glo * gup, glo * gup * rb};
    for (int k = 0; k < 8; ++k)
    {
        double ak = 0.0;
        for (int i = 0; i < numTerms; ++i)
            ak += denominatorTerms[i][k] * m[i];
        double bk = 0.0;
        for (int i = 0; i < 4; ++i)
            bk += numeratorTerms[i][k] * n[i];
        a[k] = ak;
        b[k] = bk;
    }
}

void UberschallInterstage12Clean::onParameterValueChange()
{
    // Parameter 0 sets the bass resistance, up to 200 k, and parameter 1 divides the 1 M gain pot.
    // A gain fraction of 0.25 gives a lower leg of 250 k and an upper leg of 750 k; the legs add
    // up to 1 M at any setting.
    const double rBass = 200e3 * static_cast<double> (KnobTaper::audio (parameters[0]));
    const double g = static_cast<double> (KnobTaper::audio (parameters[1]));
    computeCoefficients (sourceImpedance, rBass, 1e6 * g, 1e6 * (1.0 - g), laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
