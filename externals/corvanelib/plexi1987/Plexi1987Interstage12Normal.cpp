#include <plexi1987/Plexi1987Interstage12Normal.h>

namespace CorvaneLib
{

// Rows {1, u, u^2, b, b u, b u^2}; u the volume pot's audio-taper setting, b the source impedance.
// The constant term is (rp + Rplate + (mu + 1) Rk) (470 k + 1.47 M + u 1 M) with rp = 62.5 k,
// Rplate = 100 k || 10 M, Rk = 820, mu = 100.
const double Plexi1987Interstage12Normal::denominatorTable[5][6] = {
    {4.740000079e11, 2.44329901e11, 0, 0, 0, 0},
    {1.070400586e10, 5558560490, -5375257822, 10428.00017, 5375.257822, 0},
    {6115256.593, 4079355.742, -4032658.695, 6.072125082, 4.032658695, 0},
    {950.3834402, 1030.501494, -1027.335029, 0.0009488932553, 0.001027335029, 0},
    {0.0327840668, 0.06966224054, -0.06966224054, 3.27840668e-8, 6.966224054e-8, 0},
};

const double Plexi1987Interstage12Normal::numeratorTable[5][6] = {
    {0, 0, 0, 0, 0, 0},
    {0, 7901628998, 0, 0, 0, 0},
    {0, 4176775.495, 0, 0, 0, 0},
    {0, 466.0457919, 0, 0, 0, 0},
    {0, 4.281374257e-5, 0, 0, 0, 0},
};

Plexi1987Interstage12Normal::Plexi1987Interstage12Normal (float rate, double zs)
    : KnobPolynomialFilter (rate, zs, denominatorTable, numeratorTable)
{
}

} // namespace CorvaneLib
