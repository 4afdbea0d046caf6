#pragma once

#include <cmath>

namespace Corvane
{

/** Second-order filter matched to an analog prototype: poles by impulse invariance, numerator fitted to
    the analog magnitude (so no cramping near Nyquist and no pre-warping needed). A plain record copied
    by value; coefficients and memory are double whatever the sample type T.

    Call updateCoefficients() after changing sampleRate, frequency, q, gain, outputGain or kind; mix
    takes effect at once. Processing allocates nothing.
*/
template <typename T>
struct VicanekFilter
{
    enum Kind : int
    {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2,
        Peak = 3,
        SymmetricPeak = 4,
        HighShelf = 5, // first order
        LowShelf = 6   // first order
    };

    float sampleRate = 44100.0f;
    float frequency = 1000.0f;
    float q = 0.70710677f;
    float gain = 1.0f;
    float outputGain = 1.0f;
    float mix = 1.0f;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    int kind = LowPass;
    bool alternativeNumerator = false; // kept for stored records; the matched formulas are the only ones in use
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    void updateCoefficients()
    {
        constexpr double pi = 3.14159265358979323846;
        const float r = std::fmin (frequency / sampleRate, 0.7f);
        const double w = 2.0 * pi * static_cast<double> (r);

        float qp = q;
        if (kind == SymmetricPeak)
            qp = gain >= 1.0f ? q / std::sqrt (gain) : q * std::sqrt (gain);
        const double zeta = (kind == Peak || kind == SymmetricPeak)
                                ? 1.0 / (2.0 * static_cast<double> (qp) * static_cast<double> (std::sqrt (gain)))
                                : 1.0 / (2.0 * static_cast<double> (qp));

        if (zeta <= 1.0)
            a1 = -2.0 * std::exp (-zeta * w) * std::cos (w * std::sqrt (1.0 - zeta * zeta));
        else
            a1 = -2.0 * std::exp (-zeta * w) * std::cosh (w * std::sqrt (zeta * zeta - 1.0));
        a2 = std::exp (-2.0 * zeta * w);

        const double phi1 = std::pow (std::sin (w / 2.0), 2.0);
        const double phi0 = 1.0 - phi1;
        const double phi2 = 4.0 * phi0 * phi1;
        const double A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
        const double A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
        const double A2 = -4.0 * a2;
        const double qd = static_cast<double> (q);
        const double g = static_cast<double> (gain);

        switch (kind)
        {
            case LowPass:
            {
                const double R1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * qd * qd;
                const double B1 = (R1 - A0 * phi0) / phi1;
                b0 = (std::sqrt (A0) + std::sqrt (std::fmax (B1, 0.0))) / 2.0;
                b1 = std::sqrt (A0) - b0;
                b2 = 0.0;
                break;
            }
            case HighPass:
                b0 = qd * std::sqrt (A0 * phi0 + A1 * phi1 + A2 * phi2) / (4.0 * phi1);
                b1 = -2.0 * b0;
                b2 = b0;
                break;
            case BandPass:
            {
                const double R1 = A0 * phi0 + A1 * phi1 + A2 * phi2;
                const double R2 = -A0 + A1 + 4.0 * (phi0 - phi1) * A2;
                const double B2 = (R1 - R2 * phi1) / (4.0 * phi1 * phi1);
                const double B1 = R2 + 4.0 * (phi1 - phi0) * B2;
                b1 = -std::sqrt (std::fmax (B1, 0.0)) / 2.0;
                b0 = (std::sqrt (std::fmax (B2 + b1 * b1, 0.0)) - b1) / 2.0;
                b2 = -b0 - b1;
                break;
            }
            case Peak:
            case SymmetricPeak:
            {
                const double R1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * g * g;
                const double R2 = (-A0 + A1 + 4.0 * (phi0 - phi1) * A2) * g * g;
                const double B0 = A0;
                const double B2 = (R1 - R2 * phi1 - B0) / (4.0 * phi1 * phi1);
                const double B1 = R2 + B0 + 4.0 * (phi1 - phi0) * B2;
                const double W = (std::sqrt (B0) + std::sqrt (std::fmax (B1, 0.0))) / 2.0;
                b0 = (W + std::sqrt (std::fmax (W * W + B2, 0.0))) / 2.0;
                b1 = (std::sqrt (B0) - std::sqrt (std::fmax (B1, 0.0))) / 2.0;
                b2 = -B2 / (4.0 * b0);
                break;
            }
            case HighShelf:
            case LowShelf:
            {
                const double c = 0.20264236728467555; // 2 / pi^2
                const double w2 = w * w;
                const double h0 = kind == HighShelf ? c * (1.0 + 1.0 / (w2 * g)) - 0.5 : c * (1.0 + g / w2) - 0.5;
                const double h1 = kind == HighShelf ? c * (1.0 + g / w2) - 0.5 : c * (1.0 + 1.0 / (w2 * g)) - 0.5;
                const double p0 = -h0 / (1.0 + h0 + std::sqrt (1.0 + 2.0 * h0));
                const double p1 = -h1 / (1.0 + h1 + std::sqrt (1.0 + 2.0 * h1));
                a1 = p0;
                a2 = 0.0;
                b0 = (kind == LowShelf ? g : 1.0) * (1.0 + p0) / (1.0 + p1);
                b1 = p1 * b0;
                b2 = 0.0;
                break;
            }
            default:
                break; // unknown kinds keep their numerator (scaled once more below)
        }

        const double og = static_cast<double> (outputGain);
        b0 *= og;
        b1 *= og;
        b2 *= og;
    }

    /** The difference equation y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 with its memory moved on, for any
        value type with the arithmetic of double: one sample, or several filters' samples side by side. */
    template <typename V>
    static V step (V x, V b0, V b1, V b2, V a1, V a2, V& x1, V& x2, V& y1, V& y2)
    {
        const V y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** One sample; the dry share is formed in the sample type. */
    T processSample (T x)
    {
        const double y = step (static_cast<double> (x), b0, b1, b2, a1, a2, x1, x2, y1, y2);
        if (mix == 1.0f)
            return static_cast<T> (y);
        const T dry = static_cast<T> ((T (1) - static_cast<T> (mix)) * x);
        return static_cast<T> (static_cast<double> (mix) * y + static_cast<double> (dry));
    }

    /** Filters a block in place. */
    void process (T* data, int count)
    {
        for (int i = 0; i < count; ++i)
            data[i] = processSample (data[i]);
    }

    /** Filters count samples from input to output (they may be the same array). */
    void process (const T* input, T* output, int count)
    {
        for (int i = 0; i < count; ++i)
            output[i] = processSample (input[i]);
    }

    void resetMemory() { x1 = x2 = y1 = y2 = 0.0; }

    /** A cascade of stages held by value (VicanekFilterChain.h). */
    struct Chain;
};

} // namespace Corvane
