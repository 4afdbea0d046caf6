#pragma once

#include <corvane_dsp/EnvelopeDetector.h>

#include <cmath>

namespace Corvane
{

/** Level follower of the meters: instant attack, one-pole release.

    A value above the memory replaces it at once; any other value (also one equal to the memory) pulls the
    memory towards it by the release coefficient 1 - exp (-1000 / (rate * release ms)). The views read the
    memory (getMemory) from the message thread.
*/
template <typename T>
class PeakDetector : public EnvelopeDetector<T>
{
public:
    explicit PeakDetector (float rate = 44100.0f, T releaseMillis = T (500))
        : EnvelopeDetector<T> (rate, releaseMillis)
    {
    }

    using EnvelopeDetector<T>::process;

    T process (T x) override
    {
        T m = this->getMemory();
        process (x, m);
        this->memory.store (m, std::memory_order_relaxed);
        return m;
    }

    T process (T x, T& m) override { return follow (x, m); }

    // Block forms: the law runs on a local copy of the memory, published once per block.

    void process (T* in, T* out, int n) override
    {
        T m = this->getMemory();
        for (int i = 0; i < n; ++i)
            out[i] = follow (in[i], m);
        this->memory.store (m, std::memory_order_relaxed);
    }

    void rectifyAndProcess (T const* in, T* out, int n) override
    {
        T m = this->getMemory();
        for (int i = 0; i < n; ++i)
            out[i] = follow (std::abs (in[i]), m);
        this->memory.store (m, std::memory_order_relaxed);
    }

    void rectifyAndProcess (T const* in, int n) override
    {
        T m = this->getMemory();
        for (int i = 0; i < n; ++i)
            follow (std::abs (in[i]), m);
        this->memory.store (m, std::memory_order_relaxed);
    }

    using EnvelopeDetector<T>::rectifyAndProcess;

    /** Two detectors over two blocks of n samples (a stereo pair of meters) in one pass: the same law
        and the same results as rectifyAndProcess on each, but the two recursions run side by side, so
        the processor overlaps them instead of waiting on one sample after the other. */
    static void rectifyAndProcessPair (PeakDetector& first, T const* firstIn, PeakDetector& second,
                                       T const* secondIn, int n)
    {
        T a = first.getMemory(), b = second.getMemory();
        for (int i = 0; i < n; ++i)
        {
            first.follow (std::abs (firstIn[i]), a);
            second.follow (std::abs (secondIn[i]), b);
        }
        first.memory.store (a, std::memory_order_relaxed);
        second.memory.store (b, std::memory_order_relaxed);
    }

    /** The release time in milliseconds (the detector's time constant). */
    void setReleaseTime (T releaseMillis) { this->setTime (releaseMillis); }
    T getReleaseTime() const { return this->time; }

private:
    T follow (T x, T& m) const
    {
        m = x > m ? x : m + (x - m) * this->coefficient;
        return m;
    }
};

} // namespace Corvane
