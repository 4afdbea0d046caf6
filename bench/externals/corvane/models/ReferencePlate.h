/*
 * Turns stereo float blocks into a dry/wet plate reverb, one frame at a time. The mono sum of the
 * inputs passes a predelay, a low-pass and four allpasses, then feeds two tank halves, each of
 * which also receives the other's decayed end. Both outputs are sums of taps inside the tank.
 * Every delay rests on the same circular line, and its effective length depends on whether it is
 * read before or after the current sample is written. All state stays in the object between calls,
 * so consecutive blocks continue one signal.
 */
#pragma once

// A reference stereo plate for the benchmarks: the figure-of-eight plate tank of Dattorro's 1997 paper
// ("Effect Design, Part 1"), written from the paper's description: 29761 Hz lengths scaled to the rate,
// power-of-two lines, linear-interpolated modulated allpasses, a recursive sine oscillator, seven output
// taps per side, double precision inside.

#include <array>
#include <cmath>
#include <vector>

namespace EffectBench
{
/** A power-of-two circular line: write at the head, read d samples behind it. */
class Line
{
public:
    explicit Line (int maxDelay)
    {
        int size = 1;
        // The two extra slots hold the newest sample (delay 0) and the neighbour maxDelay + 1 that
        // interpolation needs. For maxDelay 100 this gives size 128 and mask 127.
        while (size < maxDelay + 2)
            size <<= 1;
        buffer.assign (static_cast<size_t> (size), 0.0);
        mask = size - 1;
    }

    void write (double x)
    {
        // The head moves first, so read (0) after a write returns the sample just written; before
        // the write, the same d reaches one sample further back.
        head = (head + 1) & mask;
        buffer[static_cast<size_t> (head)] = x;
    }
    // The mask also wraps negative positions: head 2, d 5 and mask 7 give -3 & 7 = 5. d must stay
    // below the buffer size, or it wraps onto newer samples.
    double read (int d) const { return buffer[static_cast<size_t> ((head - d) & mask)]; }
    double readLinear (double d) const
    {
        // Truncation is the floor only for d of zero or more. A delay of 10.25 gives 0.75 of read
        // (10) plus 0.25 of read (11).
        const int k = static_cast<int> (d);
        const double f = d - k;
        return read (k) + f * (read (k + 1) - read (k));
    }

private:
    std::vector<double> buffer;
    int head = 0, mask = 0;
};

/** The reference plate, from the paper: bandwidth filter, four input diffusers, two tank halves each
    with a modulated allpass, delay, damping, decay, allpass and delay, seven output taps per side. */
class ReferencePlate
{
public:
    explicit ReferencePlate (double sampleRate)
        : scale (sampleRate / 29761.0)
        , predelay (len (10.0 * 29761.0 / 1000.0))
        , diffusers { Allpass (len (142)), Allpass (len (107)), Allpass (len (379)), Allpass (len (277)) }
        , modulatedLeft (len (672) + len (16) + 2)
        , modulatedRight (len (908) + len (16) + 2)
        , delayLeft1 (len (4453))
        , delayLeft2 (len (3720))
        , delayRight1 (len (4217))
        , delayRight2 (len (3163))
        , decayAllpassLeft (len (1800))
        , decayAllpassRight (len (2656))
        , excursion (16.0 * scale)
        , predelayLength (len (10.0 * 29761.0 / 1000.0))
        , modulatedLeftLength (len (672))
        , modulatedRightLength (len (908))
    {
        const double w = 2.0 * 3.141592653589793 * 1.0 / sampleRate; // 1 Hz
        oscillatorCoefficient = 2.0 * std::cos (w);
        // With sine2 at 0, this starts the recursion on a sine of amplitude 1; the first value
        // computed is -sin (2w).
        sine1 = std::sin (-w);
        for (int i = 0; i < 7; ++i)
        {
            leftTaps[static_cast<size_t> (i)] = len (leftTapSamples[i]);
            rightTaps[static_cast<size_t> (i)] = len (rightTapSamples[i]);
        }
    }

    void process (const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read before either output is written, so the output buffers may be
            // the input buffers.
            const double xL = inL[i], xR = inR[i];

            // Modulation: a recursive sine, 1 Hz.
            const double s = oscillatorCoefficient * sine1 - sine2;
            sine2 = sine1;
            sine1 = s;
            // Maps the sine to 0..1, so the modulated delays only grow from their base length, by
            // at most excursion.
            const double m = 0.5 + 0.5 * s;

            predelay.write (0.5 * (xL + xR));
            double x = predelay.read (predelayLength);
            bandwidthState += bandwidth * (x - bandwidthState);
            x = bandwidthState;
            x = diffusers[0].process (x, inputDiffusion1);
            x = diffusers[1].process (x, inputDiffusion1);
            x = diffusers[2].process (x, inputDiffusion2);
            x = diffusers[3].process (x, inputDiffusion2);

            // Both feeds are read before either half writes, so neither half sees the other's new
            // sample. Decay acts here and again inside each half, so a full trip round the tank is
            // scaled by 0.5 four times, 0.0625, apart from the filters. The lengths must match
            // those given to the constructor.
            const double feedLeft = x + decay * delayRight2.read (len (3163));
            const double feedRight = x + decay * delayLeft2.read (len (3720));

            // Left half.
            {
                // At 44.1 kHz the base is 996 samples and the excursion about 23.7, so the delay
                // sweeps 996 to 1019.7. The right half uses 1 - m and moves the opposite way.
                const double d = modulatedLeft.readLinear (modulatedLeftLength + excursion * m);
                const double u = feedLeft + decayDiffusion1 * d;
                modulatedLeft.write (u);
                delayLeft1.write (d - decayDiffusion1 * u);
                dampLeft += (1.0 - damping) * (delayLeft1.read (len (4453)) - dampLeft);
                // The negated coefficient gives this allpass the same sign convention as the
                // modulated one above, opposite to the input diffusers.
                delayLeft2.write (decayAllpassLeft.process (decay * dampLeft, -decayDiffusion2));
            }
            // Right half.
            {
                const double d = modulatedRight.readLinear (modulatedRightLength + excursion * (1.0 - m));
                const double u = feedRight + decayDiffusion1 * d;
                modulatedRight.write (u);
                delayRight1.write (d - decayDiffusion1 * u);
                dampRight += (1.0 - damping) * (delayRight1.read (len (4217)) - dampRight);
                delayRight2.write (decayAllpassRight.process (decay * dampRight, -decayDiffusion2));
            }

            const auto& l = leftTaps;
            const auto& r = rightTaps;
            // Each side takes four taps from the opposite half and three, all subtracted, from its
            // own. A tap must be no longer than the line it reads.
            const double yL = delayRight1.read (l[0]) + delayRight1.read (l[1]) - decayAllpassRight.line.read (l[2])
                              + delayRight2.read (l[3]) - delayLeft1.read (l[4]) - decayAllpassLeft.line.read (l[5])
                              - delayLeft2.read (l[6]);
            const double yR = delayLeft1.read (r[0]) + delayLeft1.read (r[1]) - decayAllpassLeft.line.read (r[2])
                              + delayLeft2.read (r[3]) - delayRight1.read (r[4]) - decayAllpassRight.line.read (r[5])
                              - delayRight2.read (r[6]);
            outL[i] = static_cast<float> (xL * dry + 0.6 * yL * wet);
            outR[i] = static_cast<float> (xR * dry + 0.6 * yR * wet);
        }
    }

private:
    struct Allpass
    {
        explicit Allpass (int length) : line (length), length (length) {}
        /** Lattice allpass: v = x - g * line(length); y = line(length) + g * v; line <- v. */
        double process (double x, double g)
        {
            // Read before the write, so length - 1 reaches the value stored length samples ago.
            const double delayed = line.read (length - 1);
            const double v = x - g * delayed;
            line.write (v);
            return delayed + g * v;
        }
        Line line;
        int length;
    };

    // Rounds to the nearest sample: 142 at 44.1 kHz becomes 210.4, so 210.
    int len (double samplesAt29761) const { return static_cast<int> (samplesAt29761 * scale + 0.5); }

    static constexpr double leftTapSamples[7] = { 266, 2974, 1913, 1996, 1990, 187, 1066 };
    static constexpr double rightTapSamples[7] = { 353, 3627, 1228, 2673, 2111, 335, 121 };

    // Must stay declared ahead of the lines and lengths: members initialise in declaration order,
    // and len() reads scale.
    double scale;
    Line predelay;
    std::array<Allpass, 4> diffusers;
    Line modulatedLeft, modulatedRight, delayLeft1, delayLeft2, delayRight1, delayRight2;
    Allpass decayAllpassLeft, decayAllpassRight;
    double excursion;
    int predelayLength, modulatedLeftLength, modulatedRightLength;
    std::array<int, 7> leftTaps {}, rightTaps {};
    double oscillatorCoefficient = 0.0, sine1 = 0.0, sine2 = 0.0;
    double bandwidthState = 0.0, dampLeft = 0.0, dampRight = 0.0;
    double bandwidth = 0.9995, damping = 0.0005, decay = 0.5;
    double inputDiffusion1 = 0.75, inputDiffusion2 = 0.625, decayDiffusion1 = 0.7, decayDiffusion2 = 0.5;
    double dry = 1.0, wet = 0.5;
};

} // namespace EffectBench
