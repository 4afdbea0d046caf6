#pragma once

#include <framework/BaseIIRFilter.h>

#include <atomic>
#include <cmath>
#include <cstdint>

namespace CorvaneLib
{

/** Makes the knob changes of a small circuit filter gradual.

    Owns one parametric circuit filter and glides its knob parameters towards their targets by a
    fixed fraction of the remaining distance per update (x <- x + c (t - x), c = 0.01), recomputing
    the filter once per update, until every parameter is within the tolerance of its target. Updates
    come every updateInterval samples, so there are about 44100 per second whatever the filter's
    rate; a full-scale knob jump settles in about 15 ms (688 updates).

    It is itself a filter, so an amplifier model runs it exactly like the filter it wraps.

    Thread use: setTargetValue() may run on the knob thread while process() runs on the audio
    thread. Each target is an atomic and every call bumps a generation count, so a target set while
    the audio thread is finishing a glide is never lost: the next sample sees the new generation and
    glides again. Nothing here allocates or locks after construction.
*/
template <typename SampleType, typename FilterType>
class FilterParameterChangeSmoother : public BaseIIRFilter<SampleType>
{
public:
    static constexpr int numParameters = FilterType::numParameters;

    /** Takes the circuit filter over from `owner` (anything with release(), e.g. an auto pointer),
        leaving it empty. Targets start at the filter's present knob positions. */
    template <typename OwningPointer>
    FilterParameterChangeSmoother (OwningPointer&& owner, float tolerance_ = 0.001f, float smoothingFactor_ = 0.01f)
        : BaseIIRFilter<SampleType> (44100.0f)
        , filter (owner.release())
        , tolerance (tolerance_)
        , smoothingFactor (smoothingFactor_)
    {
        updateInterval = intervalFor (filter->getSampleRate());
        for (int i = 0; i < numParameters; ++i)
            targets[i].store (filter->getParameter (i), std::memory_order_relaxed);
    }

    ~FilterParameterChangeSmoother() override { delete filter; }

    /** Sets the knob position parameter `index` glides to. Callable from another thread than process(). */
    void setTargetValue (int index, float value)
    {
        targets[index].store (value, std::memory_order_relaxed);
        requestedGeneration.fetch_add (1, std::memory_order_release);
    }

    float getSampleRate() const override { return filter->getSampleRate(); }

    /** Recomputes the filter for the new rate and adapts the update interval; a glide goes on. */
    void setSampleRate (float rate) override
    {
        filter->setSampleRate (rate);
        updateInterval = intervalFor (filter->getSampleRate());
    }

    /** Clears the filter's memory only; a glide in progress goes on. */
    void resetMemory() override { filter->resetMemory(); }

    /** Puts every knob at its target at once and ends the glide (on the audio thread, or while process()
        does not run): for a circuit about to start from rest, whose first sample must sound as it is set. */
    void finishGlide()
    {
        servedGeneration = requestedGeneration.load (std::memory_order_acquire);
        for (int i = 0; i < numParameters; ++i)
            filter->setParameter (i, targets[i].load (std::memory_order_relaxed), false);
        filter->onParameterValueChange();
        smoothing = false;
    }

    using BaseIIRFilter<SampleType>::process;

    SampleType process (SampleType x) override
    {
        const std::uint32_t generation = requestedGeneration.load (std::memory_order_acquire);
        if (generation != servedGeneration)
        {
            servedGeneration = generation;
            smoothing = true;
        }

        if (smoothing)
        {
            if (sampleCounter % std::uint64_t (updateInterval) == 0)
                updateParameters();
            ++sampleCounter;
        }
        return filter->process (x);
    }

    /** A block: sample by sample while a glide runs or a new target waits, then the filter's own block run
        for the rest. Single-threaded it gives the samples of process() one by one; a target set by another
        thread while the filter's block run goes waits for the next block. */
    void process (const SampleType* in, SampleType* out, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (! smoothing && requestedGeneration.load (std::memory_order_acquire) == servedGeneration)
            {
                filter->process (in + i, out + i, count - i);
                return;
            }
            out[i] = FilterParameterChangeSmoother::process (in[i]);
        }
    }

    void getDigitalImpulseResponse (SampleType* out, int length, float rate) const override
    {
        filter->getDigitalImpulseResponse (out, length, rate);
    }

    /** True while a glide runs or a new target waits for the next sample. */
    bool isSmoothing() const
    {
        return smoothing || requestedGeneration.load (std::memory_order_acquire) != servedGeneration;
    }

    int getUpdateInterval() const { return updateInterval; }
    float getTargetValue (int index) const { return targets[index].load (std::memory_order_relaxed); }
    FilterType& getFilter() { return *filter; }
    const FilterType& getFilter() const { return *filter; }

private:
    static int intervalFor (float rate)
    {
        const int interval = static_cast<int> (rate / 44100.0f);
        return interval < 1 ? 1 : interval;
    }

    /** One glide step of every parameter and one recomputation of the circuit. */
    void updateParameters()
    {
        bool converged = true;
        const float c = smoothingFactor;
        for (int i = 0; i < numParameters; ++i)
        {
            const float p = filter->getParameter (i);
            const float t = targets[i].load (std::memory_order_relaxed);
            const float keep = 1.0f - c;
            const float kept = keep * p;
            const float moved = c * t;
            const float v = kept + moved;
            filter->setParameter (i, v, false);
            if (converged && std::abs (v - t) > tolerance)
                converged = false;
        }
        filter->onParameterValueChange();
        if (converged)
            smoothing = false;
    }

    FilterType* filter;
    bool smoothing = false;
    std::uint64_t sampleCounter = 0;
    int updateInterval = 1;
    float tolerance;
    float smoothingFactor;
    std::atomic<float> targets[numParameters];
    std::atomic<std::uint32_t> requestedGeneration { 0 };
    std::uint32_t servedGeneration = 0;
};

} // namespace CorvaneLib
