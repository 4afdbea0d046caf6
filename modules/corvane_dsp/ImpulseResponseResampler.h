#pragma once

namespace Corvane
{

/** Brings impulse responses from one fixed rate to another, again and again, with the converter of
    OneShotResampler (same filter, same time alignment, same results) built once.

    Designing a very-high-quality converter costs more than running it over a short response, so an owner
    that re-renders often (a microphone moving on the cabinet engine) prepares one for its rate pair when
    the rate changes and reuses it for every rendering. resample() converts the whole source at once and
    writes exactly destinationLength samples; the level is not scaled.

    One thread at a time. prepare() allocates; resample() runs the prepared converter.
*/
class ImpulseResponseResampler
{
public:
    ImpulseResponseResampler();
    ~ImpulseResponseResampler();
    ImpulseResponseResampler (const ImpulseResponseResampler&) = delete;
    ImpulseResponseResampler& operator= (const ImpulseResponseResampler&) = delete;

    /** Builds the converter for the rate pair (nothing when it is already built for it). False, with no
        converter, for rates that are not positive and finite, equal rates, or a converter failure. */
    bool prepare (float sourceRate, float destinationRate);

    bool isPreparedFor (float sourceRate, float destinationRate) const
    {
        return converter != nullptr && sourceRate == preparedSource && destinationRate == preparedDestination;
    }

    /** Converts with the prepared converter when it fits the rates, else one-shot. Returns false (and
        writes zeros) where OneShotResampler would. */
    bool resample (const float* source, int sourceLength, float* destination, int destinationLength, float sourceRate,
                   float destinationRate);

private:
    void release();

    void* converter = nullptr; // soxr_t
    float preparedSource = 0.0f;
    float preparedDestination = 0.0f;
};

} // namespace Corvane
