#include <kx450/KX450ToneLevelCircuit.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

KX450ToneLevelCircuit::KX450ToneLevelCircuit (float sampleRate)
    : ParametricIIRFilter<double, 4, 2> (sampleRate)
{
    onParameterValueChange();
}

float KX450ToneLevelCircuit::toneTaper (float p)
{
    float t;
    if (p < 0.5f)
    {
        const float u = 2.0f * p;
        t = 0.5f * u / (6.0f - 5.0f * u);
    }
    else
    {
        const float u = 2.0f * p - 1.0f;
        t = 0.5f * (1.0f + 6.0f * u / (5.0f * u + 1.0f));
    }
    return KnobTaper::limit (t);
}

void KX450ToneLevelCircuit::computeAnalogCoefficients (double t, double s, double* a, double* b)
{
    // Closed form of the network with its 1 kΩ series resistor, 20 kΩ tone pot split t / (1 - t) and the
    // level pot's wiper fraction s; the level divides the whole numerator.
    const double t2 = t * t;
    const double s2 = s * s;
    a[0] = 220000000.0;
    a[1] = 33318648.0 + 2200000.0 * s + 924000.0 * t - 968000.0 * t2;
    a[2] = 1136897.978 + 220986.48 * s - 220000.0 * s2 + 139717.6 * t - 146361.6 * t2 + 9240.0 * t * s
           - 9680.0 * t2 * s;
    a[3] = 503.4263696 + 98.669296 * s - 98.648 * s2 + 4741.6336 * t - 4966.0336 * t2 + 925.936 * t * s
           - 924.0 * t * s2 - 969.936 * t2 * s + 968.0 * t2 * s2;
    a[4] = 0.01086096 + 0.0021296 * s * (1.0 - s) + 0.98736 * t * (1.0 - t)
           + 0.1936 * t * (1.0 - t) * s * (1.0 - s);
    b[0] = 0.0;
    b[1] = 0.0;
    b[2] = 1020000.0 * s;
    b[3] = s * (49.368 + 4712.4 * t - 4488.0 * t2);
    b[4] = 0.0;
}

void KX450ToneLevelCircuit::onParameterValueChange()
{
    // The op-amp output drives the network directly: the series resistance is the network's own 1 kΩ,
    // which the closed form already contains.
    const double t = static_cast<double> (toneTaper (parameters[0]));
    const double s = static_cast<double> (KnobTaper::linear (parameters[1]));
    computeAnalogCoefficients (t, s, laplaceDenominator, laplaceNumerator);
    transformAnalogCoefficients();
}

void KX450ToneLevelCircuit::setSampleRate (float rate)
{
    if (rate == getSampleRate())
        return;
    sampleRate = rate;
    transformAnalogCoefficients();
}

void KX450ToneLevelCircuit::transformAnalogCoefficients()
{
    // The network's a[4] is at least 0.0109 for every pot setting, so the closed form always applies;
    // a pair whose top terms vanish would need the general expansion, which lowers the order.
    if (laplaceDenominator[4] == 0 && laplaceNumerator[4] == 0)
    {
        updateDigitalCoefficients();
        return;
    }
    bilinearTransformFourthOrder (getSampleRate(), laplaceDenominator, laplaceNumerator, zetaDenominator,
                                  zetaNumerator);
    notifyCoefficientsChange (laplaceDenominator, laplaceNumerator, zetaDenominator, zetaNumerator, order);
}

void KX450ToneLevelCircuit::bilinearTransformFourthOrder (float rate, const double* a, const double* b,
                                                          double* zetaA, double* zetaB)
{
    const float twiceRate = rate + rate;
    const double K = static_cast<double> (twiceRate);
    const double K2 = K * K, K3 = K2 * K, K4 = K2 * K2;

    // Multiplying through by (1 + z^-1)^4, the s^k term becomes c_k K^k (1 - z^-1)^k (1 + z^-1)^(4-k),
    // whose z^-j coefficients are the rows
    //   k = 0: 1  4  6  4  1     k = 1: 1  2  0 -2 -1     k = 2: 1  0 -2  0  1
    //   k = 3: 1 -2  0  2 -1     k = 4: 1 -4  6 -4  1
    // so with C_k = c_k K^k, even part E = C0 + C2 + C4, odd part O = C1 + C3, D = C0 - C4, Q = C1 - C3:
    //   z^0: E + O   z^-1: 4 D + 2 Q   z^-2: 6 (C0 + C4) - 2 C2   z^-3: 4 D - 2 Q   z^-4: E - O.
    auto expand = [&] (const double* c, double* z) {
        const double C0 = c[0], C1 = c[1] * K, C2 = c[2] * K2, C3 = c[3] * K3, C4 = c[4] * K4;
        const double even = C0 + C2 + C4, odd = C1 + C3;
        const double D = C0 - C4, Q = C1 - C3;
        z[0] = even + odd;
        z[1] = 4.0 * D + 2.0 * Q;
        z[2] = 6.0 * (C0 + C4) - 2.0 * C2;
        z[3] = 4.0 * D - 2.0 * Q;
        z[4] = even - odd;
    };
    double A[5], B[5];
    expand (a, A);
    expand (b, B);
    const double r = 1.0 / A[0];
    for (int j = 0; j < 5; ++j)
    {
        zetaA[j] = A[j] * r;
        zetaB[j] = B[j] * r;
    }
}

} // namespace CorvaneLib
