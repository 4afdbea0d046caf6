/*
 * Turns the settings of an equaliser section into the coefficients that process() runs on. Control
 * goes from frequency ratio to damping, poles, numerator and scaling; the matched numerators are
 * built from the a1 and a2 just found, so the poles must come first. Shelves overwrite those poles
 * with their own.
 */
#include <framework/VicanekFilter.h>

#include <algorithm>
#include <cmath>

namespace CorvaneLib
{

namespace
{

constexpr double twoPi = 6.283185307179586;
constexpr double twoOverPiSquared = 0.20264236728467555;

/** Matching function of the first-order shelves. */
double shelfP (double u) { return twoOverPiSquared * (1.0 + u) - 0.5; }
// With p from shelfP, 2p + 1 is 4/pi^2 (1 + u), positive for u >= 0, so the root is real. The
// result lies between -1 and about 0.22, which keeps the pole stable.
double shelfAlpha (double p) { return -p / (std::sqrt (2.0 * p + 1.0) + p + 1.0); }

} // namespace

template <typename SampleType>
void VicanekFilter<SampleType>::updateCoefficients()
{
    // 1. Frequency, limited above Nyquist so the matched poles stay meaningful.
    const float ratio = std::min (frequency / sampleRate, 0.7f);
    const double w0 = twoPi * double (ratio);

    // 2. Damping.
    const float sqrtG = std::sqrt (gain);
    double d = 2.0 * double (q);
    if (type == peaking)
    {
        // Damping depends on gain here: q = 1 and gain 4 give d = 4 and zeta = 0.25.
        d = double (sqrtG) * 2.0 * double (q);
    }
    else if (type == peakingProportionalQ)
    {
        // For a boost the root cancels below, leaving d = 2q; for a cut d = 2q times gain. With q
        // = 1, gain 4 gives zeta 0.5 and gain 0.25 gives zeta 2.
        const float qPrime = gain >= 1.0f ? q / sqrtG : q * sqrtG;
        d = double (sqrtG) * 2.0 * double (qPrime);
    }
    const double zeta = 1.0 / d;

    // 3. Matched poles.
    const double e = std::exp (-zeta * w0);
    // Above zeta 1 the poles are real and cosh replaces cos, so the root's argument never goes
    // negative. Both branches meet at -2e when zeta is 1.
    if (zeta <= 1.0)
        a1 = SampleType (-2.0 * e * std::cos (w0 * std::sqrt (1.0 - zeta * zeta)));
    else
        a1 = SampleType (-2.0 * e * std::cosh (w0 * std::sqrt (zeta * zeta - 1.0)));
    a2 = SampleType (std::exp (-2.0 * zeta * w0));

    // Custom types skip the whole numerator step and keep the matched poles from above.
    if (type <= lowShelf)
    {
        const double s = std::sin (w0 * 0.5);
        const double phi1 = s * s;
        const double phi0 = 1.0 - phi1;
        const double phi2 = 4.0 * phi0 * phi1;
        // A0 and A1 are the denominator's squared magnitudes at DC and Nyquist; R1 below is the
        // same at w0. The numerators are solved in these squared terms, then converted back to b0,
        // b1 and b2.
        const double A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
        const double A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
        const double A2 = -4.0 * a2;
        const double R1 = A0 * phi0 + A1 * phi1 + A2 * phi2;
        const double Q = q;
        const double G = gain;

        switch (type)
        {
            case lowPass:
            {
                const double B0 = std::max (A0, 0.0);
                // B0 = A0 fixes unity gain at DC, and this B1 makes the magnitude at w0 equal Q.
                // The clamp keeps a negative solution out of the square root.
                const double B1 = std::max ((R1 * Q * Q - A0 * phi0) / phi1, 0.0);
                b0 = SampleType (0.5 * (std::sqrt (B0) + std::sqrt (B1)));
                b1 = SampleType (std::sqrt (B0) - b0);
                b2 = 0;
                break;
            }
            case highPass:
                // The 1, -2, 1 pattern puts a double zero at DC; its magnitude at w0 is 4 phi1 b0,
                // so this b0 gives a gain of Q there.
                b0 = SampleType (Q * std::sqrt (R1) / (4.0 * phi1));
                b1 = -2.0 * b0;
                b2 = b0;
                break;
            case bandPass:
            {
                // R2 is the slope of the denominator's squared magnitude over phi1. Matching both
                // R1 and R2 gives unity gain and a flat top at w0.
                const double R2 = -A0 + A1 + 4.0 * (phi0 - phi1) * A2;
                const double B2 = (R1 - R2 * phi1) / (4.0 * phi1 * phi1);
                const double B1 = R2 + 4.0 * (phi1 - phi0) * B2;
                b1 = SampleType (-0.5 * std::sqrt (B1));
                b0 = SampleType (0.5 * (std::sqrt (b1 * b1 + B2) - b1));
                // The three coefficients sum to zero, so DC is blocked.
                b2 = -b0 - b1;
                break;
            }
            case peaking:
            case peakingProportionalQ:
            {
                const double R1g = R1 * G * G;
                const double R2g = (-A0 + A1 + 4.0 * (phi0 - phi1) * A2) * G * G;
                // DC gain stays 1, while R1g and R2g ask for the linear gain G, with zero slope,
                // at w0. At G = 1 the numerator comes out equal to the denominator and the section
                // passes its input unchanged.
                const double B0 = A0;
                const double B2 = (R1g - R2g * phi1 - B0) / (4.0 * phi1 * phi1);
                const double B1 = R2g + B0 + 4.0 * (phi1 - phi0) * B2;
                const double W = 0.5 * (std::sqrt (B0) + std::sqrt (B1));
                b0 = SampleType (0.5 * (W + std::sqrt (W * W + B2)));
                b1 = SampleType (0.5 * (std::sqrt (B0) - std::sqrt (B1)));
                // Divides by b0, so it has to follow it.
                b2 = SampleType (-B2 / (4.0 * b0));
                break;
            }
            case firstOrderHighShelf:
            case firstOrderLowShelf:
            {
                const double w0Squared = w0 * w0;
                // Pole and zero trade places between the two shelves. At gain 1 both values agree,
                // so b0 = 1, b1 = a1 and the section is transparent.
                const double up = shelfAlpha (shelfP (1.0 / (w0Squared * G)));
                const double down = shelfAlpha (shelfP (G / w0Squared));
                const bool high = type == firstOrderHighShelf;
                const double alphaP = high ? up : down;
                const double alphaZ = high ? down : up;
                // Sets the DC gain: 1 for the high shelf, G for the low shelf.
                b0 = SampleType ((high ? 1.0 : G) * (1.0 + alphaP) / (1.0 + alphaZ));
                a1 = SampleType (alphaP);
                a2 = 0;
                b1 = SampleType (alphaZ) * b0;
                b2 = 0;
                break;
            }
            case highShelf:
            case lowShelf:
            default:
            {
                // Second-order shelves: the cookbook shelving formulas, with their own frequency limit.
                const float decibels = 20.0f * std::log10 (gain);
                // A is the square root of the linear gain: gain 4 is about 12.04 dB, so A is about
                // 2.
                const double A = std::pow (10.0, double (decibels) / 40.0);
                const double w = twoPi * double (std::min (frequency, 22000.0f)) / double (sampleRate);
                const double sw = std::sin (w), cw = std::cos (w);
                const double alpha = sw / double (2.0f * q);
                const double k = 2.0 * std::sqrt (A) * alpha;
                double N0, N1, N2, D0, D1, D2;
                if (type == highShelf)
                {
                    N0 = A * ((A + 1) + (A - 1) * cw + k);
                    N1 = -2.0 * A * ((A - 1) + (A + 1) * cw);
                    N2 = A * ((A + 1) + (A - 1) * cw - k);
                    D0 = (A + 1) - (A - 1) * cw + k;
                    D1 = 2.0 * ((A - 1) - (A + 1) * cw);
                    D2 = (A + 1) - (A - 1) * cw - k;
                }
                else
                {
                    N0 = A * ((A + 1) - (A - 1) * cw + k);
                    N1 = 2.0 * A * ((A - 1) - (A + 1) * cw);
                    N2 = A * ((A + 1) - (A - 1) * cw - k);
                    D0 = (A + 1) + (A - 1) * cw + k;
                    D1 = -2.0 * ((A - 1) + (A + 1) * cw);
                    D2 = (A + 1) + (A - 1) * cw - k;
                }
                a0 = 1;
                // Dividing by D0 normalises the section to a0 = 1, which process() assumes without
                // reading a0.
                a1 = SampleType (D1 / D0);
                a2 = SampleType (D2 / D0);
                b0 = SampleType (N0 / D0);
                b1 = SampleType (N1 / D0);
                b2 = SampleType (N2 / D0);
                break;
            }
        }
    }

    // Custom types keep their stored numerator. Every type is scaled last (custom ones again at each update).
    const SampleType s = SampleType (scale);
    // A custom numerator shrinks or grows with each update unless scale is 1: with scale 0.5, a b0
    // of 1 becomes 0.5, then 0.25.
    b0 *= s;
    b1 *= s;
    b2 *= s;
}

template struct VicanekFilter<double>;

} // namespace CorvaneLib
