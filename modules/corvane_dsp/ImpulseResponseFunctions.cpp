#include <corvane_dsp/ImpulseResponseFunctions.h>

#include <corvane_dsp/OouraFFTProcessor.h>
#include <corvane_dsp/SpectrumFunctions.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvane
{
namespace ImpulseResponseFunctions
{

void compensateToMinimumPhase (float* output, const float* reference, const float* target, int n)
{
    if (n < 4 || output == nullptr || reference == nullptr || target == nullptr)
        return;
    const auto total = static_cast<size_t> (2 * n + 2);
    const int half = n / 2;
    std::vector<float> R (total, 0.0f), T (total, 0.0f), ratio (total, 0.0f), result (total, 0.0f);

    OouraFFTProcessor fft (static_cast<unsigned long> (n));
    fft.fft (reference, R.data());
    fft.fft (target, T.data());

    float referencePeak = 0.0f;
    for (int k = 0; k <= half; ++k)
    {
        const auto re = static_cast<size_t> (2 * k), im = re + 1;
        R[re] = std::sqrt (R[re] * R[re] + R[im] * R[im]);
        R[im] = 0.0f;
        T[re] = std::sqrt (T[re] * T[re] + T[im] * T[im]);
        T[im] = 0.0f;
        referencePeak = std::max (referencePeak, R[re]);
    }

    // A reference magnitude of zero where the target has energy has no finite ratio: such bins use a
    // floor of the reference magnitude instead, so the filter never becomes non-finite.
    const float referenceFloor = referencePeak > 0.0f ? referencePeak * 1e-6f : 1.0f;
    for (int k = 0; k <= half; ++k)
    {
        const auto re = static_cast<size_t> (2 * k);
        if (T[re] == 0.0f)
            ratio[re] = 0.0f;
        else
            ratio[re] = T[re] / std::max (R[re], referenceFloor);
    }

    SpectrumFunctions::convertToMinimumPhase (result.data(), ratio.data(), n, 192.0f);
    fft.ifft (output, result.data());
}

} // namespace ImpulseResponseFunctions
} // namespace Corvane
