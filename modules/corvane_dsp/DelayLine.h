#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace Corvane
{

/** Circular delay line with separate read and write indices.

    A line built for d samples has room for 2d samples (capacity), read index 0 and write index d.
    Invariant: writeIndex - readIndex == delaySamples (mod capacity) and delaySamples < capacity.

    Real-time use: resize() allocates only when the new delay does not fit the capacity. Owners that change
    delays while audio runs call reserve() beforehand (outside processing) for the largest delay they can
    reach, so that every later resize() only moves the read index.

    forget() clears the line in constant time, for long lines cleared on the audio thread: the line counts
    the samples written since (up to its capacity), and any read reaching further back than that gives 0,
    exactly what a zeroed buffer would give, whatever the delay is set to later.
*/
template <typename T>
class DelayLine
{
public:
    DelayLine (int delay, float rate)
        : sampleRate (rate)
    {
        delay = std::max (delay, 0);
        if (delay >= 1)
        {
            capacity = delay > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max() : 2 * delay;
            buffer.reset (new T[static_cast<size_t> (capacity)]());
        }
        writeIndex = delaySamples = delay;
        if (capacity == 0)
            writeIndex = 0;
        fresh = capacity;
    }

    virtual ~DelayLine() = default;

    DelayLine (const DelayLine& other) { *this = other; }
    DelayLine& operator= (const DelayLine& other)
    {
        if (this != &other)
        {
            sampleRate = other.sampleRate;
            capacity = other.capacity;
            buffer.reset (capacity > 0 ? new T[static_cast<size_t> (capacity)] : nullptr);
            if (capacity > 0)
                std::memcpy (buffer.get(), other.buffer.get(), sizeof (T) * static_cast<size_t> (capacity));
            readIndex = other.readIndex;
            writeIndex = other.writeIndex;
            delaySamples = other.delaySamples;
            fresh = other.fresh;
        }
        return *this;
    }

    /** ceil (ms * rate / 1000) samples; 0 when not positive or beyond 31 bits. */
    static int millisToSamples (double millis, double rate)
    {
        const double samples = std::ceil (millis * rate / 1000.0);
        if (! (samples > 0.0) || samples > static_cast<double> (std::numeric_limits<int>::max()))
            return 0;
        return static_cast<int> (samples);
    }

    /** Sets the delay. Inside the capacity only the read index moves and the content stays; otherwise the
        capacity doubles until it exceeds d and the line starts over from a zeroed buffer (allocation). */
    void resize (int d)
    {
        d = std::max (d, 0);
        if (d == delaySamples)
            return;
        if (d >= capacity)
        {
            grow (d);
            writeIndex = capacity > 0 ? delaySamples % capacity : 0;
        }
        delaySamples = d;
        placeReadIndex();
    }

    /** Makes room for delays up to d samples without changing the delay (outside processing: may allocate,
        and clears the line when it grows). */
    void reserve (int d)
    {
        if (d < capacity)
            return;
        grow (d);
        writeIndex = delaySamples % capacity;
        placeReadIndex();
    }

    /** Keeps the delay in milliseconds at the new rate. */
    void setSampleRate (float rate)
    {
        if (rate == sampleRate)
            return;
        const float millis = std::max (static_cast<float> (delaySamples) / sampleRate * 1000.0f, 0.0f);
        const double samples = std::ceil (static_cast<double> (rate) * static_cast<double> (millis) / 1000.0);
        const int d = ! (samples > 0.0) || samples > static_cast<double> (std::numeric_limits<int>::max())
                          ? 0
                          : static_cast<int> (samples);
        resize (d);
        sampleRate = rate;
    }

    virtual void resetMemory()
    {
        if (capacity > 0)
            std::fill (buffer.get(), buffer.get() + capacity, T (0));
        readIndex = 0;
        writeIndex = capacity > 0 ? delaySamples : 0;
        fresh = capacity;
    }

    /** Clears the line in constant time: every sample written before reads as 0 from now on. */
    void forget() { fresh = 0; }

    /** Copies indices and content of a line of the same capacity (a line of another capacity copies as
        much as both hold and keeps its own indices inside its room). */
    virtual void copyMemory (const DelayLine& other)
    {
        const int n = std::min (capacity, other.capacity);
        if (n > 0)
            std::memcpy (buffer.get(), other.buffer.get(), sizeof (T) * static_cast<size_t> (n));
        if (capacity == other.capacity)
        {
            readIndex = other.readIndex;
            writeIndex = other.writeIndex;
            fresh = other.fresh;
        }
        else
        {
            fresh = std::min (capacity, other.fresh);
        }
    }

    //==============================================================================
    // Per-sample access (audio thread).

    /** The sample written delaySamples ago (a whole turn of the line for a delay of 0). */
    T readCurrent() const
    {
        if (capacity == 0)
            return T (0);
        const int age = delaySamples > 0 ? delaySamples : capacity;
        return age <= fresh ? buffer[static_cast<size_t> (readIndex)] : T (0);
    }

    void writeCurrent (T x)
    {
        if (capacity > 0)
            buffer[static_cast<size_t> (writeIndex)] = x;
    }

    void advance()
    {
        if (capacity == 0)
            return;
        if (++readIndex >= capacity)
            readIndex = 0;
        if (++writeIndex >= capacity)
            writeIndex = 0;
        if (fresh < capacity)
            ++fresh;
    }

    /** Reads the current sample, writes x, advances; the delayed sample is returned. */
    T tick (T x)
    {
        const T y = readCurrent();
        writeCurrent (x);
        advance();
        return y;
    }

    /** Linear interpolation t samples behind the write index (t >= 0): between the sample k = (int) t
        behind it and the one before that. */
    T readFractional (double t) const
    {
        if (capacity == 0)
            return T (0);
        const int k = static_cast<int> (t);
        const double f = t - static_cast<double> (k);
        int i = writeIndex - k;
        if (i < 0)
            i += capacity;
        if (i < 0 || i >= capacity) // a distance beyond the room wraps around it
            i = ((i % capacity) + capacity) % capacity;
        const int j = i == 0 ? capacity - 1 : i - 1;
        // Sample i was written k samples ago, sample j one earlier; older than the last forget() reads 0.
        const T a = k <= fresh ? buffer[static_cast<size_t> (i)] : T (0);
        const T b = k + 1 <= fresh ? buffer[static_cast<size_t> (j)] : T (0);
        return a + (b - a) * static_cast<T> (f);
    }

    float getSampleRate() const { return sampleRate; }
    int getCapacity() const { return capacity; }
    int getReadIndex() const { return readIndex; }
    int getWriteIndex() const { return writeIndex; }
    int getDelaySamples() const { return delaySamples; }
    const T* getBuffer() const { return buffer.get(); }

private:
    void grow (int d)
    {
        long long c = std::max (capacity, 1);
        while (c <= d)
            c *= 2;
        c = std::min<long long> (c, std::numeric_limits<int>::max());
        buffer.reset (new T[static_cast<size_t> (c)]());
        capacity = static_cast<int> (c);
        fresh = capacity;
    }

    void placeReadIndex()
    {
        if (capacity == 0)
        {
            readIndex = writeIndex = 0;
            return;
        }
        readIndex = writeIndex - delaySamples;
        if (readIndex < 0)
            readIndex += capacity;
    }

    float sampleRate;
    std::unique_ptr<T[]> buffer;
    int capacity = 0;
    int readIndex = 0;
    int writeIndex = 0;
    int delaySamples = 0;
    int fresh = 0; // samples written since the last forget(), at most capacity
};

} // namespace Corvane
