#pragma once

#include <framework/ZTransformMethod.h>

namespace CorvaneLib
{

/** Analog-to-digital coefficient transforms; one specialisation per method. */
template <ZTransformMethod Method>
class ZTransform;

/** The bilinear transform s = K (1 - z^-1) / (1 + z^-1) with K = 2 fs and no pre-warping.

    Coefficient arrays are ascending: element k of an analog array multiplies s^k, element k
    of a digital array multiplies z^-k. The denominator always comes before the numerator.
    The digital denominator is normalised so that its z^0 element is 1; the filters never read it.

    Only the top coefficients that are not zero take part: a circuit whose highest terms vanish
    for some knob position gets a digital filter of the lower order, padded with zeros.

    Nothing here allocates: the expansion runs in fixed-size arrays on the stack.
*/
template <>
class ZTransform<Bilinear>
{
public:
    /** Largest order the general entry accepts. */
    static constexpr int maxOrder = 16;

    /** General entry: order 1 is done inline, orders 2..6 go to the routine of that order,
        every other order (0, 7..16) to the routine of capacity 16. */
    static void transform (float sampleRate, const double* analogDenominator, const double* analogNumerator,
                           double* digitalDenominator, double* digitalNumerator, int order);

    /** The expansion with room for order Capacity. For Capacity <= 6 the order is Capacity and the
        int argument is ignored; for Capacity 16 the order is the int argument (0..16). */
    template <typename SampleType, int Capacity>
    static void bilinearTransform (float sampleRate, const SampleType* analogDenominator,
                                   const SampleType* analogNumerator, SampleType* digitalDenominator,
                                   SampleType* digitalNumerator, int order)
    {
        static_assert (Capacity >= 1 && Capacity <= maxOrder, "unsupported capacity");
        const int N = Capacity <= 6 ? Capacity : order;

        // K is doubled in single precision, as the rate itself is single precision.
        const float twiceRate = sampleRate + sampleRate;
        const SampleType K = static_cast<SampleType> (twiceRate);

        // Effective order: the highest index where either polynomial has a non-zero (or NaN) term.
        int n = 0;
        for (int k = N; k > 0; --k)
        {
            if (!(analogDenominator[k] == 0) || !(analogNumerator[k] == 0))
            {
                n = k;
                break;
            }
        }

        SampleType PA[Capacity + 1] = {};
        SampleType PB[Capacity + 1] = {};
        SampleType W[Capacity + 1] = {};

        PA[0] = analogDenominator[0];
        PB[0] = analogNumerator[0];
        W[0] = 1;

        for (int k = 1; k <= n; ++k)
        {
            // W <- W K (1 - z^-1), so W = K^k (1 - z^-1)^k
            for (int j = k; j >= 1; --j)
                W[j] = K * (W[j] - W[j - 1]);
            W[0] = K * W[0];

            // P <- P (1 + z^-1) + coefficient_k W
            for (int j = k; j >= 1; --j)
            {
                PA[j] = PA[j] + PA[j - 1];
                PB[j] = PB[j] + PB[j - 1];
            }
            for (int j = 0; j <= k; ++j)
            {
                PA[j] = PA[j] + analogDenominator[k] * W[j];
                PB[j] = PB[j] + analogNumerator[k] * W[j];
            }
        }

        const SampleType r = SampleType (1.0) / PA[0];
        for (int j = 0; j <= N; ++j)
        {
            digitalDenominator[j] = j <= n ? PA[j] * r : SampleType (0);
            digitalNumerator[j] = j <= n ? PB[j] * r : SampleType (0);
        }
    }
};

using BilinearTransform = ZTransform<Bilinear>;

} // namespace CorvaneLib
