/*
 * Derives a phase for a magnitude spectrum through the real cepstrum: the floored log magnitudes
 * go through an inverse FFT, the result is made odd apart from its first sample, and a forward FFT
 * returns the phase in its imaginary parts. The magnitudes come from a copy of the unfloored
 * input, so bins below the floor keep their own level.
 */
#include <corvane_dsp/SpectrumFunctions.h>

#include <corvane_dsp/OouraFFTProcessor.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvane
{
namespace SpectrumFunctions
{

void convertToMinimumPhase (float* output, const float* input, int n, float floorDecibels)
{
    if (n < 4 || output == nullptr || input == nullptr)
        return;
    const int total = n + 2;
    const int half = n / 2;

    // The input's real parts give the magnitudes of the result; kept apart so output may be input.
    std::vector<float> inputReal (static_cast<size_t> (half + 1));
    for (int k = 0; k <= half; ++k)
        inputReal[static_cast<size_t> (k)] = input[2 * k];

    std::vector<float> work (input, input + total);
    for (int k = 0; k <= half; ++k)
    {
        const float re = work[static_cast<size_t> (2 * k)], im = work[static_cast<size_t> (2 * k + 1)];
        work[static_cast<size_t> (2 * k)] = std::sqrt (re * re + im * im);
        work[static_cast<size_t> (2 * k + 1)] = 0.0f;
    }

    float peak = 0.0f, sum = 0.0f;
    for (float v : work)
    {
        peak = std::max (peak, v);
        sum += v;
    }
    const float mean = sum / static_cast<float> (total);
    // The sum is tested too because std::max passes over a NaN, which would leave peak looking
    // valid.
    if (!(peak > 0.0f) || !std::isfinite (peak) || !std::isfinite (sum))
    {
        std::fill (output, output + total, 0.0f);
        return;
    }

    // Keeps the log below finite for empty bins: with a peak of 1 and floorDecibels 60 the floor
    // is 10^-3 = 0.001.
    const float floorValue = std::pow (10.0f, (20.0f * std::log10 (peak) - floorDecibels) * 0.05f);
    for (int k = 0; k <= half; ++k)
        work[static_cast<size_t> (2 * k)] = std::max (work[static_cast<size_t> (2 * k)], floorValue);
    work[0] = mean; // taken before the floor
    work[1] = 0.0f;

    for (int k = 0; k <= half; ++k)
    {
        const float re = work[static_cast<size_t> (2 * k)], im = work[static_cast<size_t> (2 * k + 1)];
        work[static_cast<size_t> (2 * k)] = std::log (std::sqrt (re * re + im * im));
        work[static_cast<size_t> (2 * k + 1)] = std::atan2 (im, re);
    }

    OouraFFTProcessor fft (static_cast<unsigned long> (n));
    fft.ifft (work.data()); // the real cepstrum c[0 .. n - 1]
    // This sample is its own mirror image, so an odd sequence needs it to be zero; otherwise it
    // would add to the real parts with alternating sign.
    work[static_cast<size_t> (half)] = 0.0f;
    for (int i = half + 1; i < n; ++i)
        work[static_cast<size_t> (i)] = -work[static_cast<size_t> (i)];
    fft.fft (work.data());

    float S = 0.0f;
    std::fill (output, output + total, 0.0f);
    for (int k = 1; k <= half; ++k)
    {
        const float e = std::exp (work[static_cast<size_t> (2 * k)]);
        const float phase = work[static_cast<size_t> (2 * k + 1)];
        output[2 * k] = std::cos (phase) * e * inputReal[static_cast<size_t> (k)];
        output[2 * k + 1] = std::sin (phase) * e * inputReal[static_cast<size_t> (k)];
        S += e;
    }
    // With the odd part purely imaginary, e is the same for each bin up to rounding, so the scale
    // comes to 1 / e and cancels it.
    const float scale = S > 0.0f ? static_cast<float> (half) / S : 0.0f;
    for (int i = 0; i < total; ++i)
        output[i] *= scale;
    output[0] = 0.0f;
    output[1] = 0.0f;
}

} // namespace SpectrumFunctions
} // namespace Corvane
