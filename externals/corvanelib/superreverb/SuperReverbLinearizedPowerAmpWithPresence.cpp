/*
 * Turns two knob positions into the coefficients of a fourth-order filter. On construction and on
 * each parameter change, both pots are split into resistances and the analog polynomials are
 * evaluated from them. The result is then converted to the digital form the base filter runs on.
 */
#include <superreverb/SuperReverbLinearizedPowerAmpWithPresence.h>

#include <framework/KnobTaper.h>

namespace CorvaneLib
{

SuperReverbLinearizedPowerAmpWithPresence::SuperReverbLinearizedPowerAmpWithPresence (float rate, double zs)
    : ParametricIIRFilter (rate)
    , sourceImpedance (zs)
{
    onParameterValueChange();
}

void SuperReverbLinearizedPowerAmpWithPresence::computeCoefficients (double G, double U, double h, double r,
                                                                     double* D, double* N)
{
    // With the legs passed by onParameterValueChange(), S is the volume pot plus the source
    // impedance at any wiper position, and h + r is the whole presence pot. D[0] therefore moves
    // with neither knob.
    const double S = G + U;
    const double Q = G * U;
    const double hr = h * r;
    const double Sh = S * h, Sr = S * r, Qh = Q * h, Qr = Q * r, Shr = S * hr, Qhr = Q * hr;

    D[0] = -3.320125309e+21 * S - 4.336914149e+18 * S * (h + r);
    D[1] = -6.882090906e+18 * S - 3.320125309e+12 * Q - 4.324198306e+16 * Sh - 4.158192041e+16 * Sr
           - 4.336914149e+9 * Q * (h + r) - 2.168457075e+12 * Shr;
    D[2] = -1.54174363e+12 * S - 3.979869795e+8 * Q - 3.447972386e+12 * Sh - 6.926933392e+9 * Sr
           - 2.22121077e+6 * Qh - 5.611481151e+5 * Qr - 2.07909602e+10 * Shr - 2168.457075 * Qhr;
    D[3] = -74812.82944 * S - 63.04052668 * Q - 771011.2937 * Sh - 139.4787589 * Sr - 199.0599805 * Qh
           - 0.0664907309 * Qr - 3463.466696 * Shr - 0.2805740576 * Qhr;
    D[4] = -0.03740641472 * Sh - 3.152026334e-5 * Qh - 6.973937943e-5 * Shr - 3.324536545e-8 * Qhr;

    N[0] = 0.0;
    // G multiplies the whole numerator, so the output shrinks to nothing as the volume pot's
    // ground leg goes to zero.
    N[1] = G * (1.590228749e+20 + 1.924386811e+17 * (h + r));
    N[2] = G * (2.477206615e+13 + 7.953226473e+13 * h + 2.082729292e+10 * r + 9.621934057e+10 * hr);
    N[3] = G * (-74812.82944 + 12385893.6 * h - 139.4787589 * r + 10413.64646 * hr);
    N[4] = G * (-0.03740641472 * h - 6.973937943e-5 * hr);
}

void SuperReverbLinearizedPowerAmpWithPresence::onParameterValueChange()
{
    const double a = KnobTaper::audio (parameters[volume]);
    const double b = KnobTaper::linear (parameters[presence]);
    const double G = volumePot * a;
    const double U = volumePot * (1.0 - a) + sourceImpedance;
    // The denominator array is passed before the numerator; both are plain pointers, so a swap
    // would still compile.
    computeCoefficients (G, U, presencePot * b, presencePot * (1.0 - b), laplaceDenominator, laplaceNumerator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
