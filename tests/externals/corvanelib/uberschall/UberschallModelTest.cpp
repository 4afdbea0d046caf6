/*
 * Runs the complete amplifier model and checks what it does to signals: silence, compression,
 * harmonics, DC, channel differences, block handling, recovery from bad input and rate changes.
 * Most tests share one model, which is put back to its default knobs and cleared memory before
 * each of them; a test then sets its knobs, runs a sine past its settling time and measures the
 * remaining record. Knob changes can stay queued until audio is processed, so tests that compare
 * samples or count factorisations first run some silence. The measurements rely on records that
 * hold whole cycles of the test tone.
 */
#include <uberschall/Uberschall.h>

#include <support/AllocationCounter.h>
#include <support/KnobBatchCheck.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace CorvaneLib;

namespace
{
constexpr float fs = 176400.0f;
constexpr double twoPi = 6.283185307179586;

/** One model per suite (construction builds every transfer curve). */
class UberschallModel : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { model = std::make_unique<Uberschall> (fs); }
    static void TearDownTestSuite() { model.reset(); }

    // Undoes whatever the previous test left in the shared model: first each parameter row, then
    // the signal memory. The sample rate is not restored here, so a test that changes it has to
    // put it back itself.
    void SetUp() override
    {
        for (int i = 0; i < Uberschall::numRows; ++i)
            model->setParameterValue (i, model->parameters[i].defaultValue);
        model->onMemoryReset();
    }

    /** Runs a sine of the given amplitude for `settle` then `length` samples; returns the last part. */
    static std::vector<double> sine (double amplitude, double hz, int settle, int length)
    {
        std::vector<double> buffer (static_cast<size_t> (settle + length));
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = amplitude * std::sin (twoPi * hz * double (i) / fs);
        // Processes in place in blocks of 256, with a shorter last one. For 35280 samples that is
        // 137 full blocks and one of 208.
        for (size_t start = 0; start < buffer.size(); start += 256)
            model->processMono (buffer.data() + start, buffer.data() + start,
                                static_cast<int> (std::min<size_t> (256, buffer.size() - start)));
        return std::vector<double> (buffer.begin() + settle, buffer.end());
    }

    /** |DFT| at hz over the whole record (integer cycles). */
    static double amplitudeAt (const std::vector<double>& x, double hz)
    {
        // Correlates with a cosine and a sine; 2/N turns the sum into the peak amplitude. Whole
        // cycles keep other harmonics and DC from leaking in: a record of 17640 samples lasts 0.1
        // s, so multiples of 10 Hz fit.
        double re = 0, im = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            re += x[i] * std::cos (twoPi * hz * double (i) / fs);
            im -= x[i] * std::sin (twoPi * hz * double (i) / fs);
        }
        return 2.0 * std::hypot (re, im) / double (x.size());
    }

    // Root of the summed squares of harmonics 2 to 9 over the fundamental. For 1 kHz the highest
    // one is 9 kHz, far below Nyquist. The fundamental must not be zero.
    static double thd (const std::vector<double>& x, double hz)
    {
        double harmonics = 0;
        for (int h = 2; h <= 9; ++h)
            harmonics += std::pow (amplitudeAt (x, h * hz), 2);
        return std::sqrt (harmonics) / amplitudeAt (x, hz);
    }

    // Includes any DC in the record, as the mean is not removed first.
    static double rms (const std::vector<double>& x)
    {
        double sum = 0;
        for (double v : x)
            sum += v * v;
        return std::sqrt (sum / double (x.size()));
    }

    // Over whole cycles the tone and its harmonics average to zero, so what remains is the DC
    // offset.
    static double mean (const std::vector<double>& x)
    {
        double sum = 0;
        for (double v : x)
            sum += v;
        return sum / double (x.size());
    }

    // Leaves the memory as it is; tests that have already run audio on the clean channel reset it
    // themselves.
    static void useLead() { model->setParameterValue (Uberschall::channelRow, 1.0f); }

    static std::unique_ptr<Uberschall> model;
    // Being a fixture member, it exists anew for each test and covers both SetUp and the test
    // body.
    Corvane::Testing::ScopedFlushDenormals flush;
};

// Empty until the suite's set-up fills it, since the constructor needs to run only once for all
// tests of the fixture.
std::unique_ptr<Uberschall> UberschallModel::model;

constexpr int settle = 17640;  // 0.1 s
constexpr int record = 17640;  // 100 cycles of 1 kHz
} // namespace

TEST_F (UberschallModel, TableDefaultsAndTheSwitchMappings)
{
    EXPECT_EQ (model->getNumParameters(), 19);
    EXPECT_STREQ (model->parameters[14].name, "Lead Shape");
    EXPECT_EQ (model->parameters[14].defaultValue, 0.0f);
    EXPECT_STREQ (model->parameters[18].name, "Pentodes Type");
    EXPECT_EQ (model->getChannel(), 0);
    EXPECT_EQ (model->getPowerStage().getType(), PentodeType::SixL6GC);

    struct SwitchCase
    {
        float v;
        int channel;
        PentodeType type;
    };
    // The values sit close to the switching points: 0.49 and 0.5 on either side of the channel
    // change, 0.66 and 0.67 on either side of the change from 6L6GC to KT88.
    for (const SwitchCase& c : {SwitchCase{0.0f, 0, PentodeType::EL34}, SwitchCase{0.33f, 0, PentodeType::EL34},
                                SwitchCase{0.49f, 0, PentodeType::SixL6GC}, SwitchCase{0.5f, 1, PentodeType::SixL6GC},
                                SwitchCase{0.66f, 1, PentodeType::SixL6GC}, SwitchCase{0.67f, 1, PentodeType::KT88},
                                SwitchCase{1.0f, 1, PentodeType::KT88}})
    {
        // Both switches get the same value, so each case checks two independent mappings. The last
        // case leaves channel 1 and KT88 selected, which the loop over bad values below depends
        // on.
        model->setParameterValue (Uberschall::channelRow, c.v);
        model->setParameterValue (Uberschall::pentodesTypeRow, c.v);
        EXPECT_EQ (model->getChannel(), c.channel) << c.v;
        EXPECT_EQ (model->getPowerStage().getType(), c.type) << c.v;
    }
    // Non-finite or far-out values keep what was there.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -7.0f, 1e9f})
    {
        // Rejecting differs from clamping: -7 clamped to 0 would select channel 0 and EL34, and
        // the two checks below would fail.
        model->setParameterValue (Uberschall::channelRow, bad);
        model->setParameterValue (Uberschall::pentodesTypeRow, bad);
        model->setParameterValue (Uberschall::biasMainRow, bad);
        EXPECT_EQ (model->getChannel(), 1);
        EXPECT_EQ (model->getPowerStage().getType(), PentodeType::KT88);
        EXPECT_TRUE (std::isfinite (model->getPowerStage().getBias()));
    }
    // The bias is linear in the knob, -60 + 30 v, so the midpoint gives -45.
    for (auto [v, bias] : {std::pair{0.0f, -60.0}, std::pair{0.5f, -45.0}, std::pair{1.0f, -30.0}})
    {
        model->setParameterValue (Uberschall::biasMainRow, v);
        EXPECT_DOUBLE_EQ (model->getPowerStage().getBias(), bias);
    }
}

TEST_F (UberschallModel, SilenceGivesSilenceFromConstructionAndAfterAReset)
{
    // No reset is called on this model: construction alone must leave the stages at rest, or a
    // start-up transient would show in the output.
    Uberschall fresh (fs);
    std::vector<double> zeros (4096, 0.0);
    fresh.processMono (zeros.data(), zeros.data(), 4096);
    for (double y : zeros)
        ASSERT_LT (std::abs (y), 1e-13);

    for (float channel : {0.0f, 1.0f})
    {
        model->setParameterValue (Uberschall::channelRow, channel);
        // A loud tone charges the model's memory and moves its stages away from rest, so the
        // silence that follows really tests the reset.
        sine (2.0, 220.0, 0, 8192);
        model->onMemoryReset();
        std::vector<double> silence (4096, 0.0);
        model->processMono (silence.data(), silence.data(), 4096);
        for (double y : silence)
            ASSERT_LT (std::abs (y), 1e-13) << channel;
    }
}

TEST_F (UberschallModel, LeadChannelCompressesAtHighDrive)
{
    useLead();
    const double small = rms (sine (0.001, 1000, settle, record)) / 0.001;
    const double large = rms (sine (1.0, 1000, settle, record)) / 1.0;
    // Gain has to fall by more than 20 dB between the two levels, so 60 dB more input may give at
    // most 40 dB more output.
    EXPECT_LT (large, 0.1 * small); // 60 dB more input gives far less than 60 dB more output
}

TEST_F (UberschallModel, ModerateDriveHasASecondHarmonicAndThdRisesWithGain)
{
    // An odd-symmetric waveshaper makes no second harmonic; the triodes' asymmetry does.
    model->setParameterValue (Uberschall::cleanGainRow, 0.5f);
    const auto clean = sine (0.3, 1000, settle, record);
    EXPECT_GT (amplitudeAt (clean, 2000) / amplitudeAt (clean, 1000), 0.003);

    useLead();
    // Starting from zero, the first gain only has to show some distortion; each later one must
    // exceed the one before by 20 percent.
    double last = 0.0;
    for (float gain : {0.0f, 0.3f, 0.6f})
    {
        model->setParameterValue (Uberschall::leadGainRow, gain);
        // Clears what the louder or quieter previous setting left behind, so each reading depends
        // on its own gain only.
        model->onMemoryReset();
        const double distortion = thd (sine (0.003, 1000, 2 * settle, record), 1000);
        EXPECT_GT (distortion, 1.2 * last) << gain;
        last = distortion;
    }
}

TEST_F (UberschallModel, OutputCarriesNoDCEvenWhenDriven)
{
    for (float channel : {0.0f, 1.0f})
    {
        model->setParameterValue (Uberschall::channelRow, channel);
        model->onMemoryReset();
        // Settles for 0.4 s, longer than the other tests, because a slowly decaying offset would
        // otherwise be counted as DC.
        const auto y = sine (1.0, 1000, 4 * settle, record);
        // The limit is relative to the signal, 2 percent of its RMS, so it means the same on both
        // channels despite their different levels.
        EXPECT_LT (std::abs (mean (y)), 0.02 * rms (y)) << channel;
    }
}

TEST_F (UberschallModel, CleanAndLeadChannelsSoundDifferent)
{
    // Runs on the clean channel, which SetUp has restored as the default.
    const auto clean = sine (0.1, 1000, settle, record);
    useLead();
    model->onMemoryReset();
    const auto lead = sine (0.1, 1000, settle, record);
    EXPECT_GT (rms (lead), 3.0 * rms (clean));
    EXPECT_GT (thd (lead, 1000), 3.0 * thd (clean, 1000));
}

TEST_F (UberschallModel, LeadPresenceLiftsTheTopAgainstTheBass)
{
    useLead();
    // Lowest gain and an input of 1e-4 keep distortion small, so the ratio of the two amplitudes
    // reflects the frequency response.
    model->setParameterValue (Uberschall::leadGainRow, 0.0f);
    // Captures nothing because the model is a static member. The memory is cleared before each
    // tone, so the 5 kHz run leaves nothing in the 100 Hz reading.
    auto tilt = [] (float presence) {
        model->setParameterValue (Uberschall::leadPresenceRow, presence);
        model->onMemoryReset();
        const double high = amplitudeAt (sine (1e-4, 5000, 2 * settle, record), 5000);
        model->onMemoryReset();
        const double low = amplitudeAt (sine (1e-4, 100, 2 * settle, record), 100);
        return high / low;
    };
    const double without = tilt (0.0f);
    // The factor 1.015 below is about 0.13 dB.
    const double with = tilt (1.0f);
    // The presence loop lifts the top by a fraction of a decibel at 5 kHz (more around 1 kHz).
    EXPECT_GT (with, 1.015 * without);
}

TEST_F (UberschallModel, BlockEdgesInPlaceProcessingAndTheOutputGain)
{
    useLead();
    std::vector<double> in (1000), out (1000, 7.0);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5 * std::sin (0.01 * double (i));
    // A block of zero samples must not write, so the marker value 7.0 has to survive.
    model->processMono (in.data(), out.data(), 0);
    EXPECT_EQ (out[0], 7.0);
    sine (0.0, 1000, 0, 4096); // lets the wrapped networks take up the defaults before comparing
    model->onMemoryReset();
    model->processMono (in.data(), out.data(), 1000);
    model->onMemoryReset();
    std::vector<double> inPlace = in;
    model->processMono (inPlace.data(), inPlace.data(), 1000);
    // Exact equality: writing over the input must give the same bits as writing to a separate
    // buffer, so no input sample may be read after its place has been overwritten.
    EXPECT_EQ (inPlace, out);
}

TEST_F (UberschallModel, ANonFiniteInputNeverReachesTheOutputAndTheModelRecovers)
{
    useLead();
    // A constant level, with one NaN and one infinity further in, so the good samples after each
    // are checked as well.
    std::vector<double> x (512, 0.1);
    x[100] = std::numeric_limits<double>::quiet_NaN();
    x[200] = std::numeric_limits<double>::infinity();
    model->processMono (x.data(), x.data(), 512);
    for (double y : x)
        ASSERT_TRUE (std::isfinite (y));
    // No reset is called here, so the return to silence has to come from the model itself. A NaN
    // kept in any recursive state would go on to spoil this block.
    std::vector<double> after (4096, 0.0);
    model->processMono (after.data(), after.data(), 4096);
    for (double y : after)
        ASSERT_LT (std::abs (y), 1e-13);
}

TEST_F (UberschallModel, RateChangeKeepsTheCurvesAndStillRuns)
{
    const int curve = model->getLeadV4().getOutputCurve().size();
    // The member is set by hand before the callback, so both the stored rate and the argument hold
    // the new value when the model reacts.
    model->sampleRate = 88200.0f;
    model->onSampleRateChange (88200.0f);
    // The transfer curves do not depend on the rate; an unchanged size shows that they kept their
    // resolution.
    EXPECT_EQ (model->getLeadV4().getOutputCurve().size(), curve);
    EXPECT_EQ (model->getInputFilter().getSampleRate(), 88200.0f);
    EXPECT_EQ (model->getLeadTonestack().getSampleRate(), 88200.0f);
    EXPECT_DOUBLE_EQ (model->getPhaseInverter().getSampleRate(), 88200.0);
    useLead();
    std::vector<double> x (2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.2 * std::sin (0.05 * double (i));
    model->processMono (x.data(), x.data(), 2048);
    for (double y : x)
        ASSERT_TRUE (std::isfinite (y));
    // Puts the shared model back to the common rate, which later tests use to compute their tones.
    model->sampleRate = fs;
    model->onSampleRateChange (fs);
}

TEST_F (UberschallModel, WrappedNetworksRefactoriseOnlyWhenTheirCoefficientsChange)
{
    useLead();
    sine (0.0, 1000, 0, 512); // take up whatever SetUp queued
    // Snapshots taken after the queue has been emptied, so the differences below come from this
    // test's own knob moves.
    const int presence = model->getLeadPowerAmp().getFactorisationCount();
    const int cleanPresence = model->getCleanPowerAmp().getFactorisationCount();
    const int stack = model->getLeadTonestack().getFactorisationCount();
    model->setParameterValue (Uberschall::leadPresenceRow, 0.5f); // the value it already has
    model->setParameterValue (Uberschall::leadBassRow, 0.5f);
    // A queued change would only be taken up while audio runs, so the counts mean nothing before
    // this call.
    sine (0.0, 1000, 0, 512);
    EXPECT_EQ (model->getLeadPowerAmp().getFactorisationCount(), presence);
    EXPECT_EQ (model->getLeadTonestack().getFactorisationCount(), stack);

    // "Lead Presence" moves both power-amplifier networks; the clean one waits until its channel runs.
    model->setParameterValue (Uberschall::leadPresenceRow, 0.8f);
    sine (0.0, 1000, 0, 512);
    EXPECT_EQ (model->getLeadPowerAmp().getFactorisationCount(), presence + 1);
    EXPECT_EQ (model->getCleanPowerAmp().getFactorisationCount(), cleanPresence);
    // Switching to the clean channel and running it takes up the presence move that was waiting,
    // for exactly one more factorisation.
    model->setParameterValue (Uberschall::channelRow, 0.0f);
    sine (0.0, 1000, 0, 512);
    EXPECT_EQ (model->getCleanPowerAmp().getFactorisationCount(), cleanPresence + 1);
}

TEST (UberschallKnobs, APresetSwitchGivesTheSameSamplesAsTheKnobsMovedOneByOne)
{
    for (float channel : {0.0f, 1.0f})
    {
        SCOPED_TRACE (channel);
        // The factory selects the channel before any knob moves, so compared models start alike.
        // The rows include the knobs of both channels, so those of the idle channel move too;
        // channel, tube type and bias are left out.
        Corvane::Testing::expectKnobBatchesMatchKnobByKnob (
            [channel] {
                auto model = std::make_unique<Uberschall> (176400.0f);
                model->setParameterValue (Uberschall::channelRow, channel);
                return model;
            },
            {Uberschall::cleanGainRow, Uberschall::cleanBassRow, Uberschall::cleanMidsRow, Uberschall::cleanTrebleRow,
             Uberschall::cleanPresenceRow, Uberschall::cleanVolumeRow, Uberschall::leadGainRow, Uberschall::leadBassRow,
             Uberschall::leadMidsRow, Uberschall::leadTrebleRow, Uberschall::leadPresenceRow, Uberschall::leadVolumeRow,
             Uberschall::leadShapeRow});
    }
}
