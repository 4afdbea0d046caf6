/*
 * Converts a whole buffer in one soxr call. The destination is zeroed before the rates and source
 * are checked, so early exits and short results leave silence, not stale samples.
 */
#include <corvane_dsp/OneShotResampler.h>

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace Corvane
{

bool OneShotResampler::resample (const float* source, int sourceLength, float* destination, int destinationLength,
                                 float sourceRate, float destinationRate)
{
    // With nothing to write, only a length of exactly 0 counts as success; a null destination with
    // a positive length, or a negative length, fails.
    if (destination == nullptr || destinationLength <= 0)
        return destinationLength == 0;
    std::fill (destination, destination + destinationLength, 0.0f);

    if (!(sourceRate > 0.0f) || !(destinationRate > 0.0f) || !std::isfinite (sourceRate) ||
        !std::isfinite (destinationRate))
        return false;
    if (source == nullptr || sourceLength <= 0)
        return true;

    // No filter is needed here: 1000 source samples into 1500 leave the last 500 at zero.
    if (sourceRate == destinationRate)
    {
        std::copy (source, source + std::min (sourceLength, destinationLength), destination);
        return true;
    }

    // Very-high-quality (28-bit) linear-phase recipe with a pass band to 98 % of the lower Nyquist
    // frequency; the stop band starts at that Nyquist frequency, so nothing above it aliases back.
    soxr_quality_spec_t quality = soxr_quality_spec (SOXR_VHQ, 0);
    // From 44100 to 48000 Hz the lower Nyquist frequency is 22050 Hz, so the pass band ends at
    // 21609 Hz.
    quality.passband_end = 0.98;
    const soxr_io_spec_t io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec (1);

    size_t consumed = 0, produced = 0;
    const soxr_error_t error =
        soxr_oneshot (static_cast<double> (sourceRate), static_cast<double> (destinationRate), 1, source,
                      static_cast<size_t> (sourceLength), &consumed, destination,
                      static_cast<size_t> (destinationLength), &produced, &io, &quality, &runtime);
    if (error != nullptr)
    {
        // Clears whatever was written before the error.
        std::fill (destination, destination + destinationLength, 0.0f);
        return false;
    }
    return true;
}

} // namespace Corvane
