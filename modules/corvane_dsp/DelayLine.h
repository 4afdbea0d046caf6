#pragma once

#include <corvane_dsp/ZeroedBuffer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace Corvane
{

/** Circular delay line with separate read and write indices.

    A line built for d samples has room for 2d samples (capacity), read index 0 and write index d.
    Invariant: writeIndex - readIndex == delaySamples (mod capacity) and delaySamples < capacity.

    Memory: the buffer is zeroed and resident when allocated, so writes and reads from the audio thread
    never take a page fault. An owner of long lines that are often unused (a delay effect's seconds of
    room) calls takePagesOnFirstWrite() before reserving: the pages then become resident only as the
    line's write position first reaches them, at the price of a small page fault every few hundred
    samples while the line first fills.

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
            buffer = ZeroedBuffer<T> (static_cast<size_t> (capacity), pages);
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
            pages = other.pages;
            buffer = ZeroedBuffer<T> (static_cast<size_t> (std::max (capacity, 0)), pages);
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
        and clears the line when it grows). The room is exactly what is asked for: reserved lines are the
        long ones (seconds of delay, every sample written and so resident), where doubling would leave up
        to half of the line unused. */
    void reserve (int d)
    {
        if (d < capacity)
            return;
        allocate (static_cast<long long> (d) + 1);
        writeIndex = delaySamples % capacity;
        placeReadIndex();
    }

    /** Rooms allocated from now on take memory only where they are written (see the class note); for long
        lines that are often unused. */
    void takePagesOnFirstWrite() { pages = ZeroedBuffer<T>::Pages::onFirstWrite; }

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

    //==============================================================================
    // Block access: reads of several consecutive sample steps at once, for owners that write a block
    // first and read it afterwards.

    /** Where the line writes next and how many samples it has counted since the last forget(). */
    struct Mark
    {
        int writeIndex;
        int fresh;
    };

    Mark getMark() const { return { writeIndex, fresh }; }

    /** The mark steps samples after m (steps >= 0). */
    Mark markAfter (Mark m, int steps) const
    {
        if (capacity == 0)
            return m;
        long long w = static_cast<long long> (m.writeIndex) + steps;
        if (w >= capacity)
            w = w - capacity < capacity ? w - capacity : w % capacity; // a division only for long steps
        return { static_cast<int> (w), static_cast<int> (std::min<long long> (capacity, static_cast<long long> (m.fresh) + steps)) };
    }

    /** Whether readFractionalBlock (from, t, n, ...) may read t samples back over n steps: t at least 1
        and the values it reads not yet overwritten (t + n + 1 samples fit the capacity). */
    bool canReadFractionalBlock (double t, int n) const
    {
        return t >= 1.0 && t + static_cast<double> (n) + 1.0 <= static_cast<double> (capacity);
    }

    /** For i = 0 .. n - 1, out[i] = combine (out[i], v) with v the value readFractional (t) returned (or
        would have returned) when the line stood at markAfter (from, i). The line must have advanced at
        least as far as the last of those steps, and canReadFractionalBlock (t, n) must hold. combine
        takes scalars and, for double lines, pairs of doubles (GCC vector extension), lane by lane. */
    template <typename Combine>
    void readFractionalBlock (Mark from, double t, int n, T* out, Combine&& combine) const
    {
        const int k = static_cast<int> (t);
        const T f = static_cast<T> (t - static_cast<double> (k));
        // Samples older than the last forget() read as 0: the newer of the pair (k back) becomes readable
        // at step k - fresh, the older one (k + 1 back) a step later; a full line reads everything.
        const int newerFrom = from.fresh >= capacity ? 0 : std::max (0, std::min (n, k - from.fresh));
        const int olderFrom = from.fresh >= capacity ? 0 : std::max (0, std::min (n, k + 1 - from.fresh));
        int i = 0;
        for (; i < newerFrom; ++i)
            out[i] = combine (out[i], T (0) + (T (0) - T (0)) * f);
        int p = from.writeIndex + i - k; // index of the newer sample at step i
        if (p < 0)
            p += capacity;
        const T* b = buffer.get();
        for (; i < olderFrom; ++i)
        {
            const T a = b[p];
            out[i] = combine (out[i], a + (T (0) - a) * f);
            if (++p == capacity)
                p = 0;
        }
        while (i < n)
        {
            if (p == 0)
            {
                out[i] = combine (out[i], b[0] + (b[capacity - 1] - b[0]) * f);
                ++i;
                p = 1;
                continue;
            }
            const int run = std::min (n - i, capacity - p);
            combineInterpolated (b + p, f, out + i, run, combine);
            i += run;
            p += run;
            if (p == capacity)
                p = 0;
        }
    }

    /** Every line position, for owners that run the per-sample steps themselves on a block (with
        indices of their own, then advance (n)). */
    T* data() { return buffer.get(); }
    const T* data() const { return buffer.get(); }

    /** n calls of advance() at once (n >= 0). */
    void advance (int n)
    {
        if (capacity == 0 || n <= 0)
            return;
        const int step = n % capacity;
        readIndex += step;
        if (readIndex >= capacity)
            readIndex -= capacity;
        writeIndex += step;
        if (writeIndex >= capacity)
            writeIndex -= capacity;
        fresh = static_cast<int> (std::min<long long> (capacity, static_cast<long long> (fresh) + n));
    }

    /** The age of the sample readCurrent() reads: the delay, or a whole turn for a delay of 0. */
    int getCurrentAge() const { return delaySamples > 0 ? delaySamples : capacity; }

    /** The number of samples written since the last forget(), at most the capacity: reads reaching no
        further back than this see what was written. */
    int getFreshCount() const { return fresh; }

    /** Writes n samples, each followed by advance(). */
    void writeBlock (const T* x, int n)
    {
        if (capacity == 0 || n <= 0)
            return;
        for (int i = 0; i < n;)
        {
            const int run = std::min (n - i, capacity - writeIndex);
            std::copy (x + i, x + i + run, buffer.get() + writeIndex);
            i += run;
            writeIndex += run;
            if (writeIndex == capacity)
                writeIndex = 0;
        }
        readIndex = writeIndex - delaySamples;
        if (readIndex < 0)
            readIndex += capacity;
        fresh = static_cast<int> (std::min<long long> (capacity, static_cast<long long> (fresh) + n));
    }

    float getSampleRate() const { return sampleRate; }
    int getCapacity() const { return capacity; }
    int getReadIndex() const { return readIndex; }
    int getWriteIndex() const { return writeIndex; }
    int getDelaySamples() const { return delaySamples; }
    const T* getBuffer() const { return buffer.get(); }

private:
    /** out[r] = combine (out[r], newer[r] + (newer[r - 1] - newer[r]) * f) for r = 0 .. run - 1, two lanes
        at a time for double (the same arithmetic, lane by lane). */
    template <typename Combine>
    static void combineInterpolated (const T* newer, T f, T* out, int run, Combine& combine)
    {
        int r = 0;
        if constexpr (std::is_same_v<T, double>)
        {
            typedef double Pair __attribute__ ((vector_size (16)));
            for (; r + 2 <= run; r += 2)
            {
                Pair a, b, o;
                std::memcpy (&a, newer + r, sizeof (Pair));
                std::memcpy (&b, newer + r - 1, sizeof (Pair));
                std::memcpy (&o, out + r, sizeof (Pair));
                o = combine (o, a + (b - a) * f);
                std::memcpy (out + r, &o, sizeof (Pair));
            }
        }
        for (; r < run; ++r)
            out[r] = combine (out[r], newer[r] + (newer[r - 1] - newer[r]) * f);
    }

    void grow (int d)
    {
        long long c = std::max (capacity, 1);
        while (c <= d)
            c *= 2;
        allocate (c);
    }

    /** A zeroed buffer of c samples (at most 2^31 - 1). */
    void allocate (long long c)
    {
        c = std::min<long long> (c, std::numeric_limits<int>::max());
        buffer = ZeroedBuffer<T> (static_cast<size_t> (c), pages);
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
    typename ZeroedBuffer<T>::Pages pages = ZeroedBuffer<T>::Pages::now;
    ZeroedBuffer<T> buffer;
    int capacity = 0;
    int readIndex = 0;
    int writeIndex = 0;
    int delaySamples = 0;
    int fresh = 0; // samples written since the last forget(), at most capacity
};

} // namespace Corvane
