#pragma once

#include <corvane_dsp/DelayLine.h>
#include <corvane_dsp/FractionalTappedDelayLine.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Corvane
{

/** Plate reverberator after Dattorro's figure-of-eight tank: pre-delay, bandwidth one-pole, four input
    diffusers, two cross-coupled tank halves (modulated allpass, delay, damping one-pole, allpass, delay),
    fourteen output taps, and two tapped lines of early reflections.

    Coefficients and memory are double. Parameters by index: 0 pre-delay (ms), 1 early-reflection level,
    2 bandwidth, 3 decay, 4 damping, 5 density, 6 time scale, 7 modulation depth, 8 dry gain, 9 wet gain.

    Real time: per-sample processing allocates nothing. Pre-delay and time scale changes only move read
    indices as long as the lines have room; reserve() gives them room for the largest values the owner
    allows, outside processing.
*/
template <typename T>
class DattorroReverb
{
public:
    /** y = inputCoefficient * x + feedbackCoefficient * state; y becomes the state. */
    struct OnePole
    {
        double inputCoefficient;
        double feedbackCoefficient;
        double state;
        float rate;

        double process (double x)
        {
            state = inputCoefficient * x + feedbackCoefficient * state;
            return state;
        }

        void set (double input, double feedback)
        {
            inputCoefficient = input;
            feedbackCoefficient = feedback;
        }

        /** Keeps the cut-off f of the mapping coefficient = x / (1 + x), x = 2 pi f / rate. */
        void setRate (float newRate)
        {
            constexpr double twoPi = 6.283185307179586;
            const double c = std::min (inputCoefficient, 0.999999);
            const float f = static_cast<float> (c / ((1.0 - c) * twoPi / static_cast<double> (rate)));
            const double x = (twoPi / static_cast<double> (newRate)) * static_cast<double> (f);
            inputCoefficient = x / (x + 1.0);
            feedbackCoefficient = 1.0 - inputCoefficient;
            rate = newRate;
        }
    };

    /** An allpass stage: its line, its coefficient and its length in milliseconds at time scale 1. */
    struct Allpass
    {
        Allpass (float lengthMillis, double g, float rate)
            : line (samplesFor (static_cast<double> (lengthMillis), 1.0, static_cast<double> (rate)), rate)
            , coefficient (g)
            , length (lengthMillis)
        {
        }

        static int samplesFor (double millis, double scale, double rate)
        {
            const double s = std::ceil (millis * scale * rate / 1000.0);
            if (! (s > 0.0) || s > static_cast<double> (std::numeric_limits<int>::max()))
                return 0;
            return static_cast<int> (s);
        }

        /** y = g u + delayed; the line stores u - g y. */
        double process (double u)
        {
            const double t = line.readCurrent();
            const double y = coefficient * u + t;
            line.writeCurrent (u - coefficient * y);
            line.advance();
            return y;
        }

        DelayLine<T> line;
        double coefficient;
        float length;
    };

    enum Parameter
    {
        preDelayParameter = 0,
        earlyReflectionsParameter,
        bandwidthParameter,
        decayParameter,
        dampingParameter,
        densityParameter,
        timeScaleParameter,
        modulationParameter,
        dryGainParameter,
        wetGainParameter,
        numParameters
    };

    enum TankLine
    {
        left1 = 0,
        left2 = 1,
        right1 = 2,
        right2 = 3
    };

    enum AllpassIndex
    {
        diffuser1 = 0,
        diffuser2,
        diffuser3,
        diffuser4,
        tankLeft1,
        tankLeft2,
        tankRight1,
        tankRight2
    };

    static constexpr double leftTapMillis[7] = { 8.93787, 99.92943, 64.27875, 67.06763, 66.86603, 6.28339, 35.81868 };
    static constexpr double rightTapMillis[7] = { 11.86116, 121.8709, 41.26205, 89.81553, 70.93175, 11.25634, 4.06572 };
    static constexpr double excursionMillis = 0.53761;

    /** The early lines' own delay at 44100 Hz: 200 ms, three times the longest early tap (67.1 ms), so that
        blocks of several thousand samples still run whole (a tap plus a block must fit the line's room of
        twice this), without a second of memory per line that no tap reads. */
    static constexpr int earlyLineSamples = 8820;

    explicit DattorroReverb (float r)
        : sampleRate (r)
        , lfoPeriodSamples (static_cast<int> (r))
        , lfoPhaseIncrement (1.0 / static_cast<double> (r))
        , earlyLeft (earlyLineSamples, 44100.0f)
        , earlyRight (earlyLineSamples, 44100.0f)
        , preDelayLine (static_cast<int> (std::ceil (10.0f * r / 1000.0f)), r)
        , tankDelays { { DelayLine<T> (DelayLine<T>::millisToSamples (149.62534, r), r),
                         DelayLine<T> (DelayLine<T>::millisToSamples (124.99579, r), r),
                         DelayLine<T> (DelayLine<T>::millisToSamples (141.6955, r), r),
                         DelayLine<T> (DelayLine<T>::millisToSamples (106.28003, r), r) } }
        , bandwidthFilter { static_cast<double> (0.9995f), static_cast<double> (1.0f - 0.9995f), 0.0, r }
        , dampingFilters { { { static_cast<double> (0.0005f), static_cast<double> (1.0f - 0.0005f), 0.0, r },
                             { static_cast<double> (0.0005f), static_cast<double> (1.0f - 0.0005f), 0.0, r } } }
        , earlyFilters { { { 0.12470798082478986, 0.8752920191752102, 0.0, 44100.0f },
                           { 0.12470798082478986, 0.8752920191752102, 0.0, 44100.0f } } }
        , allpasses { { Allpass (4.77134f, -0.75, r), Allpass (3.5953f, -0.75, r), Allpass (12.7348f, 0.625, r),
                        Allpass (9.30748f, 0.625, r), Allpass (23.11749f, static_cast<double> (0.7f), r),
                        Allpass (60.48183f, 0.5, r), Allpass (31.04733f, static_cast<double> (0.7f), r),
                        Allpass (89.24431f, 0.5, r) } }
    {
        calculateTaps (r);
        updateLfoRotation();
        earlyLeft.addTapMillis (19.7, 0.51);
        earlyLeft.addTapMillis (29.3, 0.44);
        earlyLeft.addTapMillis (37.8, 0.32);
        earlyLeft.addTapMillis (42.2, 0.25);
        earlyLeft.addTapMillis (67.1, 0.17);
        earlyRight.addTapMillis (13.3, 0.47);
        earlyRight.addTapMillis (18.2, 0.33);
        earlyRight.addTapMillis (20.9, 0.22);
        earlyRight.addTapMillis (24.3, 0.15);
        earlyRight.addTapMillis (43.1, 0.05);
    }

    //==============================================================================
    void setParameter (int index, double value)
    {
        switch (index)
        {
            case preDelayParameter: setPreDelay (value); break;
            case earlyReflectionsParameter: earlyReflections = value; break;
            case bandwidthParameter:
            {
                bandwidth = value;
                bandwidthFilter.set (value, 1.0 - value);
                const double b = 9.0 * value / (8.0 * value + 1.0);
                earlyFilters[0].set (b, 1.0 - b);
                earlyFilters[1].set (b, 1.0 - b);
                break;
            }
            case decayParameter:
            {
                decay = value;
                const double g = std::min (std::max (value + 0.15, 0.25), 0.5);
                allpasses[tankLeft2].coefficient = g;
                allpasses[tankRight2].coefficient = g;
                break;
            }
            case dampingParameter:
                damping = value;
                dampingFilters[0].set (1.0 - value, value);
                dampingFilters[1].set (1.0 - value, value);
                break;
            case densityParameter:
                density = value;
                allpasses[tankLeft1].coefficient = value;
                allpasses[tankRight1].coefficient = value;
                break;
            case timeScaleParameter: setTimeScale (value); break;
            case modulationParameter: modulation = value; break;
            case dryGainParameter: dryGain = value; break;
            case wetGainParameter: wetGain = value; break;
            default: break;
        }
    }

    double getParameter (int index) const
    {
        switch (index)
        {
            case preDelayParameter: return preDelay;
            case earlyReflectionsParameter: return earlyReflections;
            case bandwidthParameter: return bandwidth;
            case decayParameter: return decay;
            case dampingParameter: return damping;
            case densityParameter: return density;
            case timeScaleParameter: return timeScale;
            case modulationParameter: return modulation;
            case dryGainParameter: return dryGain;
            case wetGainParameter: return wetGain;
            default: return 0.0;
        }
    }

    /** Pre-delay in milliseconds; 0 or less still delays by one sample. */
    void setPreDelay (double ms)
    {
        preDelay = ms;
        preDelayLine.resize (ms > 0.0 ? DelayLine<T>::millisToSamples (ms, static_cast<double> (preDelayLine.getSampleRate())) : 1);
    }

    /** Scales the eight allpass lines, the output taps and the excursion. */
    void setTimeScale (double s)
    {
        for (auto& a : allpasses)
            a.line.resize (Allpass::samplesFor (static_cast<double> (a.length), s, static_cast<double> (a.line.getSampleRate())));
        timeScale = s;
        calculateTaps (sampleRate);
    }

    void calculateTaps (float r)
    {
        for (int i = 0; i < 7; ++i)
        {
            outputTaps[i] = std::max (0.0, leftTapMillis[i] * timeScale * static_cast<double> (r) / 1000.0);
            outputTaps[7 + i] = std::max (0.0, rightTapMillis[i] * timeScale * static_cast<double> (r) / 1000.0);
        }
        const double e = std::ceil (timeScale * excursionMillis * static_cast<double> (r) / 1000.0);
        excursion = ! (e > 0.0) || e > static_cast<double> (std::numeric_limits<int>::max()) ? 0 : static_cast<int> (e);
    }

    /** New rate: every delay keeps its time, every one-pole its cut-off; the memory is cleared. */
    void setSampleRate (float r)
    {
        sampleRate = r;
        lfoPeriodSamples = static_cast<int> (static_cast<double> (r) / lfoFrequency);
        lfoPhaseIncrement = 1.0 / (static_cast<double> (r) / lfoFrequency);
        updateLfoRotation();
        earlyLeft.setSampleRate (r);
        earlyRight.setSampleRate (r);
        preDelayLine.setSampleRate (r);
        for (auto& line : tankDelays)
            line.setSampleRate (r);
        bandwidthFilter.setRate (r);
        dampingFilters[0].setRate (r);
        dampingFilters[1].setRate (r);
        earlyFilters[0].setRate (r);
        earlyFilters[1].setRate (r);
        for (auto& a : allpasses)
            a.line.setSampleRate (r);
        calculateTaps (r);
        resetMemory();
    }

    /** Room for pre-delays up to maxPreDelayMillis and time scales up to maxTimeScale at the current rate,
        so that later changes within those bounds allocate nothing. Outside processing; clears lines that grow. */
    void reserve (double maxPreDelayMillis, double maxTimeScale)
    {
        preDelayLine.reserve (std::max (1, DelayLine<T>::millisToSamples (maxPreDelayMillis, static_cast<double> (preDelayLine.getSampleRate()))));
        for (auto& a : allpasses)
            a.line.reserve (Allpass::samplesFor (static_cast<double> (a.length), maxTimeScale, static_cast<double> (a.line.getSampleRate())));
    }

    void resetMemory()
    {
        lfoPhase = lfoInitialPhase;
        // The lines forget their content in constant time (they read as zeros), so switching the reverb
        // on costs the audio thread nothing however much pre-delay room is reserved.
        earlyLeft.getLine().forget();
        earlyRight.getLine().forget();
        preDelayLine.forget();
        for (auto& line : tankDelays)
            line.forget();
        for (auto& a : allpasses)
            a.line.forget();
        bandwidthFilter.state = 0.0;
        dampingFilters[0].state = dampingFilters[1].state = 0.0;
        earlyFilters[0].state = earlyFilters[1].state = 0.0;
    }

    /** Copies the audio state of a reverberator built and set alike. */
    void copyMemory (const DattorroReverb& other)
    {
        lfoPhase = other.lfoPhase;
        earlyLeft.copyMemory (other.earlyLeft);
        earlyRight.copyMemory (other.earlyRight);
        preDelayLine.copyMemory (other.preDelayLine);
        for (size_t i = 0; i < tankDelays.size(); ++i)
            tankDelays[i].copyMemory (other.tankDelays[i]);
        for (size_t i = 0; i < allpasses.size(); ++i)
            allpasses[i].line.copyMemory (other.allpasses[i].line);
        bandwidthFilter.state = other.bandwidthFilter.state;
        for (int i = 0; i < 2; ++i)
        {
            dampingFilters[i].state = other.dampingFilters[i].state;
            earlyFilters[i].state = other.earlyFilters[i].state;
        }
    }

    //==============================================================================
    /** One sample through pre-delay, input diffusion and both tank halves. */
    void processTank (double left, double right) { runTank (left, right, nextOscillatorValue()); }

    double calculateLeftOutput() const
    {
        const auto& t = outputTaps;
        return outputGain
               * (tap (tankDelays[right1], t[0]) + tap (tankDelays[right1], t[1]) - tap (allpasses[tankRight2].line, t[2])
                  + tap (tankDelays[right2], t[3]) - tap (tankDelays[left1], t[4]) - tap (allpasses[tankLeft2].line, t[5])
                  - tap (tankDelays[left2], t[6]));
    }

    double calculateRightOutput() const
    {
        const auto& t = outputTaps;
        return outputGain
               * (tap (tankDelays[left1], t[7]) + tap (tankDelays[left1], t[8]) - tap (allpasses[tankLeft2].line, t[9])
                  + tap (tankDelays[left2], t[10]) - tap (tankDelays[right1], t[11]) - tap (allpasses[tankRight2].line, t[12])
                  - tap (tankDelays[right2], t[13]));
    }

    //==============================================================================
    /** Mono: both sides of the reverberator summed into one output. */
    void process (const T* in, T* out, int n) { processBlocks<Layout::mono> (in, in, out, nullptr, n); }

    /** Mono input, stereo output. */
    void process (const T* in, T* outLeft, T* outRight, int n)
    {
        processBlocks<Layout::stereo> (in, in, outLeft, outRight, n);
    }

    /** Stereo; without a right input the left one feeds both sides. */
    void process (const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n)
    {
        processBlocks<Layout::stereo> (inLeft, inRight != nullptr ? inRight : inLeft, outLeft, outRight, n);
    }

    //==============================================================================
    float getSampleRate() const { return sampleRate; }
    int getExcursion() const { return excursion; }
    double getOutputTap (int i) const { return outputTaps[i]; }
    const Allpass& getAllpass (int i) const { return allpasses[static_cast<size_t> (i)]; }
    const DelayLine<T>& getTankDelay (int i) const { return tankDelays[static_cast<size_t> (i)]; }
    const DelayLine<T>& getPreDelayLine() const { return preDelayLine; }
    const FractionalTappedDelayLine<T>& getEarlyLine (int side) const { return side == 0 ? earlyLeft : earlyRight; }
    const OnePole& getBandwidthFilter() const { return bandwidthFilter; }
    const OnePole& getDampingFilter (int side) const { return dampingFilters[static_cast<size_t> (side)]; }
    const OnePole& getEarlyFilter (int side) const { return earlyFilters[static_cast<size_t> (side)]; }
    void setLfoShape (int shape) { lfoShape = shape; }
    double getLfoPhase() const { return lfoPhase; }

    /** Moves the modulation on by samples, as processing that many samples would (the lines untouched):
        an owner that stops running a silent reverb keeps its modulation in time. */
    void advanceLfo (std::int64_t samples)
    {
        if (samples <= 0)
            return;
        lfoPhase += static_cast<double> (samples) * lfoPhaseIncrement;
        if (lfoPhase >= 1.0)
            lfoPhase -= std::floor (lfoPhase);
    }

private:
    enum class Layout
    {
        mono,   // both sides summed into one output
        stereo, // a left and a right output
    };

    /** Samples run together by the block path; its scratch arrays live on the stack. */
    static constexpr int blockLength = 64;

    /** Samples between two exact evaluations of the sine oscillator; the rotation in between drifts by
        about one rounding per sample. */
    static constexpr int oscillatorResync = blockLength;

    static double tap (const DelayLine<T>& line, double position) { return static_cast<double> (line.readFractional (position)); }

    void stepLfoPhase()
    {
        lfoPhase += lfoPhaseIncrement;
        if (lfoPhase >= 1.0)
            lfoPhase -= std::floor (lfoPhase);
    }

    /** The oscillator's value at the current phase (by lfoShape), then the phase moves on one sample. */
    double nextOscillatorValue()
    {
        constexpr double twoPi = 6.283185307179586;
        double o = 0.0;
        switch (lfoShape)
        {
            case 0: o = std::sin (twoPi * lfoPhase); break;
            case 1: o = lfoPhase < 0.5 ? 1.0 : -1.0; break;
            case 2: o = 2.0 * lfoPhase - 1.0; break;
            case 3: o = 1.0 - 2.0 * lfoPhase; break;
            case 4: o = lfoPhase < 0.5 ? 4.0 * lfoPhase - 1.0 : 3.0 - 4.0 * lfoPhase; break;
            default: break;
        }
        stepLfoPhase();
        return o;
    }

    /** The sine oscillator's rotation per sample, for the block path. */
    void updateLfoRotation()
    {
        constexpr double twoPi = 6.283185307179586;
        lfoRotationCos = std::cos (twoPi * lfoPhaseIncrement);
        lfoRotationSin = std::sin (twoPi * lfoPhaseIncrement);
    }

    /** processTank with the oscillator's value o for this sample given (its phase already moved on). */
    void runTank (double left, double right, double o)
    {
        const double m = (o * lfoAmplitude + lfoOffset) * modulation;

        preDelayLine.writeCurrent (static_cast<T> ((left + right) * 0.5));
        double x = static_cast<double> (preDelayLine.readCurrent());
        preDelayLine.advance();

        x = bandwidthFilter.process (x);
        for (int i = diffuser1; i <= diffuser4; ++i)
            x = allpasses[static_cast<size_t> (i)].process (x);
        const double v = x;

        const double endLeft = static_cast<double> (tankDelays[left2].readCurrent());
        const double endRight = static_cast<double> (tankDelays[right2].readCurrent());
        const double modulatedTap = 1.0 + static_cast<double> (excursion) * m;

        runHalf (decay * endRight + v, modulatedTap, allpasses[tankLeft1], tankDelays[left1], dampingFilters[0],
                 allpasses[tankLeft2], tankDelays[left2]);
        runHalf (decay * endLeft + v, modulatedTap, allpasses[tankRight1], tankDelays[right1], dampingFilters[1],
                 allpasses[tankRight2], tankDelays[right2]);
    }

    /** The line each output tap reads (the order of calculateLeftOutput and calculateRightOutput). */
    const DelayLine<T>& outputTapLine (int i) const
    {
        static constexpr int lines[14] = { 2, 2, 6, 3, 0, 5, 1, 0, 0, 5, 1, 2, 6, 3 }; // 0-3 tank delays, 5-6 allpass lines
        const int l = lines[i];
        return l < 4 ? tankDelays[static_cast<size_t> (l)] : allpasses[static_cast<size_t> (l == 5 ? tankLeft2 : tankRight2)].line;
    }

    /** Whether n samples can run as one block: every early and output tap at least a sample back and read
        before the block's writes reach it. Otherwise the samples run one by one. */
    bool canRunBlock (int n) const
    {
        for (int i = 0; i < 14; ++i)
            if (! outputTapLine (i).canReadFractionalBlock (outputTaps[i], n))
                return false;
        for (const auto* early : { &earlyLeft, &earlyRight })
            for (int i = 0; i < early->getTapCount(); ++i)
                if (! early->getLine().canReadFractionalBlock (early->getTapDelay (i), n))
                    return false;
        return true;
    }

    /** A line's read and write positions while the tank runs a stretch in which neither wraps: sample i
        of the stretch reads from[i] and writes to[i]. */
    struct Stretch
    {
        explicit Stretch (DelayLine<T>& line)
            : from (line.data() + line.getReadIndex()), to (line.data() + line.getWriteIndex())
        {
        }

        /** Samples before the read or the write position wraps. */
        static int room (const DelayLine<T>& line)
        {
            return line.getCapacity() - std::max (line.getReadIndex(), line.getWriteIndex());
        }

        /** y = g u + delayed; the line stores u - g y. */
        double allpass (int i, double u, double g)
        {
            const double t = static_cast<double> (from[i]);
            const double y = g * u + t;
            to[i] = static_cast<T> (u - g * y);
            return y;
        }

        const T* from = nullptr;
        T* to = nullptr;
    };

    /** readFractional (t) of a line whose write position is `write` (after the sample's advance), for
        0 <= t and t + 1 < capacity. */
    static double fractional (const T* buffer, int capacity, int write, double t)
    {
        const int k = static_cast<int> (t);
        const double f = t - static_cast<double> (k);
        int i = write - k;
        if (i >= capacity)
            i -= capacity;
        else if (i < 0)
            i += capacity;
        const int j = i == 0 ? capacity - 1 : i - 1;
        const T a = buffer[i];
        return static_cast<double> (a + (buffer[j] - a) * static_cast<T> (f));
    }

    /** Whether every tank read of the next blockLength samples reaches only samples written since the
        lines were last cleared, and the modulated reads stay inside their lines, whatever the oscillator
        does: then the tank may run on raw line positions. */
    bool tankIsWarm() const
    {
        const auto warm = [] (const DelayLine<T>& line) { return line.getCapacity() > 0 && line.getCurrentAge() <= line.getFreshCount(); };
        if (! warm (preDelayLine))
            return false;
        for (const auto& line : tankDelays)
            if (! warm (line))
                return false;
        for (const auto& a : allpasses)
            if (! warm (a.line))
                return false;
        // The modulated tap is 1 + excursion * m, m between 0 and the depth (a little beyond for rounding).
        const double swing = static_cast<double> (excursion) * modulation * 1.001;
        const double nearest = 1.0 + std::min (swing, 0.0) - 1.0e-6;
        const double farthest = 1.0 + std::max (swing, 0.0) + 1.0e-6;
        if (! (nearest >= 0.0 && farthest < 1.0e9)) // also not a number
            return false;
        for (const int i : { tankLeft1, tankRight1 })
        {
            const auto& line = allpasses[static_cast<size_t> (i)].line;
            if (! (farthest + 2.0 <= static_cast<double> (std::min (line.getFreshCount(), line.getCapacity() - 1))))
                return false;
        }
        return true;
    }

    /** The shortest room before a position of one of the lines wraps, at most n. */
    template <size_t count>
    static int stretchLength (const std::array<DelayLine<T>*, count>& lines, int n)
    {
        for (const auto* line : lines)
            n = std::min (n, Stretch::room (*line));
        return n;
    }

    /** n samples of processTank with the sine oscillator, on raw line positions (tankIsWarm() holds),
        in three passes over the block: the oscillator, the input path (pre-delay, bandwidth, diffusers),
        which nothing in the tank feeds back into, then the two tank halves. Each value is computed with
        processTank's arithmetic in its order, except the sine: a rotating phasor, set from the exact sine
        of the phase every oscillatorResync samples. The line passes are cut into stretches in which no
        line position wraps. */
    void runWarmTank (const double* left, const double* right, int n)
    {
        double depths[blockLength]; // m of processTank
        {
            constexpr double twoPi = 6.283185307179586;
            const double rc = lfoRotationCos, rs = lfoRotationSin, increment = lfoPhaseIncrement;
            const double amplitude = lfoAmplitude, offset = lfoOffset, depth = modulation;
            double phase = lfoPhase, sine = 0.0, cosine = 1.0;
            for (int i = 0; i < n; ++i)
            {
                if (i % oscillatorResync == 0)
                {
                    sine = std::sin (twoPi * phase);
                    cosine = std::cos (twoPi * phase);
                }
                depths[i] = (sine * amplitude + offset) * depth;
                phase += increment;
                if (phase >= 1.0)
                    phase -= std::floor (phase);
                const double nextSine = sine * rc + cosine * rs;
                cosine = cosine * rc - sine * rs;
                sine = nextSine;
            }
            lfoPhase = phase;
        }

        double diffused[blockLength]; // v of processTank
        {
            const std::array<DelayLine<T>*, 5> lines { &preDelayLine, &allpasses[diffuser1].line, &allpasses[diffuser2].line,
                                                       &allpasses[diffuser3].line, &allpasses[diffuser4].line };
            const double g1 = allpasses[diffuser1].coefficient, g2 = allpasses[diffuser2].coefficient,
                         g3 = allpasses[diffuser3].coefficient, g4 = allpasses[diffuser4].coefficient;
            const double bwIn = bandwidthFilter.inputCoefficient, bwBack = bandwidthFilter.feedbackCoefficient;
            double bwState = bandwidthFilter.state;
            for (int done = 0; done < n;)
            {
                const int length = stretchLength (lines, n - done);
                Stretch pre (*lines[0]), d1 (*lines[1]), d2 (*lines[2]), d3 (*lines[3]), d4 (*lines[4]);
                const double* l = left + done;
                const double* r = right + done;
                double* v = diffused + done;
                for (int i = 0; i < length; ++i)
                {
                    pre.to[i] = static_cast<T> ((l[i] + r[i]) * 0.5);
                    bwState = bwIn * static_cast<double> (pre.from[i]) + bwBack * bwState;
                    v[i] = d4.allpass (i, d3.allpass (i, d2.allpass (i, d1.allpass (i, bwState, g1), g2), g3), g4);
                }
                for (auto* line : lines)
                    line->advance (length);
                done += length;
            }
            bandwidthFilter.state = bwState;
        }

        const std::array<DelayLine<T>*, 8> lines { &allpasses[tankLeft1].line, &allpasses[tankRight1].line,
                                                   &allpasses[tankLeft2].line, &allpasses[tankRight2].line,
                                                   &tankDelays[left1], &tankDelays[left2], &tankDelays[right1], &tankDelays[right2] };
        const double gModL = allpasses[tankLeft1].coefficient, gModR = allpasses[tankRight1].coefficient;
        const double gApL = allpasses[tankLeft2].coefficient, gApR = allpasses[tankRight2].coefficient;
        const double dLIn = dampingFilters[0].inputCoefficient, dLBack = dampingFilters[0].feedbackCoefficient;
        const double dRIn = dampingFilters[1].inputCoefficient, dRBack = dampingFilters[1].feedbackCoefficient;
        double dLState = dampingFilters[0].state, dRState = dampingFilters[1].state;
        const double dec = decay, swing = static_cast<double> (excursion);
        const T* modLBuffer = lines[0]->data();
        const T* modRBuffer = lines[1]->data();
        const int modLCapacity = lines[0]->getCapacity(), modRCapacity = lines[1]->getCapacity();
        for (int done = 0; done < n;)
        {
            const int length = stretchLength (lines, n - done);
            Stretch modL (*lines[0]), modR (*lines[1]), apL (*lines[2]), apR (*lines[3]), delL1 (*lines[4]), delL2 (*lines[5]),
                delR1 (*lines[6]), delR2 (*lines[7]);
            // The modulated reads count from the write position after the sample's advance.
            const int modLWrite = lines[0]->getWriteIndex() + 1;
            const int modRWrite = lines[1]->getWriteIndex() + 1;
            const double* m = depths + done;
            const double* v = diffused + done;
            for (int i = 0; i < length; ++i)
            {
                const double endLeft = static_cast<double> (delL2.from[i]);
                const double endRight = static_cast<double> (delR2.from[i]);
                const double modulatedTap = 1.0 + swing * m[i];

                modL.allpass (i, dec * endRight + v[i], gModL);
                const double delayedL = static_cast<double> (delL1.from[i]);
                delL1.to[i] = static_cast<T> (fractional (modLBuffer, modLCapacity, modLWrite + i, modulatedTap));
                dLState = dLIn * delayedL + dLBack * dLState;
                delL2.to[i] = static_cast<T> (apL.allpass (i, dec * dLState, gApL));

                modR.allpass (i, dec * endLeft + v[i], gModR);
                const double delayedR = static_cast<double> (delR1.from[i]);
                delR1.to[i] = static_cast<T> (fractional (modRBuffer, modRCapacity, modRWrite + i, modulatedTap));
                dRState = dRIn * delayedR + dRBack * dRState;
                delR2.to[i] = static_cast<T> (apR.allpass (i, dec * dRState, gApR));
            }
            for (auto* line : lines)
                line->advance (length);
            done += length;
        }
        dampingFilters[0].state = dLState;
        dampingFilters[1].state = dRState;
    }

    /** One sample as the reverberator's definition runs it, for any settings and line state. */
    template <Layout layout>
    void processSample (T inL, T inR, T* outL, T* outR)
    {
        const double xL = static_cast<double> (inL);
        const double xR = static_cast<double> (inR);
        const double eL = earlyFilters[0].process (static_cast<double> (earlyLeft.process (inL)));
        const double eR = earlyFilters[1].process (static_cast<double> (earlyRight.process (inR)));
        processTank (xL, xR);
        mixSample<layout> ({ earlyReflections, wetGain, dryGain }, xL, xR, eL, eR, calculateLeftOutput(), calculateRightOutput(),
                           outL, outR);
    }

    /** The output gains, copied so that a loop writing outputs need not reload them. */
    struct Gains
    {
        double early, wet, dry;
    };

    template <Layout layout>
    static void mixSample (Gains g, double xL, double xR, double eL, double eR, double L, double R, T* outL, T* outR)
    {
        if constexpr (layout == Layout::mono)
        {
            *outL = static_cast<T> ((eR * g.early + (R + (eL * g.early + L))) * g.wet + xL * g.dry);
        }
        else
        {
            *outL = static_cast<T> ((eL * g.early + L) * g.wet + xL * g.dry);
            *outR = static_cast<T> ((eR * g.early + R) * g.wet + xR * g.dry);
        }
    }

    template <Layout layout>
    void processBlocks (const T* inL, const T* inR, T* outL, T* outR, int n)
    {
        for (int done = 0; done < n;)
        {
            const int k = std::min (n - done, blockLength);
            bool block = false;
            if constexpr (std::is_same_v<T, double>) // the block path sums the taps in the line's type
                if ((block = canRunBlock (k)))
                    runBlock<layout> (inL + done, inR + done, outL + done, layout == Layout::mono ? nullptr : outR + done, k);
            if (! block)
                for (int i = done; i < done + k; ++i)
                    processSample<layout> (inL[i], inR[i], outL + i, layout == Layout::mono ? nullptr : outR + i);
            done += k;
        }
    }

    /** n samples (at most blockLength) at once, with the results of processSample: the early lines are
        written first and read tap by tap over the block, the tank runs sample by sample, and the output
        taps are read over the block from the lines it has written. Inputs and outputs may overlap. */
    template <Layout layout>
    void runBlock (const T* inL, const T* inR, T* outL, T* outR, int n)
    {
        using Mark = typename DelayLine<T>::Mark;
        Mark marks[14];
        for (int i = 0; i < 14; ++i)
        {
            const auto& line = outputTapLine (i);
            marks[i] = line.markAfter (line.getMark(), 1); // output taps read after each sample's write
        }

        double x[2][blockLength];
        for (int i = 0; i < n; ++i)
        {
            x[0][i] = static_cast<double> (inL[i]);
            x[1][i] = static_cast<double> (inR[i]);
        }

        T early[2][blockLength];
        earlyLeft.process (inL, early[0], n);
        earlyRight.process (inR, early[1], n);

        if (lfoShape == 0 && tankIsWarm())
            runWarmTank (x[0], x[1], n);
        else
            for (int i = 0; i < n; ++i)
                processTank (x[0][i], x[1][i]);

        double wet[2][blockLength];
        for (int side = 0; side < 2; ++side)
        {
            double* acc = wet[side];
            const auto tapInto = [this, &marks, acc, n] (int tapIndex, int sign) {
                const auto& line = outputTapLine (tapIndex);
                const auto& from = marks[tapIndex];
                const double t = outputTaps[tapIndex];
                if (sign == 0)
                    line.readFractionalBlock (from, t, n, acc, [] (auto, auto v) { return v; });
                else if (sign > 0)
                    line.readFractionalBlock (from, t, n, acc, [] (auto sum, auto v) { return sum + v; });
                else
                    line.readFractionalBlock (from, t, n, acc, [] (auto sum, auto v) { return sum - v; });
            };
            // The signs of calculateLeftOutput and calculateRightOutput, in their order.
            const int first = side * 7;
            tapInto (first, 0);
            tapInto (first + 1, 1);
            tapInto (first + 2, -1);
            tapInto (first + 3, 1);
            tapInto (first + 4, -1);
            tapInto (first + 5, -1);
            tapInto (first + 6, -1);
        }

        const Gains gains { earlyReflections, wetGain, dryGain };
        const double gain = outputGain;
        const double inL0 = earlyFilters[0].inputCoefficient, backL0 = earlyFilters[0].feedbackCoefficient;
        const double inR0 = earlyFilters[1].inputCoefficient, backR0 = earlyFilters[1].feedbackCoefficient;
        double stateL = earlyFilters[0].state, stateR = earlyFilters[1].state;
        for (int i = 0; i < n; ++i)
        {
            stateL = inL0 * static_cast<double> (early[0][i]) + backL0 * stateL;
            stateR = inR0 * static_cast<double> (early[1][i]) + backR0 * stateR;
            mixSample<layout> (gains, x[0][i], x[1][i], stateL, stateR, gain * wet[0][i], gain * wet[1][i], outL + i,
                               layout == Layout::mono ? nullptr : outR + i);
        }
        earlyFilters[0].state = stateL;
        earlyFilters[1].state = stateR;
    }

    /** One tank half: modulated allpass (its freshly written value read p samples back), first delay,
        damping, decay, second allpass into the second delay. */
    void runHalf (double u, double modulatedTap, Allpass& modulated, DelayLine<T>& first, OnePole& damp,
                  Allpass& second, DelayLine<T>& secondDelay)
    {
        modulated.process (u);
        const double t = static_cast<double> (modulated.line.readFractional (modulatedTap));
        const double delayed = static_cast<double> (first.tick (static_cast<T> (t)));
        const double q = damp.process (delayed);
        const double y = second.process (decay * q);
        secondDelay.writeCurrent (static_cast<T> (y));
        secondDelay.advance();
    }

    int lfoShape = 0;
    double lfoFrequency = 1.0;
    float sampleRate;
    double lfoAmplitude = 0.5;
    double lfoOffset = 0.5;
    double lfoInitialPhase = 0.0;
    int lfoPeriodSamples;
    double lfoPhase = 0.0;
    double lfoPhaseIncrement;
    double lfoRotationCos = 1.0;
    double lfoRotationSin = 0.0;
    FractionalTappedDelayLine<T> earlyLeft;
    FractionalTappedDelayLine<T> earlyRight;
    DelayLine<T> preDelayLine;
    std::array<DelayLine<T>, 4> tankDelays;
    OnePole bandwidthFilter;
    std::array<OnePole, 2> dampingFilters;
    std::array<OnePole, 2> earlyFilters;
    std::array<Allpass, 8> allpasses;
    double dryGain = 1.0;
    double wetGain = 0.5;
    double preDelay = 10.0;
    double earlyReflections = 0.0;
    double decay = 0.5;
    double bandwidth = static_cast<double> (0.9995f);
    double damping = static_cast<double> (0.0005f);
    double density = static_cast<double> (0.7f);
    double outputGain = 0.6;
    double timeScale = 1.0;
    double modulation = 1.0;
    int excursion = 0;
    double outputTaps[14] = {};
};

} // namespace Corvane
