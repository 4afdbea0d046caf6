#include <plexi1987/Plexi1987Interstage12Bright.h>

namespace CorvaneLib
{

// Rows {1, u, u^2, b, b u, b u^2}; u the volume pot's audio-taper setting, b the source impedance.
// Same constant term as the normal network; the bright capacitor adds the numerator zero at
// s = -1 / ((1 - u) 1 M 5 nF).
const double Plexi1987Interstage12Bright::denominatorTable[6][6] = {
    {4.740000079e11, 2.44329901e11, 0, 0, 0, 0},
    {3671983179, -416078163.5, -1759175287, 1042.800017, 537.5257822, 0},
    {1897256.979, 5375975.326, -6616175.527, 5.784202955, -2.097928681, -2.687628911},
    {224.2000834, 3101.126543, -3252.165269, 0.002919519046, -0.0005862279653, -0.002142212478},
    {2.059730234e-5, 0.376016516, -0.3760308197, 3.425298282e-7, 2.805842793e-7, -6.128694768e-7},
    {0, 3.146810079e-8, -3.146810079e-8, 3.146810079e-14, 5.116021747e-11, -5.119168557e-11},
};

const double Plexi1987Interstage12Bright::numeratorTable[6][6] = {
    {0, 0, 0, 0, 0, 0},
    {0, 1042800017, 0, 0, 0, 0},
    {0, 5784202.955, -5214000.087, 0, 0, 0},
    {0, 2919.519046, -2851.014339, 0, 0, 0},
    {0, 0.3425298282, -0.3425235346, 0, 0, 0},
    {0, 3.146810079e-8, -3.146810079e-8, 0, 0, 0},
};

Plexi1987Interstage12Bright::Plexi1987Interstage12Bright (float rate, double zs)
    : KnobPolynomialFilter (rate, zs, denominatorTable, numeratorTable)
{
}

} // namespace CorvaneLib
