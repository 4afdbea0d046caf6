#pragma once

#include <corvane_dsp/DelayLine.h>

#include <cmath>
#include <cstring>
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
        : line (rate >= 100.0f ? static_cast<int> (std::floor (rate / 100.0f)) : 0, rate)
    {
        delayMillis = rate > 0.0f ? std::max (0.0f, static_cast<float> (line.getDelaySamples()) / rate * 1000.0f) : 0.0f;
    }

    void setReadMode (ReadMode mode) { readMode = mode; }
    ReadMode getReadMode() const { return readMode; }

    void setParameter (int index, T value)
    {
        const float rate = line.getSampleRate();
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
            line.resize (s);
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
            return static_cast<T> (std::ceil (static_cast<double> (delayMillis) * line.getSampleRate() / 1000.0));
        if (index == 2)
            return static_cast<T> (mix);
        return T (0);
    }

    void process (const T* input, T* output, int n)
    {
        if (mix == 0.0f)
        {
            // Dry only: the line still takes the input, so switching the delay in later reads the same
            // past; nothing is read from it.
            line.writeBlock (input, n);
            if (output != input && n > 0)
                std::memmove (output, input, sizeof (T) * static_cast<size_t> (n));
            return;
        }
        const T wet = static_cast<T> (mix);
        const T dry = static_cast<T> (1.0f - mix);
        if (readMode == ReadMode::integer)
        {
            for (int i = 0; i < n; ++i)
            {
                const T x = input[i];
                line.writeCurrent (x);
                const T d = line.getCapacity() > 0 ? line.readCurrent() : x;
                line.advance();
                output[i] = x * dry + d * wet;
            }
            return;
        }
        // m samples back from the sample just written: after the advance that sample is one behind the
        // write index, hence m + 1 from it.
        const double m = static_cast<double> (delayMillis * line.getSampleRate() * 0.001f);
        for (int i = 0; i < n; ++i)
        {
            const T x = input[i];
            line.writeCurrent (x);
            line.advance();
            const T d = line.getCapacity() > 0 ? line.readFractional (m + 1.0) : x;
            output[i] = x * dry + d * wet;
        }
    }

    void resetMemory() { line.resetMemory(); }
    void copyMemory (const DelayMixer& other) { line.copyMemory (other.line); }

    /** Keeps the delay time at the new rate. */
    void setSampleRate (float newRate)
    {
        if (newRate == line.getSampleRate() || ! (newRate > 0.0f))
            return;
        line.setSampleRate (newRate);
    }

    const DelayLine<T>& getLine() const { return line; }
    float getDelayMillis() const { return delayMillis; }
    float getMix() const { return mix; }

private:
    DelayLine<T> line;
    float mix = 1.0f;
    float delayMillis = 0.0f;
    ReadMode readMode = ReadMode::integer;
};

} // namespace Corvane
