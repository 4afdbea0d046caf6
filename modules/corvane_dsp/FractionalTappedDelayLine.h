#pragma once

#include <corvane_dsp/DelayLine.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Corvane
{

/** A delay line read at a list of fractional taps, each a delay in samples (not rounded) and a gain.
    Taps are added when the owner is built; processing allocates nothing. */
template <typename T>
class FractionalTappedDelayLine
{
public:
    FractionalTappedDelayLine (int maximumDelay, float sampleRate)
        : line (maximumDelay, sampleRate)
    {
        tapDelays.reserve (16);
        tapGains.reserve (16);
    }

    virtual ~FractionalTappedDelayLine() = default;

    /** Appends a tap at a delay in samples (not below 0). */
    void addTap (double delaySamples, double gain)
    {
        tapDelays.push_back (std::max (delaySamples, 0.0));
        tapGains.push_back (gain);
    }

    /** Appends a tap at a time in milliseconds at the line's own rate. */
    void addTapMillis (double millis, double gain)
    {
        addTap (millis * static_cast<double> (line.getSampleRate()) / 1000.0, gain);
    }

    /** The weighted sum of the taps, read before x is written; then x is written and the line advances. */
    T process (T x)
    {
        T sum = T (0);
        for (size_t i = 0; i < tapDelays.size(); ++i)
            sum += static_cast<T> (tapGains[i]) * line.readFractional (tapDelays[i]);
        line.writeCurrent (x);
        line.advance();
        return sum;
    }

    /** n samples at once: out[i] is what process (in[i]) returns in turn (in and out may be the same
        array). Where every tap is at least a sample back and the block fits the line, the block is
        written first and each tap then read over the whole block. */
    void process (const T* in, T* out, int n)
    {
        bool whole = n > 0;
        for (size_t t = 0; t < tapDelays.size() && whole; ++t)
            whole = line.canReadFractionalBlock (tapDelays[t], n);
        if (! whole)
        {
            for (int i = 0; i < n; ++i)
                out[i] = process (in[i]);
            return;
        }
        const auto from = line.getMark();
        line.writeBlock (in, n);
        if (tapDelays.size() <= maxSummedTaps && readsOnlyFreshSamples (from))
        {
            sumTaps (from, out, n);
            return;
        }
        std::fill (out, out + n, T (0));
        for (size_t t = 0; t < tapDelays.size(); ++t)
        {
            const T gain = static_cast<T> (tapGains[t]);
            line.readFractionalBlock (from, tapDelays[t], n, out, [gain] (auto sum, auto v) { return sum + gain * v; });
        }
    }

    /** The taps keep their times in milliseconds at the new rate, then the line follows the rate. */
    void setSampleRate (float rate)
    {
        const double oldRate = static_cast<double> (line.getSampleRate());
        for (auto& t : tapDelays)
            t = std::max (std::max (t * 1000.0 / oldRate, 0.0) * static_cast<double> (rate) / 1000.0, 0.0);
        line.setSampleRate (rate);
    }

    void resetMemory() { line.resetMemory(); }
    void copyMemory (const FractionalTappedDelayLine& other) { line.copyMemory (other.line); }

    int getTapCount() const { return static_cast<int> (tapDelays.size()); }
    double getTapDelay (int i) const { return tapDelays[static_cast<size_t> (i)]; }
    double getTapGain (int i) const { return tapGains[static_cast<size_t> (i)]; }
    DelayLine<T>& getLine() { return line; }
    const DelayLine<T>& getLine() const { return line; }

private:
    static constexpr size_t maxSummedTaps = 16;

    /** Whether every tap reads only samples written since the line was last cleared, from the mark on. */
    bool readsOnlyFreshSamples (typename DelayLine<T>::Mark from) const
    {
        for (const double t : tapDelays)
            if (static_cast<double> (from.fresh) < t + 1.0)
                return false;
        return true;
    }

    /** The tap sums of process (x) over a block just written from `from` on, all taps in one pass (every
        tap at least a sample back, reading only fresh samples): per sample the same sum in the same order. */
    void sumTaps (typename DelayLine<T>::Mark from, T* out, int n) const
    {
        const int count = static_cast<int> (tapDelays.size());
        const int capacity = line.getCapacity();
        const T* b = line.data();
        int p[maxSummedTaps]; // index of each tap's newer sample
        T f[maxSummedTaps], g[maxSummedTaps];
        for (int t = 0; t < count; ++t)
        {
            const int k = static_cast<int> (tapDelays[static_cast<size_t> (t)]);
            f[t] = static_cast<T> (tapDelays[static_cast<size_t> (t)] - static_cast<double> (k));
            g[t] = static_cast<T> (tapGains[static_cast<size_t> (t)]);
            p[t] = from.writeIndex - k;
            if (p[t] < 0)
                p[t] += capacity;
        }
        for (int i = 0; i < n;)
        {
            int run = n - i;
            bool atStart = false; // a tap's newer sample at index 0, its older one at the buffer's end
            for (int t = 0; t < count; ++t)
            {
                atStart = atStart || p[t] == 0;
                run = std::min (run, capacity - p[t]);
            }
            if (atStart)
                run = 1;
            int r = 0;
            if constexpr (std::is_same_v<T, double>)
            {
                typedef double Pair __attribute__ ((vector_size (16)));
                for (; ! atStart && r + 2 <= run; r += 2)
                {
                    Pair sum { 0.0, 0.0 };
                    for (int t = 0; t < count; ++t)
                    {
                        Pair newer, older;
                        std::memcpy (&newer, b + p[t] + r, sizeof (Pair));
                        std::memcpy (&older, b + p[t] + r - 1, sizeof (Pair));
                        sum = sum + g[t] * (newer + (older - newer) * f[t]);
                    }
                    std::memcpy (out + i + r, &sum, sizeof (Pair));
                }
            }
            for (; r < run; ++r)
            {
                T sum = T (0);
                for (int t = 0; t < count; ++t)
                {
                    const int newer = p[t] + r;
                    const int older = newer == 0 ? capacity - 1 : newer - 1;
                    sum += g[t] * (b[newer] + (b[older] - b[newer]) * f[t]);
                }
                out[i + r] = sum;
            }
            for (int t = 0; t < count; ++t)
            {
                p[t] += run;
                if (p[t] == capacity)
                    p[t] = 0;
            }
            i += run;
        }
    }

    DelayLine<T> line;
    std::vector<double> tapDelays;
    std::vector<double> tapGains;
};

} // namespace Corvane
