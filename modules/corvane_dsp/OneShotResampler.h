#pragma once

namespace Corvane
{

/** One-shot sample-rate conversion of a whole buffer, for impulse responses brought to the host rate.

    The whole source is converted at once with a linear-phase, very-high-quality band-limited filter
    (pass band to 98 % of the lower Nyquist frequency, stop band from that Nyquist frequency on, about
    170 dB of rejection), time-aligned (the filter's delay compensated, its tail flushed), and exactly
    destinationLength samples are written: output beyond the converted signal is zero. The level is not
    scaled: a sine in the pass band keeps its amplitude.

    Runs on the thread that prepares the impulse response, never on the audio thread (it allocates).
*/
class OneShotResampler
{
public:
    /** Converts sourceLength samples at sourceRate into destinationLength samples at destinationRate.
        Equal rates copy. Returns false (and writes zeros) for non-positive or non-finite rates or a
        converter failure; an empty source gives zeros. Source and destination must not overlap. */
    static bool resample (const float* source, int sourceLength, float* destination, int destinationLength,
                          float sourceRate, float destinationRate);
};

} // namespace Corvane
