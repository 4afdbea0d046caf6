#pragma once

#include <atomic>
#include <cmath>

namespace Corvane
{

/** One-pole envelope follower: memory += (x - memory) * coefficient, with
    coefficient = 1 - exp (-1000 / (sampleRate * time)) for a time constant in milliseconds, so that after
    `time` milliseconds a step has been followed by 1 - 1/e.

    The memory is one word that the audio thread writes and views may read at any time, so it is kept in
    an atomic (relaxed: a reader only needs a whole value, not an ordering). Time and coefficient are set
    by the owner outside processing, or by its audio thread.
*/
template <typename T>
class EnvelopeDetector
{
public:
    explicit EnvelopeDetector (float rate = 44100.0f, T timeMillis = T (10))
        : sampleRate (rate)
        , time (timeMillis)
    {
        coefficient = computeCoefficient (sampleRate, time);
    }

    virtual ~EnvelopeDetector() = default;

    EnvelopeDetector (const EnvelopeDetector& other)
        : sampleRate (other.sampleRate)
        , time (other.time)
        , coefficient (other.coefficient)
        , memory (other.getMemory())
    {
    }

    /** 1 - exp (-1000 / (rate * ms)) in the precision of T; 1 (follow at once) for a time of 0 or less. */
    static T computeCoefficient (float rate, T timeMillis)
    {
        const T product = static_cast<T> (rate) * timeMillis;
        if (! (product > T (0)))
            return T (1);
        return T (1) - std::exp (T (-1000) / product);
    }

    /** Stores the rate and recomputes the coefficient from the stored time. */
    virtual void setSampleRate (float rate)
    {
        sampleRate = rate;
        coefficient = computeCoefficient (sampleRate, time);
    }

    /** Sets the time constant in milliseconds and recomputes the coefficient with the stored rate. */
    void setTime (T timeMillis)
    {
        time = timeMillis;
        coefficient = computeCoefficient (sampleRate, time);
    }

    virtual T process (T x)
    {
        T m = getMemory();
        process (x, m);
        memory.store (m, std::memory_order_relaxed);
        return m;
    }

    /** The law on the caller's memory instead of the detector's own. */
    virtual T process (T x, T& m)
    {
        m = m + (x - m) * coefficient;
        return m;
    }

    virtual void process (T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = process (in[i]);
    }

    virtual void rectifyAndProcess (T const* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = process (std::abs (in[i]));
    }

    virtual void rectifyAndProcess (T const* in, int n)
    {
        for (int i = 0; i < n; ++i)
            process (std::abs (in[i]));
    }

    virtual T rectifyAndProcess (T x) { return process (std::abs (x)); }

    virtual void resetMemory() { memory.store (T (0), std::memory_order_relaxed); }
    virtual void setMemory (T value) { memory.store (value, std::memory_order_relaxed); }

    T getMemory() const { return memory.load (std::memory_order_relaxed); }
    float getSampleRate() const { return sampleRate; }
    T getTime() const { return time; }
    T getCoefficient() const { return coefficient; }

protected:
    float sampleRate;
    T time;
    T coefficient;
    std::atomic<T> memory { T (0) };
};

} // namespace Corvane
