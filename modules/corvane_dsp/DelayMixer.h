#pragma once

#include <corvane_dsp/DelayLine.h>

#include <cmath>
#include <limits>

namespace Corvane
{

/** A delay line with a dry/wet mix, driven by index like the other crossfaded DSP objects:
    parameter 0 is the delay in milliseconds, 1 the delay in samples, 2 the share of the delayed signal.
    Built with a rate fs it delays by 10 ms (floor(fs / 100) samples) with the mix at 1.

    Two read modes: the integer read delays by exactly delaySamples; the fractional read delays by
    delayMillis x rate samples with linear interpolation (the same for a whole number of samples).
*/
template <typename T>
class DelayMixer
{
public:
    enum class ReadMode
    {
        integer,
        fractional
    };

    explicit DelayMixer (float rate)
        : line (rate, rate >= 100.0f ? static_cast<int> (std::floor (rate / 100.0f)) : 0,
                rate >= 100.0f ? 2 * static_cast<int> (std::floor (rate / 100.0f)) : 0)
    {
        delayMillis = rate > 0.0f ? std::max (0.0f, static_cast<float> (line.delaySamples) / rate * 1000.0f) : 0.0f;
    }

    void setReadMode (ReadMode mode) { readMode = mode; }
    ReadMode getReadMode() const { return readMode; }

    void setParameter (int index, T value)
    {
        const float rate = line.sampleRate;
        if (index == 0 || index == 1)
        {
            double computed = 0.0;
            int s = 0;
            if (index == 0)
            {
                computed = std::ceil (static_cast<double> (value) * rate / 1000.0);
                s = computed > 0.0 && computed <= static_cast<double> (std::numeric_limits<int>::max()) ? static_cast<int> (computed) : 0;
            }
            else
            {
                computed = std::isfinite (static_cast<double> (value)) ? std::trunc (static_cast<double> (value)) : 0.0;
                s = computed > 0.0 && computed <= static_cast<double> (std::numeric_limits<int>::max()) ? static_cast<int> (computed) : 0;
            }
            line.setDelay (s);
            delayMillis = rate > 0.0f ? std::max (0.0f, static_cast<float> (std::max (computed, 1.0) / rate * 1000.0)) : 0.0f;
        }
        else if (index == 2)
            mix = static_cast<float> (value);
    }

    T getParameter (int index) const
    {
        if (index == 0)
            return static_cast<T> (delayMillis);
        if (index == 1)
            return static_cast<T> (std::ceil (static_cast<double> (delayMillis) * line.sampleRate / 1000.0));
        if (index == 2)
            return static_cast<T> (mix);
        return T (0);
    }

    void process (const T* input, T* output, int n)
    {
        if (line.capacity == 0)
        {
            for (int i = 0; i < n; ++i)
                output[i] = input[i] * static_cast<T> (1.0f - mix);
            return;
        }
        const T wet = static_cast<T> (mix);
        const T dry = static_cast<T> (1.0f - mix);
        const int capacity = line.capacity;
        T* buffer = line.buffer.data();
        if (readMode == ReadMode::integer)
        {
            for (int i = 0; i < n; ++i)
            {
                const T x = input[i];
                buffer[line.writeIndex] = x;
                const T d = buffer[line.readIndex];
                line.writeIndex = line.writeIndex + 1 == capacity ? 0 : line.writeIndex + 1;
                line.readIndex = line.readIndex + 1 == capacity ? 0 : line.readIndex + 1;
                output[i] = x * dry + d * wet;
            }
            return;
        }
        const float m = delayMillis * line.sampleRate * 0.001f;
        const int o = static_cast<int> (m);
        const T fraction = static_cast<T> (m - static_cast<float> (o));
        for (int i = 0; i < n; ++i)
        {
            const T x = input[i];
            buffer[line.writeIndex] = x;
            line.writeIndex = line.writeIndex + 1 == capacity ? 0 : line.writeIndex + 1;
            line.readIndex = line.readIndex + 1 == capacity ? 0 : line.readIndex + 1;
            const T a = buffer[wrap (line.writeIndex - 1 - o, capacity)];
            const T b = buffer[wrap (line.writeIndex - 2 - o, capacity)];
            output[i] = x * dry + (a + (b - a) * fraction) * wet;
        }
    }

    void resetMemory() { line.resetMemory(); }
    void copyMemory (const DelayMixer& other) { line.copyMemory (other.line); }

    /** Keeps the delay time at the new rate. */
    void setSampleRate (float newRate)
    {
        if (newRate == line.sampleRate || ! (newRate > 0.0f))
            return;
        line.sampleRate = newRate;
        const double samples = std::ceil (static_cast<double> (delayMillis) * newRate / 1000.0);
        line.setDelay (samples > 0.0 && samples < 1.0e9 ? static_cast<int> (samples) : 0);
    }

    const DelayLine<T>& getLine() const { return line; }
    float getDelayMillis() const { return delayMillis; }
    float getMix() const { return mix; }

private:
    static int wrap (int index, int capacity)
    {
        index %= capacity;
        return index < 0 ? index + capacity : index;
    }

    DelayLine<T> line;
    float mix = 1.0f;
    float delayMillis = 0.0f;
    ReadMode readMode = ReadMode::integer;
};

} // namespace Corvane
