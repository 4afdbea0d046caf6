/*
 * Recomputes one fourth-order filter from both knobs together, because volume and presence
 * multiply each other in the coefficients and cannot be split into two independent filters.
 */
#include <jcm800/Jcm800LinearizedPowerAmp.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

Jcm800LinearizedPowerAmp::Jcm800LinearizedPowerAmp (float rate)
    : ParametricIIRFilter<double, 4, 2> (rate)
{
    onParameterValueChange();
}

void Jcm800LinearizedPowerAmp::computeCoefficients (double x, double y, double* b, double* a)
{
    const double P = x * (1.0 - x); // the volume pot's two legs in parallel, per 1 MΩ
    const double q = 1.0 - y;       // the presence resistance, per 22 kΩ
    const double Pq = P * q;
    // The huge common scale cancels in b / a, so no coefficient may be rescaled alone. At x = 0.5,
    // P = 0.25 and b0 / a0 is about -9.21; presence leaves this DC gain unchanged.
    a[0] = -6.887206988e35 - 2.594798589e35 * P;
    a[1] = -2.185115417e32 - 1.515185537e33 * q - 1.512323116e32 * P - 5.708556895e32 * Pq;
    a[2] = -8.174385538e26 - 5.170572117e27 * q - 1.590211264e28 * P - 7.917351604e28 * Pq;
    a[3] = -1.601975345e20 - 9.76470533e20 * q - 8.837507338e21 * P - 4.651829504e22 * Pq;
    a[4] = -4.123874999e12 * q - 1.874488636e14 * P - 1.00368899e15 * Pq;
    b[0] = 1.387923144e37 * x;
    b[1] = 6.217462899e33 * x + 3.053430917e34 * x * q;
    b[2] = 2.829072442e27 * x + 1.402913308e28 * x * q;
    b[3] = -8.209384135e19 * x - 5.582667873e20 * x * q;
    // Negative like a4, unlike b0 to b2, so the inversion at DC does not hold at the highest
    // frequencies.
    b[4] = -4.123874999e12 * x * q;
}

void Jcm800LinearizedPowerAmp::onParameterValueChange()
{
    const double x = KnobTaper::audio (parameters[0]);
    const double y = KnobTaper::linear (parameters[1]);
    computeCoefficients (x, y, laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
