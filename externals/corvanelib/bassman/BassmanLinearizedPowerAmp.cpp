#include <bassman/BassmanLinearizedPowerAmp.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

namespace
{
// Core coefficients per power of s: {c0, cq, cQ}, the coefficient being c0 + cq q + cQ q (1 - q).
constexpr double inputDenominator[5][3] = {
    {1, 0, 0},
    {1.22376646178e-4, 4.14958584148e-4, 8.50414158519e-5},
    {5.38839596807e-11, 4.9973976414e-8, 1.12143466749e-8},
    {1.08076642413e-18, 2.1061577801e-14, 5.88040203932e-15},
    {0, 4.11863033874e-22, 1.28520178191e-22},
};
constexpr double inputNumerator[5][3] = {
    {3352899.32785, 0, 0},
    {7.45928163745, 771.012126187, 905.437537739},
    {1.03421788854e-6, 0.0024722458665, 0.00125739495223},
    {4.11863033874e-15, 3.51982238169e-10, 1.65126706099e-10},
    {0, 0, 2.05931516937e-18},
};
constexpr double outputNumerator[5][3] = {
    {-46276453.9988, 0, 0},
    {-14.7982790966, -19482.1197455, -3656.10725391},
    {5.83898545148e-7, -0.00622480300936, -0.00117433653893},
    {4.11863033874e-15, 1.80372640721e-10, 1.11576631853e-10},
    {0, 0, 2.05931516937e-18},
};
} // namespace

BassmanLinearizedPowerAmp::BassmanLinearizedPowerAmp (float rate, double rs)
    : SourceDrivenFilter (rate, rs)
{
    onParameterValueChange();
}

void BassmanLinearizedPowerAmp::corePolynomials (double q, double* dz, double* nz, double* nout)
{
    const double presenceProduct = q * (1.0 - q);
    for (int k = 0; k < 5; ++k)
    {
        dz[k] = inputDenominator[k][0] + inputDenominator[k][1] * q + inputDenominator[k][2] * presenceProduct;
        nz[k] = inputNumerator[k][0] + inputNumerator[k][1] * q + inputNumerator[k][2] * presenceProduct;
        nout[k] = outputNumerator[k][0] + outputNumerator[k][1] * q + outputNumerator[k][2] * presenceProduct;
    }
}

void BassmanLinearizedPowerAmp::onParameterValueChange()
{
    const double v = KnobTaper::audio (parameters[0]);
    const double q = KnobTaper::linear (parameters[1]);
    const double R = volumePot, C = couplingCapacitor, Rs = sourceImpedance;

    double dz[5], nz[5], nout[5];
    corePolynomials (q, dz, nz, nout);

    // The wiper seen from C: v R / (R + Rs) times the source behind Rth = v R (Rs + (1 - v) R) / (R + Rs).
    // H = sC v R Nout / ((R + Rs)(Dz + sC Nz) + sC v R (Rs + (1 - v) R) Dz), scaled so that a0 = R + Rs.
    const double sourceSide = R + Rs;
    const double theveninSide = C * v * R * (Rs + (1.0 - v) * R);
    for (int k = 0; k <= 5; ++k)
    {
        const double dzk = k < 5 ? dz[k] : 0.0;
        const double nzBelow = k > 0 ? nz[k - 1] : 0.0;
        const double dzBelow = k > 0 ? dz[k - 1] : 0.0;
        const double noutBelow = k > 0 ? nout[k - 1] : 0.0;
        laplaceDenominator[k] = sourceSide * (dzk + C * nzBelow) + theveninSide * dzBelow;
        laplaceNumerator[k] = C * v * R * noutBelow;
    }
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
