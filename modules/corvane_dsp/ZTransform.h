#pragma once

namespace Corvane
{

/** How an analog prototype becomes a digital filter. Only the bilinear transform exists. */
enum ZTransformMethod : int
{
    BilinearTransformMethod = 0
};

template <ZTransformMethod method>
class ZTransform;

/** The bilinear transform s = K (1 - z^-1) / (1 + z^-1), K = 2 fs, without frequency pre-warping. */
template <>
class ZTransform<BilinearTransformMethod>
{
public:
    /** Maps H(s) = (b0 + b1 s + ... + bN s^N) / (a0 + a1 s + ... + aN s^N) (ascending powers of s) to
        digital coefficients in ascending powers of z^-1, with the denominator's entry 0 equal to 1.
        Writes order + 1 values into each output; entries above the effective order are 0. A prototype
        whose transformed denominator vanishes gives the silent filter (numerator 0, denominator 1). */
    template <typename T, int N>
    static void bilinearTransform (float sampleRate, const T* analogDenominator, const T* analogNumerator,
                                   T* digitalDenominator, T* digitalNumerator, int order)
    {
        static_assert (N >= 0, "order must not be negative");
        if (order > N)
            order = N;

        int m = order;
        while (m > 0 && analogDenominator[m] == T (0) && analogNumerator[m] == T (0))
            --m;

        const T K = static_cast<T> (sampleRate + sampleRate);

        // Incremental expansion in ascending powers of x: P_j = K (x - 1) P_(j-1),
        // D_j = (x + 1) D_(j-1) + a_j P_j, N_j = (x + 1) N_(j-1) + b_j P_j.
        T P[N + 1] = {};
        T D[N + 1] = {};
        T B[N + 1] = {};
        P[0] = T (1);
        D[0] = analogDenominator[0];
        B[0] = analogNumerator[0];
        for (int j = 1; j <= m; ++j)
        {
            for (int i = j; i >= 0; --i) // P *= K (x - 1)
                P[i] = K * ((i > 0 ? P[i - 1] : T (0)) - P[i]);
            for (int i = j; i >= 0; --i) // D *= (x + 1), N *= (x + 1)
            {
                D[i] = (i > 0 ? D[i - 1] : T (0)) + (i < j ? D[i] : T (0));
                B[i] = (i > 0 ? B[i - 1] : T (0)) + (i < j ? B[i] : T (0));
            }
            for (int i = 0; i <= j; ++i)
            {
                D[i] += analogDenominator[j] * P[i];
                B[i] += analogNumerator[j] * P[i];
            }
        }

        for (int i = 0; i <= order; ++i)
        {
            digitalDenominator[i] = T (0);
            digitalNumerator[i] = T (0);
        }

        const T lead = D[m]; // the sum of a_k K^k
        if (lead == T (0) || !(lead == lead))
        {
            digitalDenominator[0] = T (1);
            return;
        }
        for (int i = 0; i <= m; ++i) // reversed: entry i multiplies z^-i
        {
            digitalDenominator[i] = D[m - i] / lead;
            digitalNumerator[i] = B[m - i] / lead;
        }
        digitalDenominator[0] = T (1);
    }
};

} // namespace Corvane
