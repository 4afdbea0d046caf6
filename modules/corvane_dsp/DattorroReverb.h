#pragma once

#include <corvane_dsp/DelayLine.h>
#include <corvane_dsp/FractionalTappedDelayLine.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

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

    explicit DattorroReverb (float r)
        : sampleRate (r)
        , lfoPeriodSamples (static_cast<int> (r))
        , lfoPhaseIncrement (1.0 / static_cast<double> (r))
        , earlyLeft (44100, 44100.0f)
        , earlyRight (44100, 44100.0f)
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
    void processTank (double left, double right)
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
        lfoPhase += lfoPhaseIncrement;
        if (lfoPhase >= 1.0)
            lfoPhase -= std::floor (lfoPhase);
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
    void process (const T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const double x = static_cast<double> (in[i]);
            const double eL = earlyFilters[0].process (static_cast<double> (earlyLeft.process (in[i])));
            const double eR = earlyFilters[1].process (static_cast<double> (earlyRight.process (in[i])));
            processTank (x, x);
            const double L = calculateLeftOutput();
            const double R = calculateRightOutput();
            out[i] = static_cast<T> ((eR * earlyReflections + (R + (eL * earlyReflections + L))) * wetGain + x * dryGain);
        }
    }

    /** Mono input, stereo output. */
    void process (const T* in, T* outLeft, T* outRight, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const double x = static_cast<double> (in[i]);
            const double eL = earlyFilters[0].process (static_cast<double> (earlyLeft.process (in[i])));
            const double eR = earlyFilters[1].process (static_cast<double> (earlyRight.process (in[i])));
            processTank (x, x);
            outLeft[i] = static_cast<T> ((eL * earlyReflections + calculateLeftOutput()) * wetGain + x * dryGain);
            outRight[i] = static_cast<T> ((eR * earlyReflections + calculateRightOutput()) * wetGain + x * dryGain);
        }
    }

    /** Stereo; without a right input the left one feeds both sides. */
    void process (const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n)
    {
        if (inRight == nullptr)
            inRight = inLeft;
        for (int i = 0; i < n; ++i)
        {
            const double xL = static_cast<double> (inLeft[i]);
            const double xR = static_cast<double> (inRight[i]);
            const double eL = earlyFilters[0].process (static_cast<double> (earlyLeft.process (inLeft[i])));
            const double eR = earlyFilters[1].process (static_cast<double> (earlyRight.process (inRight[i])));
            processTank (xL, xR);
            outLeft[i] = static_cast<T> ((eL * earlyReflections + calculateLeftOutput()) * wetGain + xL * dryGain);
            outRight[i] = static_cast<T> ((eR * earlyReflections + calculateRightOutput()) * wetGain + xR * dryGain);
        }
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
    static double tap (const DelayLine<T>& line, double position) { return static_cast<double> (line.readFractional (position)); }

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
