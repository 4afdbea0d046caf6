/*
 * Feeds a guitar tuner synthetic sines and checks the pitch, band, position within the band, level
 * and confidence it reports. The helpers build the tone, switch a tuner on and push the tone
 * through in blocks, discarding the output; a test then reads the result through getCurrentState.
 * The first analysis needs 4096 samples, so the tests that expect a pitch feed at least that many.
 * Others cover the calibrated band table, muting, the smoothed read-out, resets and heap use while
 * processing.
 */
#include <models/GuitarTuner.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Corvane::AudioProcessor;
using Corvane::GuitarTuner;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The peak is fixed at 0.4; tests that need another level scale the samples by amplitude / 0.4.
std::vector<double> sine (double hz, int n, double rate = 44100.0)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = 0.4 * std::sin (2.0 * pi * hz * i / rate + 0.2);
    return x;
}

std::unique_ptr<GuitarTuner> makeTuner()
{
    auto t = std::make_unique<GuitarTuner> ("Guitar Tuner", 44100.0f);
    t->setBlockSize (512);
    // Status defaults to 0, which leaves the tuner in Bypass, so it has to be switched on before
    // it is fed.
    t->setParameterValue (GuitarTuner::statusParameter, 1.0f);
    return t;
}

void feed (GuitarTuner& t, const std::vector<double>& x, int block)
{
    std::vector<double> out (static_cast<size_t> (block));
    for (size_t at = 0; at < x.size(); at += size_t (block))
    {
        // The last piece may be shorter than a block: 4095 samples in blocks of 256 are 15 full
        // blocks and one of 255.
        const int k = int (std::min (size_t (block), x.size() - at));
        t.processMono (const_cast<double*> (x.data() + at), out.data(), k);
    }
}
} // namespace

TEST (GuitarTuner, ParametersAndCalibration)
{
    GuitarTuner t ("Guitar Tuner", 44100.0f);
    const char* names[] = { "Status", "Mute", "Sensitivity", "CalibrationFrequency" };
    const float defaults[] = { 0.0f, 0.0f, 0.5f, 0.6f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (t.getParameterName (i), Corvane::String (names[i]));
        EXPECT_FLOAT_EQ (t.getParameterDefaultValue (i), defaults[i]);
    }
    EXPECT_EQ (t.getProcessingMode(), Mode::Bypass);
    // The normalised value spans 200 to 600 Hz: 200 + 0.6 * 400 = 440.
    EXPECT_FLOAT_EQ (t.getCalibrationFrequency(), 440.0f);

    // The band table at 440 Hz: band 0 on 13.75 Hz, band 60 ("A5") on 440 Hz, band 87 near 2093 Hz.
    const auto& tuner = t.getTuner();
    EXPECT_DOUBLE_EQ (tuner.getBand (0).centre, 13.75);
    // Sixty semitones above band 0 are five octaves: 13.75 * 32 = 440.
    EXPECT_DOUBLE_EQ (tuner.getBand (60).centre, 440.0);
    EXPECT_NEAR (tuner.getBand (87).centre, 13.75 * std::pow (2.0, 87.0 / 12.0), 1e-3);
    EXPECT_EQ (tuner.getBand (60).name, Corvane::String ("A5"));
    EXPECT_NEAR (tuner.getBand (60).frequencyRange.minimum, 440.0 * std::pow (2.0, -0.5 / 12.0), 1e-9);
    EXPECT_NEAR (tuner.getBand (60).frequencyRange.maximum, 440.0 * std::pow (2.0, 0.5 / 12.0), 1e-9);

    // A pitch exactly on a band's lower bound belongs to it; on its upper bound, to the next band.
    EXPECT_EQ (tuner.findBand (tuner.getBand (30).frequencyRange.minimum), 30);
    // The ranges are half open, so a pitch on a shared edge has exactly one band.
    EXPECT_EQ (tuner.findBand (tuner.getBand (30).frequencyRange.maximum), 31);

    t.setParameterValue (GuitarTuner::calibrationFrequencyParameter, 1.0f);
    EXPECT_FLOAT_EQ (t.getCalibrationFrequency(), 600.0f);
    EXPECT_DOUBLE_EQ (t.getTuner().getBand (0).base, 18.75);
    EXPECT_EQ (t.getTuner().getBand (60).name, Corvane::String ("A5")); // names stay
}

TEST (GuitarTuner, ReadsASteadyToneAndItsNote)
{
    auto t = makeTuner();
    feed (*t, sine (440.0, 8192), 256);
    GuitarTuner::State s;
    t->getCurrentState (s);
    EXPECT_NEAR (s.pitch, 440.0, 0.01);
    EXPECT_EQ (s.note, 60);
    EXPECT_EQ (s.noteClass, 0);
    EXPECT_NEAR (s.position, 0.5, 1e-3);

    // Calibrated to 442 Hz the same tone lies below the centre of its band.
    t->setParameterValue (GuitarTuner::calibrationFrequencyParameter, (442.0f - 200.0f) / 400.0f);
    // No audio is fed in between: the position follows the new calibration from the pitch already
    // measured. 440 Hz lies about 8 cents below 442 Hz.
    t->getCurrentState (s);
    EXPECT_LT (s.position, 0.5);

    // Low E of a guitar: note class E, within a cent.
    auto low = makeTuner();
    feed (*low, sine (82.41, 8192), 100);
    low->getCurrentState (s);
    EXPECT_LT (std::abs (1200.0 * std::log2 (s.pitch / 82.41)), 1.0) << s.pitch;
    // Note classes count semitones from A: 82.41 Hz falls in band 31, and 31 % 12 = 7.
    EXPECT_EQ (s.noteClass, 7);
}

TEST (GuitarTuner, FirstAnalysisAtSample4096WhateverTheBlockSize)
{
    for (int block : { 1, 31, 256, 4096, 6000 })
    {
        auto t = makeTuner();
        const auto x = sine (220.0, 4095);
        // With 4095 samples in, one short of a full analysis, the pitch must still read 0, even
        // when they arrive in a single call (blocks of 4096 and 6000).
        feed (*t, x, block);
        GuitarTuner::State s;
        t->getCurrentState (s);
        EXPECT_EQ (s.pitch, 0.0) << block;
        const auto one = sine (220.0, 1);
        feed (*t, one, 1);
        t->getCurrentState (s);
        EXPECT_NEAR (s.pitch, 220.0, 0.01) << block;
        // Exactly one update shows that the 4096th sample triggered the analysis and that none ran
        // earlier.
        EXPECT_EQ (t->getTuner().getAccumulator().getUpdateCount(), 1);
    }
}

TEST (GuitarTuner, MuteSilencesWhileThePitchStillUpdates)
{
    for (auto routing : { Routing::Mono, Routing::Stereo })
    {
        auto t = makeTuner();
        t->setParameterValue (GuitarTuner::muteParameter, 1.0f);
        EXPECT_EQ (t->getProcessingMode(), Mode::Mute);
        t->setRoutingMode (routing);
        const int n = 8192;
        auto x = sine (330.0, n);
        std::vector<double> l (n), r (n), right (x);
        if (routing == Routing::Mono)
            t->processMono (x.data(), l.data(), n);
        else
            t->processStereo (x.data(), right.data(), l.data(), r.data(), n);
        // Muting affects only the output; the input still has to reach the detector, as the pitch
        // check below shows.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (l[size_t (i)], 0.0);
        GuitarTuner::State s;
        t->getCurrentState (s);
        EXPECT_NEAR (s.pitch, 330.0, 0.01);

        // Unmuted: the signal passes unchanged.
        t->setParameterValue (GuitarTuner::muteParameter, 0.0f);
        EXPECT_EQ (t->getProcessingMode(), Mode::Active);
        if (routing == Routing::Mono)
            t->processMono (x.data(), l.data(), n);
        else
            t->processStereo (x.data(), right.data(), l.data(), r.data(), n);
        EXPECT_EQ (l, x);
    }
}

TEST (GuitarTuner, SmoothingFollowsSensitivity)
{
    auto t = makeTuner();
    const double w = 2.0 * pi * 500.0 / 44100.0;
    EXPECT_NEAR (t->getSmoothingCoefficient(), w / (w + 1.0), 1e-12);
    EXPECT_NEAR (t->getSmoothingCoefficient(), 0.0665, 1e-4);

    feed (*t, sine (440.0, 4096), 512);
    const double a = t->getSmoothingCoefficient();
    const double first = t->getCurrentPitchSmoothed();
    // Reading the smoothed value advances a one-pole filter by a step, so two calls on the same
    // pitch differ. At position 0.5 and a = 0.0665 the first gives about 0.033 and the second
    // about 0.064.
    const double second = t->getCurrentPitchSmoothed();
    GuitarTuner::State s;
    t->getCurrentState (s);
    EXPECT_NEAR (first, a * s.position, 1e-12);
    EXPECT_NEAR (second, a * s.position + (1.0 - a) * first, 1e-12);

    // A rate change keeps the cut-off.
    t->setSampleRate (96000.0f);
    const double w96 = 2.0 * pi * 500.0 / 96000.0;
    // The coefficient has to be recomputed from the 500 Hz cut-off: it falls from about 0.0665 to
    // 0.0317 at 96 kHz.
    EXPECT_NEAR (t->getSmoothingCoefficient(), w96 / (w96 + 1.0), 1e-6);

    // A memory reset clears pitch and smoothing.
    t->resetMemory();
    t->getCurrentState (s);
    EXPECT_EQ (s.pitch, 0.0);
    EXPECT_EQ (t->getCurrentPitchSmoothed(), 0.0);
}

TEST (GuitarTuner, ProcessingAllocatesNothing)
{
    auto t = makeTuner();
    t->setRoutingMode (Routing::Stereo);
    const int n = 512;
    auto l = sine (196.0, n), r = sine (196.0, n);
    // One block runs before the counter exists, so allocations on first use are not counted.
    t->processStereo (l.data(), r.data(), l.data(), r.data(), n);
    Corvane::Testing::AllocationCounter counter;
    for (int i = 0; i < 64; ++i)
        t->processStereo (l.data(), r.data(), l.data(), r.data(), n);
    EXPECT_EQ (counter.heapOperations(), 0u);
    // Guards against an empty pass: the warm-up block is far short of 4096 samples, so these
    // analyses ran while the heap was being counted.
    EXPECT_GT (t->getTuner().getAccumulator().getUpdateCount(), 20);
}

TEST (GuitarTuner, ReadingCarriesAPitchOnlyWhenOneWasHeard)
{
    struct Case
    {
        const char* what;
        double amplitude; // of a 196 Hz sine; 0 is silence
        bool hasPitch;
    };
    const Case cases[] = {
        { "silence", 0.0, false },       // the detector's stand-in pitch, confidence 0
        { "faint hum", 0.0004, false },  // below the silence level
        { "quiet string", 0.01, true },
        { "played string", 0.4, true },
    };
    for (const auto& c : cases)
    {
        auto t = makeTuner();
        GuitarTuner::State s;
        t->getCurrentState (s);
        EXPECT_FALSE (s.hasPitch) << "before any analysis";

        auto x = sine (196.0, 8192);
        for (auto& v : x)
            v *= c.amplitude / 0.4;
        feed (*t, x, 512);
        t->getCurrentState (s);
        EXPECT_EQ (s.hasPitch, c.hasPitch) << c.what;
        // The level is the sine's peak, not its RMS, which would be about 0.71 of it. For silence
        // the tolerance shrinks to 1e-12.
        EXPECT_NEAR (s.level, c.amplitude, c.amplitude * 0.01 + 1e-12) << c.what;
        if (c.hasPitch)
        {
            EXPECT_GT (s.confidence, 0.5) << c.what;
            EXPECT_NEAR (s.pitch, 196.0, 0.5) << c.what;
        }
        if (c.amplitude == 0.0)
            EXPECT_EQ (s.confidence, 0.0) << c.what;

        // A reset must also withdraw a pitch that was heard, not only leave the silent cases as
        // they were.
        t->resetMemory();
        t->getCurrentState (s);
        EXPECT_FALSE (s.hasPitch) << c.what << " after a reset";
    }
}
