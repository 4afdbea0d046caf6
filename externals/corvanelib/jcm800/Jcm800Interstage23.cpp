/*
 * Computes the coupling filter once, in the constructor: analog coefficients first, since the
 * digital ones are derived from them.
 */
#include <jcm800/Jcm800Interstage23.h>

namespace CorvaneLib
{

Jcm800Interstage23::Jcm800Interstage23 (double Zs, float rate)
    : IIRFilter<double, 3> (rate)
    , sourceImpedance (Zs)
{
    computeCoefficients (Zs, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

void Jcm800Interstage23::computeCoefficients (double Zs, double* b, double* a)
{
    // Nodal solution of the network, scaled so that a0 = 82981509.9009901.
    a[0] = 82981509.9009901;
    a[1] = 1734512.7066010893 + 1.8255932178217822 * Zs;
    // Zs enters only a1 to a3, so a larger Zs lowers the level; with Zs = 0 the midband gain is
    // about b1 / a1 = 0.495.
    a[2] = 191.05668568723084 + 0.00040601180066950505 * Zs;
    a[3] = 4.4985128446336646e-05 + 6.0488138055552481e-10 * Zs;
    b[0] = 0.0;
    b[1] = 858028.81237623794;
    b[2] = 189.74220941826735;
    b[3] = 4.4985128446336646e-05;
}

} // namespace CorvaneLib
