/*
 * Resamples impulse responses through soxr converters shared process-wide between instances with
 * the same rate pair. prepare() looks for a live converter in a list of weak pointers and builds
 * one only if none matches; the instances hold the strong references, so the list keeps no
 * converter alive. resample() uses the prepared converter when the rates match and otherwise hands
 * the call to OneShotResampler. Two kinds of lock are involved: convertersLock guards the list,
 * and each converter's own mutex guards its streaming state during a conversion.
 */
#include <corvane_dsp/ImpulseResponseResampler.h>
#include <corvane_dsp/OneShotResampler.h>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace Corvane
{

// Owns the soxr handle it is given and deletes it once, which is why copying is ruled out.
struct ImpulseResponseResampler::Converter
{
    Converter (soxr_t made, float source, float destination)
        : soxr (made), sourceRate (source), destinationRate (destination)
    {
    }
    ~Converter() { soxr_delete (soxr); }
    Converter (const Converter&) = delete;
    Converter& operator= (const Converter&) = delete;

    const soxr_t soxr;
    const float sourceRate, destinationRate;
    std::mutex use; // one conversion at a time
};

namespace
{
std::mutex convertersLock;
} // namespace

std::vector<std::weak_ptr<ImpulseResponseResampler::Converter>>& ImpulseResponseResampler::liveConverters()
{
    // The converters of this process, one per rate pair in use.
    static std::vector<std::weak_ptr<Converter>> converters;
    return converters;
}

std::shared_ptr<ImpulseResponseResampler::Converter> ImpulseResponseResampler::findConverter (float sourceRate,
                                                                                             float destinationRate)
{
    auto& converters = liveConverters();
    // Dropping expired entries here keeps the list from growing as rate pairs come and go.
    converters.erase (std::remove_if (converters.begin(), converters.end(), [] (const auto& c) { return c.expired(); }),
                      converters.end());
    // lock() takes a strong reference before the rates are read, so the converter cannot be
    // destroyed by its last user in between. Rates must match exactly.
    for (const auto& c : converters)
        if (auto found = c.lock(); found != nullptr && found->sourceRate == sourceRate && found->destinationRate == destinationRate)
            return found;
    return nullptr;
}

ImpulseResponseResampler::ImpulseResponseResampler() = default;

ImpulseResponseResampler::~ImpulseResponseResampler()
{
    release();
}

void ImpulseResponseResampler::release()
{
    // Gives up this instance's share only; the soxr handle is deleted when the last sharer lets
    // go.
    converter.reset();
    preparedSource = preparedDestination = 0.0f;
}

bool ImpulseResponseResampler::prepare (float sourceRate, float destinationRate)
{
    if (isPreparedFor (sourceRate, destinationRate))
        return true;
    // The old converter goes before the new rates are checked, so a failed prepare() leaves the
    // instance unprepared rather than on its former rates.
    release();
    // The negated comparisons also reject NaN. Equal rates stay unprepared, and resample() then
    // reaches the plain copy in OneShotResampler.
    if (! (sourceRate > 0.0f) || ! (destinationRate > 0.0f) || ! std::isfinite (sourceRate)
        || ! std::isfinite (destinationRate) || sourceRate == destinationRate)
        return false;
    {
        const std::lock_guard<std::mutex> guard (convertersLock);
        converter = findConverter (sourceRate, destinationRate);
    }
    if (converter != nullptr)
    {
        preparedSource = sourceRate;
        preparedDestination = destinationRate;
        return true;
    }
    // The recipe of OneShotResampler: very high quality, linear phase, pass band to 98 % of the lower
    // Nyquist frequency.
    soxr_quality_spec_t quality = soxr_quality_spec (SOXR_VHQ, 0);
    quality.passband_end = 0.98;
    const soxr_io_spec_t io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    // Built outside convertersLock, so a slow design does not hold up other threads; the price is
    // the second lookup below.
    soxr_t created = soxr_create (static_cast<double> (sourceRate), static_cast<double> (destinationRate), 1, &error, &io,
                                  &quality, &runtime);
    if (error != nullptr || created == nullptr)
    {
        if (created != nullptr)
            soxr_delete (created);
        return false;
    }
    auto made = std::make_shared<Converter> (created, sourceRate, destinationRate);
    {
        const std::lock_guard<std::mutex> guard (convertersLock);
        converter = findConverter (sourceRate, destinationRate); // built meanwhile by another thread: one for all
        if (converter == nullptr)
        {
            // If another thread won the race, made is not stored and its handle is deleted on
            // return.
            converter = made;
            liveConverters().push_back (made);
        }
    }
    preparedSource = sourceRate;
    preparedDestination = destinationRate;
    return true;
}

bool ImpulseResponseResampler::resample (const float* source, int sourceLength, float* destination,
                                         int destinationLength, float sourceRate, float destinationRate)
{
    if (! isPreparedFor (sourceRate, destinationRate) || source == nullptr || sourceLength <= 0 || destination == nullptr
        || destinationLength <= 0)
        return OneShotResampler::resample (source, sourceLength, destination, destinationLength, sourceRate,
                                           destinationRate);

    // Held to the end of the call, because the handle carries filter history between the clear,
    // process and flush steps.
    const std::lock_guard<std::mutex> inUse (converter->use);
    soxr_t soxr = converter->soxr;
    // Samples the converter never reaches keep this zero.
    std::fill (destination, destination + destinationLength, 0.0f);
    if (soxr_clear (soxr) != nullptr)
        return OneShotResampler::resample (source, sourceLength, destination, destinationLength, sourceRate,
                                           destinationRate);
    size_t consumed = 0, produced = 0;
    if (soxr_process (soxr, source, static_cast<size_t> (sourceLength), &consumed, destination,
                      static_cast<size_t> (destinationLength), &produced)
        != nullptr)
    {
        std::fill (destination, destination + destinationLength, 0.0f);
        return false;
    }
    size_t total = produced;
    // The end of input flushes the filter's tail into the remaining samples.
    while (total < static_cast<size_t> (destinationLength))
    {
        // A null input tells soxr that the signal has ended. The loop stops once the destination
        // is full or a call yields nothing more.
        size_t more = 0;
        if (soxr_process (soxr, nullptr, 0, nullptr, destination + total, static_cast<size_t> (destinationLength) - total,
                          &more)
                != nullptr
            || more == 0)
            break;
        total += more;
    }
    return true;
}

} // namespace Corvane
