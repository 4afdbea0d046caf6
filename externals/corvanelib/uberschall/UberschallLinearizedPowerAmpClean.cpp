/*
 * Supplies the clean channel's constants to the shared power-amplifier formula and keeps the
 * filter in step with its two knobs. Each change turns the knobs into resistances, those into
 * analog coefficients, and those into digital ones.
 */
#include <uberschall/UberschallLinearizedPowerAmpClean.h>

#include <uberschall/UberschallPowerAmpNetwork.h>

namespace CorvaneLib
{

namespace
{
// Rows are alpha, beta, gamma, delta, mu, nu; columns are k. Only delta reaches k = 7, so a[7] is
// zero whenever t or rs is.
constexpr UberschallPowerAmpNetwork::Table cleanTable = {
    {7.964762923e28, 3.456537709e24, 1.008625404e23, 4.376020047e18, 3.626052689e13, 5.482653206e7, 0, 0},
    {3.519272273e24, 2.566286017e23, 1.500884883e19, 2.24763309e16, 2.328675647e11, 369115.6013, 1.256243709e-4, 0},
    {4.551037526e22, 7.252245454e18, 5.781050635e16, 9.181497885e12, 2.460741317e8, 196.4078142, 1.285686921e-4, 0},
    {7.140962289e16, 1.465594943e17, 2.311280861e13, 1.328004644e10, 1602801.374, 1.289235258, 8.656420532e-7,
     2.944321192e-16},
    {-2.145872302e30, -7.161014826e25, -2.716700584e24, -9.065844671e19, -3.32323559e13, 1256243.709, 0},
    {-1.834805586e24, -6.909773779e24, -2.173286521e20, -5.978293433e17, -2.21981848e11, 8459.043292,
     2.944321192e-6},
};
} // namespace

UberschallLinearizedPowerAmpClean::UberschallLinearizedPowerAmpClean (float rate, double rs)
    : ParametricIIRFilter<double, 7, 2> (rate), sourceImpedance (rs)
{
    // Needs sourceImpedance already set, which the initialiser list ensures.
    onParameterValueChange();
}

void UberschallLinearizedPowerAmpClean::onParameterValueChange()
{
    double e = 0.0, t = 0.0;
    UberschallPowerAmpNetwork::elementValues (parameters[0], parameters[1], e, t);
    UberschallPowerAmpNetwork::computeCoefficients (cleanTable, sourceImpedance, e, t, laplaceNumerator,
                                                    laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
