/*
 * Builds a sixth-order analog response from the knob and the source impedance and hands it to the
 * inherited digital conversion. Each coefficient is one table row multiplied by a shared vector of
 * products of x, 1 - x and Rs, so a knob change costs only two small matrix products. Construction
 * and knob changes share this one path.
 */
#include <uberschall/UberschallInterstage12Lead.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

namespace
{
// Columns: 1, Rs, x, x̄, x·x̄, x·Rs, x̄·Rs, x·x̄·Rs (x̄ = 1 - x).
constexpr double denominatorTerms[7][8] = {
    {378233.3333333333, 0, 0, 0, 0, 0, 0, 0},
    {1286.206323, 8.142009132e-4, 4983.72379, 1031.185457, 0, 0, 0, 0},
    {0.4618649592, 2.768741596e-6, 4.499051845, 3.506611232, 11.79577644, 9.85183105e-6, 1.343431507e-6, 0},
    {2.094118608e-6, 9.942298535e-10, 1.020427825e-3, 1.259192109e-3, 6.173906566e-3, 6.70479286e-9,
     4.568423634e-9, 1.527033813e-8},
    {0, 4.507887415e-15, 4.557474177e-9, 5.709239411e-9, 5.944491015e-7, 1.12650526e-12, 1.640479258e-12,
     7.712730887e-12},
    {0, 0, 0, 0, 2.506610797e-12, 4.958676157e-18, 7.438014235e-18, 6.557155564e-16},
    {0, 0, 0, 0, 0, 0, 0, 2.727271886e-21},
};
// Only the x and x·x̄ columns are filled, so at x = 0 the whole numerator vanishes and the output
// is silent.
constexpr double numeratorTerms[7][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0.6090222831, 0, 0, 0, 0, 0},
    {0, 0, 2.467975918e-4, 0, 3.349622557e-4, 0, 0, 0},
    {0, 0, 1.997906536e-11, 0, 1.357386755e-7, 0, 0, 0},
    {0, 0, 0, 0, 1.098848595e-14, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};
} // namespace

UberschallInterstage12Lead::UberschallInterstage12Lead (float rate, double rs)
    : ParametricIIRFilter<double, 6, 1> (rate), sourceImpedance (rs)
{
    onParameterValueChange();
}

void UberschallInterstage12Lead::computeCoefficients (double x, double rs, double* b, double* a)
{
    const double xb = 1.0 - x;
    // The order must match the table columns. With x = 0.5, b[3] = 2.467975918e-4 * 0.5 +
    // 3.349622557e-4 * 0.25 = 2.0714e-4.
    const double m[8] = {1.0, rs, x, xb, x * xb, x * rs, xb * rs, x * xb * rs};
    for (int k = 0; k <= 6; ++k)
    {
        double ak = 0.0, bk = 0.0;
        for (int i = 0; i < 8; ++i)
        {
            ak += denominatorTerms[k][i] * m[i];
            bk += numeratorTerms[k][i] * m[i];
        }
        a[k] = ak;
        b[k] = bk;
    }
}

void UberschallInterstage12Lead::onParameterValueChange()
{
    computeCoefficients (static_cast<double> (KnobTaper::audio (parameters[0])), sourceImpedance, laplaceNumerator,
                         laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
