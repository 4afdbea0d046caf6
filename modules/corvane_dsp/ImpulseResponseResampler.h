#pragma once

#include <memory>
#include <vector>

namespace Corvane
{

/** Brings impulse responses from one fixed rate to another, again and again, with the converter of
    OneShotResampler (same filter, same time alignment, same results) built once.

    Designing a very-high-quality converter costs more than running it over a short response, so an owner
    that re-renders often (a microphone moving on the cabinet engine) prepares one for its rate pair when
    the rate changes and reuses it for every rendering. resample() converts the whole source at once and
    writes exactly destinationLength samples; the level is not scaled.

    Converters are shared: every resampler prepared for the same rate pair uses one converter (a
    very-high-quality one holds about 2 MB of filter tables), taken by one resample() at a time, which
    clears it first, so sharing changes no result. The converter goes with its last user.

    One thread at a time per resampler (several resamplers on several threads are fine). prepare()
    allocates; resample() runs the prepared converter.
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
    struct Converter;
    /** A live converter for the rates (under the converters' lock), or none. */
    static std::shared_ptr<Converter> findConverter (float sourceRate, float destinationRate);
    /** Every converter made, alive or gone (under the converters' lock). */
    static std::vector<std::weak_ptr<Converter>>& liveConverters();

    void release();

    std::shared_ptr<Converter> converter; // shared with every resampler prepared for the same rates
    float preparedSource = 0.0f;
    float preparedDestination = 0.0f;
};

} // namespace Corvane
