/*
 * These tests exercise a whole amplifier model through its public calls and check what comes out
 * at the other end. A knob value goes in by row number through setParameterValue and is then read
 * back from the tone stack, the power amp or the power stage, or heard in the samples that
 * processMono writes. Where a setting must or must not change the sound, two models are built
 * alike, given different settings and fed the same sine. Models are made inside the tests, so no
 * test depends on what another left behind.
 */
#include "FilterResponse.h"
#include "ModelFixture.h"

#include <superreverb/SuperReverb.h>
#include <support/KnobBatchCheck.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace SuperReverbTesting;
using CorvaneLib::SuperReverb;

namespace
{
// Four times 44.1 kHz, for the tests that compare sound; those that only read settings back use
// 44.1 kHz.
constexpr float rate = 176400.0f;

} // namespace

TEST (SuperReverb, FreshModelTableAndSettings)
{
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement
    // and would not cover the rest of the test.
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = makeModel (rate);
    struct Row
    {
        int id;
        const char* name;
        float value;
    };
    // Row 3 has id -1 and no name, yet it still carries a value and is settable. Code that walks
    // the table has to allow for the null name.
    const Row rows[SuperReverb::numRows] = {
        {0, "Status", 1.0f},     {1, "Bright", 0.0f},     {2, "Gain", 0.5f},       {-1, nullptr, 0.5f},
        {4, "Bass", 0.5f},       {5, "Mids", 0.5f},       {6, "Treble", 0.5f},     {7, "Presence", 0.5f},
        {8, "Volume", 0.5f},     {9, "Bias Main", 0.5f},  {10, "Bias Push", 0.5f}, {11, "Bias Pull", 0.5f},
        {12, "Pentodes Type", 0.5f},
    };
    // This is fatal on failure because the loop below reads numRows entries, which is pointless if
    // the model reports a different count.
    ASSERT_EQ (model->numParameters, SuperReverb::numRows);
    for (int k = 0; k < SuperReverb::numRows; ++k)
    {
        const auto& p = model->parameters[k];
        EXPECT_EQ (p.id, rows[k].id) << k;
        if (rows[k].name == nullptr)
            EXPECT_EQ (p.name, nullptr);
        else
            EXPECT_STREQ (p.name, rows[k].name);
        EXPECT_EQ (p.value, rows[k].value) << k;
        EXPECT_EQ (p.defaultValue, rows[k].value) << k;
    }
    EXPECT_EQ (model->getStatus(), SuperReverb::statusActive);
    // The capacitor is 120 pF times the upper limit 0.995, which gives 119.4 pF.
    EXPECT_NEAR (model->getTonestack().getElements().brightCapacitance, 119.4e-12, 1e-18); // row 3 at 0.5: on
    // Row 9 spans -60 V to -30 V, so its default of 0.5 gives -60 + 30 * 0.5 = -45.
    EXPECT_EQ (model->getPowerStage().getBias(), -45.0);
    EXPECT_EQ (model->getPowerStage().getType(), CorvaneLib::SixL6GC);
    EXPECT_TRUE (model->hasPowerStageCurves());
    // The scale undoes the divider that the source impedance forms with the stage's load. For
    // 38461.54 ohms into 100 k the divider is 0.7222 and the scale 1.3846; for the second stage,
    // into 440 k, the scale is 1 + 38461.54 / 440000 = 1.087413.
    EXPECT_EQ (model->getFirstStage().getOutputScale(), (38461.538461538461 + 100e3) / 100e3);
    EXPECT_NEAR (model->getSecondStage().getOutputScale(), 1.087413, 1e-6);
    EXPECT_NEAR (model->getTonestack().getSourceImpedance(), 38461.54, 0.01);
    EXPECT_NEAR (model->getPowerAmp().getSourceImpedance(), 38461.54, 0.01);
}

TEST (SuperReverb, WarmUpSettlesTheCircuitSilenceFromSampleZero)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    for (float r : {44100.0f, 176400.0f})
    {
        auto model = makeModel (r);
        // The lower bound shows that the warm-up really ran. The upper bound, a quarter of the
        // permitted time, shows that it ended well before the limit could have cut it off.
        EXPECT_GT (model->getWarmUpSamples(), 1000);
        EXPECT_LT (model->getWarmUpSamples(), static_cast<long long> (SuperReverb::maxWarmUpSeconds * r / 4));
        // The operating point is a real one: plates well inside the supply, cathodes biased positive.
        EXPECT_GT (model->getFirstStage().getResetNodes().vk, 0.5);
        EXPECT_LT (model->getFirstStage().getResetNodes().vp, 400.0);
        EXPECT_GT (model->getSecondStage().getResetNodes().vk, 0.5);

        std::vector<double> silence (static_cast<size_t> (r / 10), 0.0);
        model->processMono (silence.data(), silence.data(), static_cast<int> (silence.size()));
        EXPECT_LT (peakOf (silence), 1e-6) << r;

        // A memory reset after loud playing returns to the same quiet state.
        runSine (*model, 100.0, 2.0, r, 0, static_cast<int> (r / 5));
        model->onMemoryReset();
        // Processing is in place, so the buffer now holds earlier output and must be zeroed before
        // it can serve as silence again.
        std::fill (silence.begin(), silence.end(), 0.0);
        model->processMono (silence.data(), silence.data(), static_cast<int> (silence.size()));
        EXPECT_LT (peakOf (silence), 1e-6) << r;
    }
}

TEST (SuperReverb, PowerStageRowsMapAndIgnoreNonFiniteValues)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = makeModel (44100.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct TypeCase
    {
        float value;
        CorvaneLib::PentodeType expected;
    };
    // The order matters, because the cases run on one model. NaN follows 1.0 and must leave KT88
    // standing. The 0.2 then moves to EL34, so that 7.0 shows it is not clamped to 1, which would
    // select KT88 again.
    for (const TypeCase c : {TypeCase{0.0f, CorvaneLib::EL34}, TypeCase{0.33f, CorvaneLib::EL34},
                             TypeCase{0.34f, CorvaneLib::SixL6GC}, TypeCase{0.66f, CorvaneLib::SixL6GC},
                             TypeCase{0.67f, CorvaneLib::KT88}, TypeCase{1.0f, CorvaneLib::KT88},
                             TypeCase{nan, CorvaneLib::KT88}, TypeCase{0.2f, CorvaneLib::EL34},
                             TypeCase{7.0f, CorvaneLib::EL34}, TypeCase{-2.0f, CorvaneLib::EL34}})
    {
        model->setParameterValue (12, c.value);
        EXPECT_EQ (model->getPowerStage().getType(), c.expected) << c.value;
    }
    struct BiasCase
    {
        float value;
        double volts;
    };
    // The map is -60 + 30 * value, so 0.27 gives -51.9, and NaN must leave that in place. The
    // final 0.5 restores -45 V, which the check at the end of the test relies on.
    for (const BiasCase c : {BiasCase{0.0f, -60.0}, BiasCase{1.0f, -30.0}, BiasCase{0.27f, -51.9}, BiasCase{nan, -51.9},
                             BiasCase{0.5f, -45.0}})
    {
        model->setParameterValue (9, c.value);
        EXPECT_NEAR (model->getPowerStage().getBias(), c.volts, 1e-5) << c.value;
    }
    EXPECT_EQ (CorvaneLib::ParametricPushPullPentodeCoupledStages::getTypeOffset (CorvaneLib::KT88), -12.0);

    // Indices outside the table change nothing.
    model->setParameterValue (-1, 0.0f);
    // Rows run from 0 to 12, so -1 and 13 are the nearest indices outside. Had either call landed
    // on row 9, the value 0 would have moved the bias to -60 V.
    model->setParameterValue (SuperReverb::numRows, 0.0f);
    EXPECT_EQ (model->getPowerStage().getBias(), -45.0);
}

TEST (SuperReverb, KnobRowsReachTheirFilterParameters)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = makeModel (44100.0f);
    using T = CorvaneLib::SuperReverbTonestackNormal;
    using P = CorvaneLib::SuperReverbLinearizedPowerAmpWithPresence;
    struct Case
    {
        int row;
        bool tonestack;
        int parameter;
    };
    // Two knobs end in a parameter called volume: row 2 (Gain) sets the one in the tone stack, row
    // 8 (Volume) the one in the power amp.
    const Case cases[] = {{2, true, T::volume}, {3, true, T::bright}, {4, true, T::bass}, {5, true, T::middle},
                          {6, true, T::treble}, {7, false, P::presence}, {8, false, P::volume}};
    // Values run 0.11, 0.21 and so on to 0.71. They differ from one another and from the default
    // 0.5, so a row wired to the wrong parameter, or to none, is noticed.
    float value = 0.11f;
    for (const auto& c : cases)
    {
        model->setParameterValue (c.row, value);
        // Exact equality holds because the filters report the knob position as it was set, before
        // taper and limits.
        const float got = c.tonestack ? model->getTonestack().getParameter (c.parameter)
                                      : model->getPowerAmp().getParameter (c.parameter);
        EXPECT_EQ (got, value) << "row " << c.row;
        value += 0.1f;
    }

    // The same value again changes no coefficient, so the cascade gets nothing to take up.
    std::vector<double> block (64, 0.0);
    // This block lets the cascades take up the changes made above. Without it that work would
    // still be pending when the counts are read.
    model->processMono (block.data(), block.data(), 64);
    const int tonestackRuns = model->getTonestackCascade().getFactorisationCount();
    const int powerAmpRuns = model->getPowerAmpCascade().getFactorisationCount();
    for (const auto& c : cases)
        model->setParameterValue (c.row, model->getParameterValue (c.row));
    model->processMono (block.data(), block.data(), 64);
    EXPECT_EQ (model->getTonestackCascade().getFactorisationCount(), tonestackRuns);
    EXPECT_EQ (model->getPowerAmpCascade().getFactorisationCount(), powerAmpRuns);
}

TEST (SuperReverb, BrightRowHasNoEffectAndTheUnnamedRowIsTheBrightSwitch)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    // Row 1 at 0 and 1: bit-identical output.
    {
        auto a = makeModel (rate), b = makeModel (rate);
        a->setParameterValue (1, 0.0f);
        b->setParameterValue (1, 1.0f);
        const auto ya = runSine (*a, 3000.0, 0.3, rate, 0, 8820);
        const auto yb = runSine (*b, 3000.0, 0.3, rate, 0, 8820);
        // Comparing bytes is stricter than comparing values, since it also tells 0.0 from -0.0.
        EXPECT_EQ (0, std::memcmp (ya.data(), yb.data(), ya.size() * sizeof (double)));
    }
    // Row 3 (the switch across the channel volume) lifts 5 kHz strongly at low Gain, hardly at full Gain,
    // and leaves 100 Hz alone.
    auto levelDifference = [] (float gain, double frequency) {
        auto on = makeModel (rate), off = makeModel (rate);
        for (auto* m : {on.get(), off.get()})
            m->setParameterValue (2, gain);
        on->setParameterValue (3, 1.0f);
        off->setParameterValue (3, 0.0f);
        // Each part lasts 0.1 s. The kept part holds 10 whole periods at 100 Hz and 500 at 5 kHz.
        const int settle = 17640, keep = 17640;
        const double amplitude = 0.02; // small signal: the circuit's linear response shows
        return 20.0 * std::log10 (harmonic (runSine (*on, frequency, amplitude, rate, settle, keep), frequency, 1, rate) /
                                  harmonic (runSine (*off, frequency, amplitude, rate, settle, keep), frequency, 1, rate));
    };
    // The tone stack alone says: +10.6 dB at 5 kHz for Gain 0.1, 0 dB at Gain 1 (linear level differences
    // pass unchanged through the small-signal stages that follow).
    CorvaneLib::SuperReverbTonestackNormal stack (rate, 38461.538461538461);
    // These numbers are the filter's own parameter indices, not model rows: 3 is the volume pot
    // and 4 the bright switch, whereas the model has the switch on row 3.
    stack.setParameter (3, 0.1f, true);
    auto stackLevel = [&] (float bright) {
        stack.setParameter (4, bright, true);
        return decibels (analogResponse (stack.getLaplaceNumerator(), stack.getLaplaceDenominator(), 6, twoPi * 5000.0));
    };
    const double expectedLift = stackLevel (1.0f) - stackLevel (0.0f);
    EXPECT_NEAR (levelDifference (0.1f, 5000.0), expectedLift, 0.3);
    // This keeps the comparison above meaningful, as two lifts near 0 dB would also agree.
    EXPECT_GT (expectedLift, 8.0);
    // At full Gain the capacitor bridges only 5 k of the pot, while its reactance at 5 kHz is
    // about 267 k, so it adds nothing. At Gain 0.1 it bridges about 980 k and matters, but at 100
    // Hz its reactance is about 13 M and the effect is gone again.
    EXPECT_LT (std::abs (levelDifference (1.0f, 5000.0)), 0.3);
    EXPECT_LT (std::abs (levelDifference (0.1f, 100.0)), 0.1);
}

TEST (SuperReverb, PowerStageCurvesAreLoadedPushAndPullTheRightWayRound)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = makeModel (44100.0f);
    struct Row
    {
        CorvaneLib::PentodeType type;
        double push45, pull45, push0, pull0; // plate volts at -45 V and 0 V grid
    };
    // At -45 V push lies 16 to 21 V below pull, and at 0 V it lies slightly above. Both gaps far
    // exceed the tolerances, so swapped tables fail.
    const Row rows[] = {{CorvaneLib::EL34, 390.161, 411.504, 12.64, 11.56},
                        {CorvaneLib::SixL6GC, 336.726, 352.937, 12.60, 10.84},
                        {CorvaneLib::KT88, 148.729, 168.728, 7.13, 6.48}};
    for (const auto& r : rows)
    {
        const auto& pair = model->getPowerStage().getStages (r.type);
        EXPECT_NEAR (pair.getPushStage().plateVoltageAt (-45.0), r.push45, 0.002) << r.type;
        EXPECT_NEAR (pair.getPullStage().plateVoltageAt (-45.0), r.pull45, 0.002) << r.type;
        EXPECT_NEAR (pair.getPushStage().plateVoltageAt (0.0), r.push0, 0.006) << r.type;
        EXPECT_NEAR (pair.getPullStage().plateVoltageAt (0.0), r.pull0, 0.006) << r.type;
        // The swept tables in TestPowerStageCurves.h begin at -300 V, so with them this also
        // checks that a lookup below the first entry holds the cut-off voltage.
        EXPECT_NEAR (pair.getPushStage().plateVoltageAt (-500.0), 465.0, 1e-3) << r.type; // cut off: the supply
        EXPECT_TRUE (pair.getPushStage().hasGridCurrentCurve() && pair.getPullStage().hasScreenCurrentCurve());
    }
}

// A preset change sets many knobs in one go: each network recomputes once for all of them and the amplifier
// sounds exactly as if they had been set one by one. Rows 2..6 reach the tone stack, 7 and 8 the power amp.
TEST (SuperReverb, KnobsSetTogetherRecomputeEachNetworkOnce)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto together = makeModel (rate);
    auto oneByOne = makeModel (rate);
    // The number after each batch is how many networks must recompute. The first batch reaches
    // both, the next three reach one each, and rows 1 and 9 reach neither. The batches build on
    // one another, so a knob has to be given a value other than the one it already has.
    Corvane::Testing::expectKnobBatchesMatchOneByOne (
        *together, *oneByOne, rate,
        {{{{2, 0.8f}, {3, 0.0f}, {4, 0.2f}, {5, 0.9f}, {6, 0.4f}, {7, 0.6f}, {8, 0.7f}}, 2},
         {{{4, 0.7f}, {6, 0.9f}, {3, 1.0f}}, 1},
         {{{8, 0.4f}, {7, 0.2f}}, 1},
         {{{5, 0.3f}}, 1},
         {{{1, 1.0f}, {9, 0.4f}}, 0}});
}
