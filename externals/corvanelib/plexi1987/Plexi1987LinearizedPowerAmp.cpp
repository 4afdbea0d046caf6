/*
 * Supplies the coefficients of the linearised power amplifier as fixed tables, which the
 * constructor hands to KnobPolynomialFilter with the rate and source impedance. Each row is one
 * power of s, rising from s^0.
 */
#include <plexi1987/Plexi1987LinearizedPowerAmp.h>

namespace CorvaneLib
{

// Rows {1, u, u^2, b, b u, b u^2}; u the presence pot's linear setting, b the source impedance.
const double Plexi1987LinearizedPowerAmp::denominatorTable[5][6] = {
    {-3.126648042e29, 0, 0, -1.063886243e23, 0, 0},
    {-8.089111741e23, -1.563324021e26, 6.814602189e25, -1.283833886e19, -5.319431213e19, 5.755886358e18},
    {-1.120100694e17, -4.044555871e20, 1.219925656e20, -5.7956583e12, -6.419169431e15, 7.617803183e14},
    {-469412771.2, -5.600503472e13, 1.58885532e13, -116981.6688, -2897829150, 502491481.4},
    {0, -234706.3856, 234706.3856, 0, -58.49083442, 11.54955729},
};

const double Plexi1987LinearizedPowerAmp::numeratorTable[5][6] = {
    {4.891188276e30, 0, 0, 0, 0, 0},
    {1.585007343e24, 2.445594138e27, -2.416101344e26, 0, 0, 0},
    {-6.326770742e16, 7.925036714e20, -8.58703558e19, 0, 0, 0},
    {-469412771.2, -3.163385371e13, 1.107623767e13, 0, 0, 0},
    {0, -234706.3856, 234706.3856, 0, 0, 0},
};

Plexi1987LinearizedPowerAmp::Plexi1987LinearizedPowerAmp (float rate, double zs)
    : KnobPolynomialFilter (rate, zs, denominatorTable, numeratorTable)
{
}

} // namespace CorvaneLib
