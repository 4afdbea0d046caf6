/*
 * Picks the bilinear expansion by order. Orders 2 to 6 get working arrays of exactly their size;
 * the default shares the largest ones.
 */
#include <framework/ZTransform.h>

namespace CorvaneLib
{

void ZTransform<Bilinear>::transform (float sampleRate, const double* a, const double* b, double* alpha, double* beta,
                                      int order)
{
    switch (order)
    {
        case 1:
        {
            // First order written out: H(z) = ((b0 + K b1) + (b0 - K b1) z^-1) / ((a0 + K a1) + (a0 - K a1) z^-1)
            const float twiceRate = sampleRate + sampleRate;
            const double K = static_cast<double> (twiceRate);
            // At 48 kHz K is 96000: a = {1, 1/96000} and b = {1, 0} give c0 = 2, alpha = {1, 0}
            // and beta = {0.5, 0.5}.
            const double c0 = a[0] + K * a[1];
            // Written before a[0] is read again, so the outputs must not overlap the inputs.
            alpha[0] = c0 / c0;
            alpha[1] = (a[0] - K * a[1]) / c0;
            beta[0] = (b[0] + K * b[1]) / c0;
            beta[1] = (b[0] - K * b[1]) / c0;
            return;
        }
        case 2:
            bilinearTransform<double, 2> (sampleRate, a, b, alpha, beta, order);
            return;
        case 3:
            bilinearTransform<double, 3> (sampleRate, a, b, alpha, beta, order);
            return;
        case 4:
            bilinearTransform<double, 4> (sampleRate, a, b, alpha, beta, order);
            return;
        case 5:
            bilinearTransform<double, 5> (sampleRate, a, b, alpha, beta, order);
            return;
        case 6:
            bilinearTransform<double, 6> (sampleRate, a, b, alpha, beta, order);
            return;
        default:
            // The order is not checked here; callers keep it within 0 to 16.
            bilinearTransform<double, 16> (sampleRate, a, b, alpha, beta, order);
            return;
    }
}

} // namespace CorvaneLib
