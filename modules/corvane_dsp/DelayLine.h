#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Corvane
{

/** A circular delay line: samples are written at writeIndex and read back at readIndex, delaySamples
    behind. The fields are public because owners (delay effects, the delay mixer) read and move the
    indices themselves. The buffer is owned; its capacity only changes through setDelay() and
    setSampleRate(), never while the audio thread runs the line.
*/
template <typename T>
struct DelayLine
{
    DelayLine (float rate, int delay, int size)
        : sampleRate (rate)
        , buffer (static_cast<size_t> (std::max (0, size)), T (0))
        , capacity (std::max (0, size))
        , writeIndex (capacity > 0 ? std::min (std::max (0, delay), capacity - 1) : 0)
        , delaySamples (std::max (0, delay))
    {
    }
    virtual ~DelayLine() = default;

    /** Zeroes the buffer; the read index returns to 0 and the write index to the delay. */
    virtual void resetMemory()
    {
        std::fill (buffer.begin(), buffer.end(), T (0));
        readIndex = 0;
        writeIndex = capacity > 0 ? delaySamples % capacity : 0;
    }

    /** Copies another line's indices and samples (both lines have the same capacity). */
    virtual void copyMemory (const DelayLine& other)
    {
        readIndex = other.readIndex;
        writeIndex = other.writeIndex;
        const size_t n = std::min (buffer.size(), other.buffer.size());
        std::copy (other.buffer.begin(), other.buffer.begin() + static_cast<long> (n), buffer.begin());
    }

    /** Moves the read index to s samples behind the write index. A delay that does not fit the buffer
        doubles the capacity until it does; the new buffer is zeroed (its contents are lost) and the write
        index restarts at the previous delay. */
    void setDelay (int s)
    {
        s = std::max (0, s);
        if (s == delaySamples)
            return;
        if (s >= capacity)
        {
            int newCapacity = std::max (1, capacity);
            while (newCapacity <= s && newCapacity < (1 << 30))
                newCapacity <<= 1;
            buffer.assign (static_cast<size_t> (newCapacity), T (0));
            capacity = newCapacity;
            writeIndex = delaySamples % capacity;
        }
        readIndex = writeIndex - s;
        if (readIndex < 0)
            readIndex += capacity;
        delaySamples = s;
    }

    /** Keeps the delay time when the rate changes: the new delay is ceil(new rate x old time). */
    void setSampleRate (float newRate)
    {
        if (newRate == sampleRate)
            return;
        const double millis = std::max (0.0, sampleRate > 0.0f ? delaySamples / static_cast<double> (sampleRate) * 1000.0 : 0.0);
        const double samples = std::ceil (static_cast<double> (newRate) * millis / 1000.0);
        sampleRate = newRate;
        setDelay (samples > 0.0 && samples < static_cast<double> (std::numeric_limits<int>::max()) ? static_cast<int> (samples) : 0);
    }

    float sampleRate;
    std::vector<T> buffer;
    int capacity;
    int readIndex = 0;
    int writeIndex;
    int delaySamples;
};

} // namespace Corvane
