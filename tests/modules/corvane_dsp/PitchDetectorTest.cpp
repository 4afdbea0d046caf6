/*
 * Checks the pitch detector, the accumulator that analyses a running stream and the note tables
 * against signals and values known in advance. sine and pluck build the windows, detectHz runs one
 * detection and converts the result, and cents measures the error. Pitch is reported in cycles per
 * sample, so comparisons in Hz multiply it by rate first. The last test leaves accuracy aside and
 * checks only that awkward windows give results within bounds.
 */
#include <corvane_dsp/BufferedAccumulator.h>
#include <corvane_dsp/Note.h>
#include <corvane_dsp/PitchAccumulator.h>
#include <corvane_dsp/PitchDetector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using Corvane::PitchAccumulator;
using Corvane::PitchDetector;

namespace
{
constexpr int windowSize = 4096;
constexpr double rate = 44100.0;
constexpr double pi = 3.14159265358979323846;

std::vector<double> sine (double hz, int n, double phase = 0.3, double amplitude = 0.5)
{
    std::vector<double> x (size_t (n), 0.0);
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = amplitude * std::sin (2.0 * pi * hz * i / rate + phase);
    return x;
}

/** A plucked string: a few harmonics with decaying amplitudes over a slow overall decay. */
std::vector<double> pluck (double hz, int n)
{
    std::vector<double> x (size_t (n), 0.0);
    // Harmonics at or above half the rate are left out because they would alias and spoil the
    // known period. Over 4096 samples the first harmonic falls to about 0.81 of its start, the
    // sixth to about 0.29.
    for (int h = 1; h <= 6 && h * hz < rate / 2; ++h)
        for (int i = 0; i < n; ++i)
            x[size_t (i)] += (0.6 / h) * std::exp (-0.00005 * h * i) * std::sin (2.0 * pi * h * hz * i / rate + 0.7 * h);
    return x;
}

// Positive when the reading is sharp; an octave gives 1200. At 440 Hz one cent is about 0.25 Hz.
double cents (double measured, double truth) { return 1200.0 * std::log2 (measured / truth); }

// The lag is a whole number of samples and belongs to the latest detect call, so it is read after
// it; the returned pitch may fall between lags.
double detectHz (PitchDetector<double>& d, const std::vector<double>& x, int* lag = nullptr)
{
    PitchDetector<double>::PitchInfo info;
    d.detect (x.data(), PitchDetector<double>::normalisedAutocorrelation, info);
    if (lag != nullptr)
        *lag = d.getLastBestLag();
    return info.pitch * rate;
}
} // namespace

TEST (PitchDetector, ReferenceReadings)
{
    // The period of 440 Hz is 44100 / 440 = 100.23 samples. Lag 100 alone would read 441 Hz, so
    // the 0.01 Hz tolerance needs a reading refined between whole lags.
    PitchDetector<double> d (windowSize, float (rate));
    int lag = 0;
    EXPECT_NEAR (detectHz (d, sine (440.0, windowSize), &lag), 440.0, 0.01);
    EXPECT_EQ (lag, 100);
    EXPECT_NEAR (detectHz (d, sine (110.0, windowSize), &lag), 110.0, 0.005);
    EXPECT_EQ (lag, 400);

    // The steady low E: the correlation peak sits before the period of 535.1 samples (at 533 or 534,
    // depending on the phase); the reading follows the period, within a cent.
    const double lowE = detectHz (d, sine (82.41, windowSize), &lag);
    EXPECT_TRUE (lag == 533 || lag == 534) << lag;
    // Lags 533 and 534 taken as they are would read about 6.9 and 3.7 cents sharp, so this bound
    // rests on the refinement too.
    EXPECT_LT (std::abs (cents (lowE, 82.41)), 1.0) << lowE;
}

TEST (PitchDetector, SilenceLandsOnTheLastLagWithZeroConfidence)
{
    PitchDetector<double> d (windowSize, float (rate));
    std::vector<double> silence (windowSize, 0.0);
    PitchDetector<double>::PitchInfo info;
    d.detect (silence.data(), PitchDetector<double>::normalisedAutocorrelation, info);
    // Silence still yields a positive pitch, 1 / 2048 cycles per sample or about 21.5 Hz; the zero
    // confidence marks it as no tone.
    EXPECT_DOUBLE_EQ (info.pitch, 1.0 / (windowSize / 2));
    EXPECT_DOUBLE_EQ (info.confidence, 0.0);

    std::vector<double> offset (windowSize, 0.25); // a constant has no negative correlation either
    d.detect (offset.data(), PitchDetector<double>::normalisedAutocorrelation, info);
    EXPECT_EQ (d.getLastBestLag(), windowSize / 2);
    EXPECT_TRUE (std::isfinite (info.pitch));
}

TEST (PitchDetector, SteadyTonesFromBassLowEToHighEReadWithinOneCent)
{
    // Every semitone from 41.2 Hz (bass low E) to 1318.5 Hz (E6), in tune and 10 cents either side, as pure
    // sines at three phases and as plucks. The truth is the synthesis frequency.
    PitchDetector<double> d (windowSize, float (rate));
    double worst = 0.0, worstHz = 0.0;
    int octaveErrors = 0;
    // One detector reads all 61 * 3 * 4 = 732 windows, so state left over from an earlier window
    // would count against the result.
    for (int semitone = 0; semitone <= 60; ++semitone)
        for (double detune : { -10.0, 0.0, 10.0 })
        {
            // Detune is in cents, hence the division by 100. Semitone 60 in tune is five octaves
            // up: 41.2034 * 32 = 1318.51 Hz.
            const double hz = 41.2034 * std::pow (2.0, (semitone + detune / 100.0) / 12.0);
            std::vector<std::vector<double>> signals = { sine (hz, windowSize, 0.0), sine (hz, windowSize, 1.1),
                                                         sine (hz, windowSize, 2.3), pluck (hz, windowSize) };
            for (const auto& x : signals)
            {
                const double e = std::abs (cents (detectHz (d, x), hz));
                // A reading an octave off is wrong by about 1200 cents; the limit of half an
                // octave counts it apart from plain inaccuracy.
                if (e > 600.0)
                    ++octaveErrors;
                if (e > worst)
                {
                    worst = e;
                    worstHz = hz;
                }
            }
        }
    std::printf ("[ tuner    ] worst error %.4f cents at %.2f Hz over 41..1319 Hz, +-10 cents\n", worst, worstHz);
    RecordProperty ("worst_cents", std::to_string (worst));
    EXPECT_EQ (octaveErrors, 0);
    EXPECT_LT (worst, 1.0);
}

TEST (BufferedAccumulator, FirstAnalysisAt4096ThenEvery1024WhateverTheBlockSize)
{
    for (int block : { 1, 7, 64, 256, 1000, 4096, 5000 })
    {
        PitchAccumulator<double> acc (2, windowSize, float (rate), 1024);
        const auto x = sine (440.0, 12000);
        std::vector<int> analysedAt;
        int fed = 0;
        std::int64_t updates = 0;
        while (fed < int (x.size()))
        {
            const int k = std::min (block, int (x.size()) - fed);
            // Feed sample by sample inside the block boundaries to see where each analysis falls.
            for (int i = 0; i < k; ++i)
            {
                acc.accumulate (x.data() + fed + i, 1);
                // The count moves when an analysis has run, so the sample just fed completed it;
                // the + 1 below turns its index into a number of samples.
                if (acc.getUpdateCount() != updates)
                {
                    updates = acc.getUpdateCount();
                    analysedAt.push_back (fed + i + 1);
                }
            }
            fed += k;
        }
        // The analyses fall at 4096, 5120 and so on up to 11264, eight in all; a ninth would need
        // 12288 samples.
        ASSERT_GE (analysedAt.size(), 8u);
        for (size_t i = 0; i < analysedAt.size(); ++i)
            EXPECT_EQ (analysedAt[i], 4096 + 1024 * int (i)) << "block " << block;

        // The same through whole blocks: the count depends only on the samples fed.
        PitchAccumulator<double> byBlock (2, windowSize, float (rate), 1024);
        for (int at = 0; at < 12000; at += block)
            byBlock.accumulate (x.data() + at, std::min (block, 12000 - at));
        EXPECT_EQ (byBlock.getUpdateCount(), std::int64_t (analysedAt.size()));
        // The accumulated count stands at the last analysis: 8 * 1024 + 3072 = 11264, without the
        // 736 samples fed after it.
        EXPECT_EQ (byBlock.getNumAccumulatedSamples(), byBlock.getUpdateCount() * 1024 + 4096 - 1024);
        double value = 0.0;
        byBlock.getCurrentValue (value);
        EXPECT_NEAR (value * rate, 440.0, 0.01);
        byBlock.reset();
        // value still holds the old reading, so the check passes only if this call writes 0.0.
        byBlock.getCurrentValue (value);
        EXPECT_EQ (value, 0.0);
        EXPECT_EQ (byBlock.getNumAccumulatedSamples(), 0);
    }
}

TEST (Note, NamesAndClasses)
{
    const auto* names = Corvane::Note::getNames();
    const struct
    {
        int index;
        const char* name;
    } cases[] = { { 0, "A0" }, { 1, "A0#" }, { 2, "B0" }, { 3, "C1" }, { 4, "C1#" }, { 7, "E1" },
                  { 48, "A4" }, { 60, "A5" }, { 86, "B7" }, { 87, "C8" } };
    for (const auto& c : cases)
        EXPECT_EQ (names[c.index], Corvane::String (c.name)) << c.index;
    EXPECT_EQ (Corvane::Note::Class::fromNote (0), 0);
    EXPECT_EQ (Corvane::Note::Class::fromNote (60), 0);
    EXPECT_EQ (Corvane::Note::Class::fromNote (55), 7);
    // 88 is one past the last name index and would be 4 modulo 12, but it gives 0, as -1 does.
    EXPECT_EQ (Corvane::Note::Class::fromNote (88), 0);
    EXPECT_EQ (Corvane::Note::Class::fromNote (-1), 0);
}

TEST (PitchDetector, PathologicalWindowsStayInsideTheArrays)
{
    // Run under the address sanitizer too: every road of the scan and of the refinement, including the
    // last lags, must read inside the arrays.
    PitchDetector<double> d (windowSize, float (rate));
    std::vector<std::vector<double>> windows;
    windows.push_back (std::vector<double> (windowSize, 0.0));
    windows.back()[0] = 1.0; // impulse at the start
    windows.push_back (std::vector<double> (windowSize, 0.0));
    windows.back()[windowSize - 1] = 1.0; // impulse at the end
    std::vector<double> alternating (windowSize);
    for (int i = 0; i < windowSize; ++i)
        alternating[size_t (i)] = i % 2 == 0 ? 1.0 : -1.0;
    windows.push_back (alternating);
    windows.push_back (sine (10.0, windowSize)); // below the lowest detectable pitch
    // 44100 / 21.5 is about 2051 samples, just past the last lag of 2048.
    windows.push_back (sine (21.5, windowSize)); // period near n/2
    windows.push_back (sine (22049.0, windowSize));
    std::vector<double> noise (windowSize);
    // The fixed seed repeats the same noise on each run. Unsigned overflow wraps by definition;
    // dropping the low 8 bits and scaling gives values from -0.5 up to, but not including, 0.5.
    unsigned seed = 7;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = double (seed >> 8) / double (1u << 24) - 0.5;
    }
    windows.push_back (noise);
    for (const auto& w : windows)
    {
        PitchDetector<double>::PitchInfo info;
        d.detect (w.data(), PitchDetector<double>::normalisedAutocorrelation, info);
        EXPECT_TRUE (std::isfinite (info.pitch));
        EXPECT_GT (info.pitch, 0.0);
        EXPECT_GE (info.confidence, 0.0);
        EXPECT_LE (info.confidence, 1.0);
        // A lag of 0 would have no finite pitch, so 1 is the lower bound.
        EXPECT_GE (d.getLastBestLag(), 1);
        EXPECT_LE (d.getLastBestLag(), windowSize / 2);
    }
}
