/*
 * Checks the amplifier model from the outside: knob values go in through its parameter setter, and
 * the tests read back derived gains, filter coefficients, stage components and processed samples.
 * One group pins the mapping from knob to internal value, including NaN and out-of-range input.
 * Another covers what happens over time, namely crossfades, rate changes, resets, bypass and block
 * splitting, often by running two models side by side and demanding identical samples.
 * Coefficients of the factorised networks are examined after a block has been processed where the
 * test counts recomputations, so the order of setting, processing and reading matters.
 */
#include "NetworkSchematics.h"

#include <ampegsvt/AmpegSVT.h>
#include <support/AllocationCounter.h>
#include <support/KnobBatchCheck.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace AmpegSVTTests;
using CorvaneLib::AmpegSVT;

namespace
{
// Compares false with everything, so it shows which branch or limit a mapping falls back to when
// no comparison holds.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

std::unique_ptr<AmpegSVT> makeModel (float rate = 44100.0f) { return std::make_unique<AmpegSVT> (rate); }

/** Magnitude of a peaking section's response at a frequency, from its coefficients. */
double bellMagnitude (const CorvaneLib::VicanekFilter<double>& f, double hz)
{
    // The section stores five coefficients normalised to a leading denominator term of 1, which is
    // put back here for the general response function. The filter's own sample rate is used, so a
    // stale rate in the filter shifts the measured peak.
    const double b[3] = {f.b0, f.b1, f.b2};
    const double a[3] = {1.0, f.a1, f.a2};
    return std::abs (digitalResponse (b, a, 2, hz, f.sampleRate));
}
} // namespace

// Reads the model straight after construction, with no setter call and no block processed, so each
// derived value must already match the default knobs. The rate of 48000 differs from the helper's
// default, which shows that the constructor argument reaches the filters.
TEST (AmpegSVTModel, ConstructionAppliesTheDefaults)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    const auto model = makeModel (48000.0f);
    const char* names[AmpegSVT::numRows] = {"Status",   "Channel",  "Ch1 Mode",     "Ch1 Gain",   "Ch1 Ultra Low",
                                            "Ch1 Ultra High", "Ch1 Bass", "Ch1 Mids", "Ch1 MidRange", "Ch1 Treble",
                                            "Ch1 Volume", "Saturation", "Balance", "Bias Main", "Bias Push",
                                            "Bias Pull", "Pentodes Type"};
    // Indexed by row like the names above: only status starts at 1, channel, mode and the two
    // ultra switches start at 0, and the rest sit at mid-travel.
    const float defaults[AmpegSVT::numRows] = {1, 0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    ASSERT_EQ (model->getNumParameters(), 17);
    for (int k = 0; k < AmpegSVT::numRows; ++k)
    {
        EXPECT_EQ (model->parameters[k].id, k);
        EXPECT_STREQ (model->parameters[k].name, names[k]);
        EXPECT_EQ (model->parameters[k].value, defaults[k]);
        EXPECT_EQ (model->parameters[k].defaultValue, defaults[k]);
    }
    EXPECT_EQ (model->sampleRate, 48000.0f);
    EXPECT_EQ (model->getStatus(), AmpegSVT::statusActive);
    EXPECT_EQ (model->getChannel(), 0);
    // Saturation 0.5 gives a ceiling of 20 × 0.5 = 10 and a knee of 3 × 0.5 = 1.5. Each pair holds
    // the positive limit first and its mirror second, and the inverse pair must stay the
    // reciprocal of the ceiling.
    EXPECT_EQ (model->getClipCeiling(), std::make_pair (10.0, -10.0));
    EXPECT_EQ (model->getClipKnee(), std::make_pair (1.5, -1.5));
    EXPECT_EQ (model->getClipCeilingInverse(), std::make_pair (0.1, -0.1));
    EXPECT_EQ (model->getVolume(), 0.5);
    EXPECT_EQ (model->getUltraHighTrim(), 1.75);
    EXPECT_EQ (model->getUltraLowTrim(), 1.0);
    EXPECT_EQ (model->getModeLevelTrim(), 0.45);
    // The two gains are reciprocal, 2.5 × 0.4 = 1, so the pre-gain changes how hard the part
    // between them is driven without changing its small-signal level.
    EXPECT_EQ (model->getPreGain(), 2.5);
    EXPECT_EQ (model->getPostGain(), 0.4);
    EXPECT_EQ (model->getOutputGain(), 0.001);
    EXPECT_EQ (model->getUltraLowBellFilter().gain, 1.0f);
    EXPECT_EQ (model->getUltraLowBellFilter().sampleRate, 48000.0f);
    EXPECT_EQ (model->getModeEqFilter (0).sampleRate, 48000.0f);
    EXPECT_EQ (model->getPowerStage().getType(), CorvaneLib::SixL6GC);
    // The main bias runs from −60 to −30, so mid-travel gives −60 + 30 × 0.5 = −45.
    EXPECT_EQ (model->getPowerStage().getBias(), -45.0);
    EXPECT_EQ (model->getInputFilter().getParameter (0), 0.0f);

    // Source impedances: the driving stages' small-signal output impedances.
    EXPECT_NEAR (model->getInterstageFilter().getCircuitFilter().getLaplaceDenominator()[0], 2.583235212802e14, 1e3);
    // The getter returns a less specific circuit type, and the source impedance is read through
    // the concrete one. The cast is unchecked: if the model is given another network class here,
    // this line has to change with it.
    const auto& interstage = static_cast<const CorvaneLib::AmpegSVTInterstage23Channel1&> (
        model->getInterstageFilter().getCircuitFilter());
    const auto& tonestack = static_cast<const CorvaneLib::AmpegSVTTonestackChannel1&> (
        model->getTonestackFilter().getCircuitFilter());
    EXPECT_NEAR (interstage.getSourceImpedance(), 2794.5, 0.5);
    EXPECT_NEAR (tonestack.getSourceImpedance(), 38238.3, 0.5);
    EXPECT_EQ (model->getInputFilter().getSourceImpedance(), 5000.0);
}

// All cases run in order on one model, so a setting lasts until a later case replaces it. A check
// therefore looks only at values its own row drives, and the checks after the loop rely on what
// the last case of each row left behind.
TEST (AmpegSVTModel, MappingTable)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto model = makeModel();
    auto& m = *model;
    struct Case
    {
        // One knob move and the getters that must reflect it; the check gets a const model, so it
        // cannot disturb later cases.
        int row;
        float value;
        std::function<void (const AmpegSVT&)> check;
    };
    // Switch rows are tested on both sides of their thresholds: 0.49 and 0.5 for the channel, 0.33
    // and 0.34 around one third for the pentode type. NaN acts like 0 for ultra low, saturation,
    // channel and main bias, but selects the last pentode type, KT88. The ultra low bell gain of
    // 1.4125376 is 3 dB, 10^(3/20). For 1e30 the channel is only required to be nonzero, so no
    // particular number is promised for a value too large for an int.
    const Case cases[] = {
        {AmpegSVT::mode, 1.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPreGain(), 3.5); EXPECT_EQ (x.getPostGain(), 1.0 / 3.5); EXPECT_EQ (x.getModeLevelTrim(), 1.0); }},
        {AmpegSVT::mode, 0.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPreGain(), 2.5); EXPECT_EQ (x.getModeLevelTrim(), 0.45); }},
        {AmpegSVT::ultraLow, 0.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getUltraLowTrim(), 1.0); EXPECT_EQ (x.getUltraLowBellFilter().gain, 1.0f); }},
        {AmpegSVT::ultraLow, 0.5f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getUltraLowTrim(), 0.65); EXPECT_EQ (x.getUltraLowBellFilter().gain, 1.0f); }},
        {AmpegSVT::ultraLow, 1.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getUltraLowTrim(), 1.0); EXPECT_EQ (x.getUltraLowBellFilter().gain, 1.4125376f); }},
        {AmpegSVT::ultraLow, notANumber, [] (const AmpegSVT& x) { EXPECT_EQ (x.getUltraLowTrim(), 1.0); EXPECT_EQ (x.getUltraLowBellFilter().gain, 1.0f); }},
        {AmpegSVT::ultraHigh, 1.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getUltraHighTrim(), 1.0); }},
        {AmpegSVT::ultraHigh, 0.2f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getUltraHighTrim(), 1.75); }},
        {AmpegSVT::volumeRow, 0.8f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getVolume(), double (0.8f)); }},
        {AmpegSVT::saturation, 1.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getClipCeiling().first, 20.0); EXPECT_EQ (x.getClipKnee().second, -3.0); }},
        {AmpegSVT::saturation, -0.5f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getClipCeiling().first, 0.0); EXPECT_EQ (x.getClipKnee().first, 0.0); }},
        {AmpegSVT::saturation, notANumber, [] (const AmpegSVT& x) { EXPECT_EQ (x.getClipCeiling().first, 0.0); }},
        {AmpegSVT::saturation, 0.5f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getClipCeiling().second, -10.0); EXPECT_EQ (x.getClipKnee().first, 1.5); }},
        {AmpegSVT::channelRow, 0.49f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getChannel(), 0); }},
        {AmpegSVT::channelRow, 0.5f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getChannel(), 1); }},
        {AmpegSVT::channelRow, 1.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getChannel(), 1); }},
        {AmpegSVT::channelRow, notANumber, [] (const AmpegSVT& x) { EXPECT_EQ (x.getChannel(), 0); }},
        {AmpegSVT::channelRow, 1e30f, [] (const AmpegSVT& x) { EXPECT_NE (x.getChannel(), 0); }},
        {AmpegSVT::channelRow, 0.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getChannel(), 0); }},
        {AmpegSVT::biasMain, 0.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getBias(), -60.0); }},
        {AmpegSVT::biasMain, notANumber, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getBias(), -60.0); }},
        {AmpegSVT::biasMain, 1.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getBias(), -30.0); }},
        {AmpegSVT::biasMain, 0.5f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getBias(), -45.0); }},
        {AmpegSVT::pentodesType, 0.33f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getType(), CorvaneLib::EL34); }},
        {AmpegSVT::pentodesType, 0.34f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getType(), CorvaneLib::SixL6GC); }},
        {AmpegSVT::pentodesType, 2.0f / 3.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getType(), CorvaneLib::KT88); }},
        {AmpegSVT::pentodesType, notANumber, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getType(), CorvaneLib::KT88); }},
        {AmpegSVT::pentodesType, 5.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getType(), CorvaneLib::KT88); }},
        {AmpegSVT::pentodesType, 0.5f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerStage().getType(), CorvaneLib::SixL6GC); }},
        {AmpegSVT::status, 0.2f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getStatus(), AmpegSVT::statusBypass); }},
        {AmpegSVT::status, 1.0f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getStatus(), AmpegSVT::statusActive); }},
        {AmpegSVT::balance, 0.0f, [] (const AmpegSVT& x) { EXPECT_LT (x.getPowerAmpFilter().getLaplaceDenominator()[1], 0.0); }},
        {AmpegSVT::balance, 0.5f, [] (const AmpegSVT& x) { EXPECT_EQ (x.getPowerAmpFilter().getLaplaceDenominator()[1], -9.577269269033e28); }},
    };
    for (const auto& c : cases)
    {
        // Adds the row and value to a failure message, since the line number inside a lambda alone
        // does not tell which step of the sequence failed.
        SCOPED_TRACE ("row " + std::to_string (c.row) + " value " + std::to_string (c.value));
        m.setParameterValue (c.row, c.value);
        c.check (m);
    }

    // Push and pull offsets reach the grids: a zero input moves the push plate only.
    m.setParameterValue (AmpegSVT::biasPush, 1.0f);
    // The table left the main bias at 0.5, so −45 is still expected with the two offsets at
    // opposite ends: they are not folded into the reported bias.
    m.setParameterValue (AmpegSVT::biasPull, 0.0f);
    EXPECT_EQ (m.getPowerStage().getBias(), -45.0);

    // Indices outside the table change nothing.
    const double before = m.getVolume();
    // Row 17 is one past the last and −1 is one before the first. The volume is still 0.8 from the
    // table, not its default of 0.5, so a fallback to defaults would show up as well.
    m.onParameterValueChange (17, 0.1f);
    m.onParameterValueChange (-1, 0.1f);
    EXPECT_EQ (m.getVolume(), before);
}

// Runs at the default saturation, so the ceiling c is 10 and the knee 1.5. Up to the knee the
// input passes unchanged; above it, an input of 3 gives 10 − 72.25 / (3 + 7) = 2.775. At the knee
// the curve gives 10 − 72.25 / 8.5 = 1.5 with slope 72.25 / 8.5² = 1, so the two parts join
// without a step or a corner.
TEST (AmpegSVTModel, SoftClipTable)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    const auto model = makeModel();
    const std::pair<double, double> table[] = {{1.5, 1.5}, {2, 1.9722222222222223}, {3, 2.775}, {5, 3.979166666666667},
                                               {10, 5.75}, {20, 7.324074074074073}, {100, 9.324766355140188},
                                               {1000, 9.928252234359483}, {-3, -2.775}, {-100, -9.324766355140188},
                                               {-1.5, -1.5}, {0.3, 0.3}};
    // The tolerance is relative above 1 and absolute below it, so small outputs are not held to an
    // unreachable precision.
    for (auto [v, s] : table)
        EXPECT_NEAR (model->softClip (v), s, 1e-14 * std::max (1.0, std::abs (s))) << v;
    // Closed form c − 0.7225 c² / (v + 0.7 c) above the knee; never reaches the ceiling.
    for (double v = 1.6; v < 1e6; v *= 1.7)
    {
        // With c = 10 the constants are 0.7225 × 100 = 72.25 and 0.7 × 10 = 7. The allowed error
        // grows with v.
        EXPECT_NEAR (model->softClip (v), 10.0 - 72.25 / (v + 7.0), 1e-12 * v);
        // Strictly below is still measurable at the end of the sweep: near 1e6 the gap to the
        // ceiling is about 7e-5, far above double rounding.
        EXPECT_LT (model->softClip (v), 10.0);
        EXPECT_GT (model->softClip (-v), -10.0);
    }
    // Zero saturation brings ceiling and knee down to 0, and the output must then be exactly 0 for
    // every input listed. Dividing by that ceiling could yield NaN or infinity, and either would
    // fail the comparison.
    model->setParameterValue (AmpegSVT::saturation, 0.0f);
    for (double v : {-1e6, -1.0, 0.0, 1e-9, 3.0, 1e9})
        EXPECT_EQ (model->softClip (v), 0.0) << v;
}

// Measures each bell at its centre frequency, where a peaking section reaches its full gain. Using
// 44100 and 176400 shows that the design keeps centre and gain when the rate changes.
TEST (AmpegSVTModel, PeakingEqualisersHitTheirGainsExactly)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    for (float rate : {44100.0f, 176400.0f})
    {
        auto model = makeModel (rate);
        model->setParameterValue (AmpegSVT::ultraLow, 1.0f);
        // The gain is stored as a float, so the result in decibels is held to 1e-5 and not to
        // double precision.
        EXPECT_NEAR (20 * std::log10 (bellMagnitude (model->getUltraLowBellFilter(), 50.0)), 3.0, 1e-5);
        EXPECT_NEAR (20 * std::log10 (bellMagnitude (model->getModeEqFilter (0), 400.0)), 6.8, 1e-5);
        EXPECT_NEAR (20 * std::log10 (bellMagnitude (model->getModeEqFilter (1), 1775.0)), -9.0, 1e-5);
        // At unity gain the bell must be flat and not merely 0 dB at its centre, hence the probes
        // far from 50 Hz.
        model->setParameterValue (AmpegSVT::ultraLow, 0.0f);
        for (double hz : {10.0, 50.0, 1000.0, 15000.0})
            EXPECT_NEAR (bellMagnitude (model->getUltraLowBellFilter(), hz), 1.0, 1e-10);
    }
}

// A crossfade lasts 10 ms in samples, rounded up: 44100 gives 441, and 22050 gives 220.5, so 221.
TEST (AmpegSVTModel, CrossfadeLengthsFollowTheRate)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    const std::pair<float, int> lengths[] = {{44100.0f, 441}, {48000.0f, 480}, {88200.0f, 882}, {22050.0f, 221}, {176400.0f, 1764}};
    for (auto [rate, length] : lengths)
    {
        const auto model = makeModel (rate);
        EXPECT_EQ (model->getInterstageFilter().getCrossfadeLength(), length);
        EXPECT_EQ (model->getMidControlFilter().getCrossfadeLength(), length);
        EXPECT_EQ (model->getTonestackFilter().getCrossfadeLength(), length);
    }
    // A rate of 11025 gives 110.25 samples and so 111, which tells rounding up from rounding to
    // nearest.
    auto model = makeModel (11025.0f);
    EXPECT_EQ (model->getTonestackFilter().getCrossfadeLength(), 111);
    // The test sets the public rate field itself before sending the notification, so both the
    // field and the argument carry the new rate.
    model->sampleRate = 44100.0f;
    model->onSampleRateChange (44100.0f);
    // A rate change scales the present length instead of deriving it afresh: 111 × 44100 / 11025 =
    // 444, where a model built at 44100 has 441. Recomputing from 10 ms would break this
    // expectation.
    EXPECT_EQ (model->getInterstageFilter().getCrossfadeLength(), 444);
    EXPECT_EQ (model->getMidControlFilter().getCrossfadeLength(), 444);
    EXPECT_EQ (model->getTonestackFilter().getCrossfadeLength(), 444);
    EXPECT_EQ (model->getUltraLowBellFilter().sampleRate, 44100.0f);
    EXPECT_EQ (model->getModeEqFilter (1).sampleRate, 44100.0f);
}

TEST (AmpegSVTModel, RateChangeToTheSameRateRefactorisesWithoutChangingCoefficients)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto model = makeModel();
    std::vector<double> block (64, 0.0);
    // Lets any work left from construction finish, so that the count and coefficients read next
    // are a settled baseline.
    model->processMono (block.data(), block.data(), 64);
    const auto& tonestack = model->getTonestackFilter();
    // Copies the eight values, because the getter returns a pointer into the live filter and
    // comparing through it later would compare the array with itself.
    const std::vector<double> before (tonestack.getCircuitFilter().getZetaNumerator(),
                                      tonestack.getCircuitFilter().getZetaNumerator() + 8);
    const int factorisations = tonestack.getFactorisationCount();
    model->onSampleRateChange (44100.0f);
    // The count is read after this block, so the recomputation may happen in the notification or
    // in the processing that follows.
    model->processMono (block.data(), block.data(), 64);
    EXPECT_EQ (std::vector<double> (tonestack.getCircuitFilter().getZetaNumerator(),
                                    tonestack.getCircuitFilter().getZetaNumerator() + 8),
               before);
    EXPECT_EQ (tonestack.getFactorisationCount(), factorisations + 1);
    EXPECT_EQ (tonestack.getCrossfadeLength(), 441);

    // The same value sent again recomputes but publishes nothing.
    model->setParameterValue (AmpegSVT::bass, 0.5f);
    // A block of 64 samples is shorter than the 441-sample crossfade, so a fade started by the
    // repeated value would still be running at the check below.
    model->processMono (block.data(), block.data(), 64);
    EXPECT_EQ (tonestack.getFactorisationCount(), factorisations + 1);
    EXPECT_FALSE (tonestack.isCrossfading());
}

// Channel 1 skips the chain and applies only the output gain of 0.001. Model a takes the detour
// through it while model b stays on channel 0 as the reference.
TEST (AmpegSVTModel, ChannelOnePassesTheInputScaled)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto a = makeModel();
    auto b = makeModel();
    std::mt19937 rng (3);
    std::normal_distribution<double> noise (0.0, 0.3);
    // Output buffers start at 5.0, so a sample that is not written, or one written when it should
    // not be, is visible.
    std::vector<double> first (256), second (256), stale (256, 5.0);
    for (auto& x : first)
        x = noise (rng);
    for (auto& x : second)
        x = noise (rng);

    a->setParameterValue (AmpegSVT::channelRow, 1.0f);
    std::vector<double> inPlace = first;
    a->processMono (inPlace.data(), inPlace.data(), 256);
    std::vector<double> separate = stale;
    a->processMono (first.data(), separate.data(), 256);
    for (size_t i = 0; i < first.size(); ++i)
    {
        // Exact equality holds because each sample goes through a single multiplication by the
        // same double.
        EXPECT_EQ (inPlace[i], first[i] * 0.001);
        EXPECT_EQ (separate[i], first[i] * 0.001);
    }

    // Back on channel 0 the chain continues as if the pass-through blocks never happened.
    a->setParameterValue (AmpegSVT::channelRow, 0.0f);
    std::vector<double> outA (256), outB (256);
    // Only a has processed the two pass-through blocks. Matching b bit for bit means those blocks
    // neither advanced nor cleared the state of the chain.
    a->processMono (second.data(), outA.data(), 256);
    b->processMono (second.data(), outB.data(), 256);
    EXPECT_EQ (outA, outB);

    // In place and separate blocks give identical output.
    std::vector<double> inPlaceB = second;
    // Model a writes to a separate buffer and b overwrites its input. They agree only if no stage
    // reads an input sample after its place has been overwritten.
    a->processMono (second.data(), outA.data(), 256);
    b->processMono (inPlaceB.data(), inPlaceB.data(), 256);
    EXPECT_EQ (outA, inPlaceB);

    // A count of 0 or below touches nothing.
    std::vector<double> untouched = stale;
    // Zero and negative counts must return before the output is touched, on the active chain and
    // not only on the pass-through channel.
    a->processMono (second.data(), untouched.data(), 0);
    a->processMono (second.data(), untouched.data(), -5);
    EXPECT_EQ (untouched, stale);
}

// Separates settings from signal memory: mode 1 must survive the reset with its pre-gain of 3.5,
// where the default is 2.5, while filter memory goes back to zero.
TEST (AmpegSVTModel, ResetKeepsSettingsAndReturnsToIdle)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto model = makeModel();
    model->setParameterValue (AmpegSVT::mode, 1.0f);
    model->setParameterValue (AmpegSVT::bass, 1.0f); // starts a crossfade in the tone stack
    std::mt19937 rng (5);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<double> block (2048);
    for (auto& x : block)
        x = noise (rng);
    // Only 100 samples are run, fewer than the 441 of a crossfade, so the reset arrives while the
    // tone stack is still fading.
    model->processMono (block.data(), block.data(), 100);
    model->onMemoryReset();
    EXPECT_EQ (model->getPreGain(), 3.5);
    EXPECT_EQ (model->getModeLevelTrim(), 1.0);
    EXPECT_EQ (model->getUltraLowBellFilter().x1, 0.0);

    std::vector<double> silence (4096, 0.0);
    // The 4096 samples outlast a whole crossfade, so charge left in either the old or the new
    // filter would appear in the output.
    model->processMono (silence.data(), silence.data(), 4096);
    for (double y : silence)
        ASSERT_LT (std::abs (y), 1e-12);
}

// Compares component values with literals and then derives the source impedances from the same
// resistances. Changing a resistor in the model therefore means updating both the expected record
// and the formula that uses it.
TEST (AmpegSVTModel, StagesAreBuiltFromTheirComponentRecords)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    const auto model = makeModel();
    const auto& coupled = model->getInputStage().getComponents();
    // Flattened in the same field order as the expected arrays below, so the index printed on
    // failure names the field.
    const double gainTriode[7] = {coupled.gainTriode.supplyVoltage, coupled.gainTriode.gridResistance,
                                  coupled.gainTriode.plateResistance, coupled.gainTriode.cathodeResistance,
                                  coupled.gainTriode.loadResistance, coupled.gainTriode.cathodeLoadResistance,
                                  coupled.gainTriode.millerCapacitance};
    const double follower[7] = {coupled.follower.supplyVoltage, coupled.follower.gridResistance,
                                coupled.follower.plateResistance, coupled.follower.cathodeResistance,
                                coupled.follower.loadResistance, coupled.follower.cathodeLoadResistance,
                                coupled.follower.millerCapacitance};
    const double expectedGainTriode[7] = {367, 50000, 220000, 3300, 10e6, 1e12, 0};
    const double expectedFollower[7] = {367, 220000, 0, 47000, 1e12, 100000, 0};
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ (gainTriode[k], expectedGainTriode[k]) << k;
        EXPECT_EQ (follower[k], expectedFollower[k]) << k;
    }
    const auto& g = model->getGainStage().getComponents();
    EXPECT_EQ (std::vector<double> ({g.supplyVoltage, g.gridResistance, g.plateResistance, g.cathodeResistance,
                                     g.loadResistance, g.cathodeLoadResistance, g.millerCapacitance}),
               std::vector<double> ({367, 300000, 47000, 1500, 500000, 1e12, 0}));

    // Small-signal output impedances from the triode's μ and r_p: the follower's cathode,
    // R_k2 || (r_p + R_a1)/(μ + 1), drives the interstage network; the gain stage's plate,
    // R_p (r_p + (μ + 1) R_k) / (r_p + (μ + 1) R_k + R_p), drives the tone stack.
    const double mu = 94.08, rp = 62500.0;
    // Worked through: (62500 + 220000) / 95.08 is about 2971 ohms, and in parallel with 47000 that
    // gives about 2794.5.
    const double followerOut = 1.0 / (1.0 / 47000.0 + (mu + 1.0) / (rp + 220000.0));
    // Worked through: 62500 + 95.08 × 1500 = 205120, and 47000 × 205120 / 252120 is about 38238.
    const double plateOut = 47000.0 * (rp + (mu + 1.0) * 1500.0) / (rp + (mu + 1.0) * 1500.0 + 47000.0);
    const auto& interstage = static_cast<const CorvaneLib::AmpegSVTInterstage23Channel1&> (
        model->getInterstageFilter().getCircuitFilter());
    const auto& tonestack = static_cast<const CorvaneLib::AmpegSVTTonestackChannel1&> (
        model->getTonestackFilter().getCircuitFilter());
    // Dividing first makes the tolerance relative, so one limit suits both impedances although
    // they differ more than tenfold.
    EXPECT_NEAR (interstage.getSourceImpedance() / followerOut, 1.0, 1e-9);
    EXPECT_NEAR (tonestack.getSourceImpedance() / plateOut, 1.0, 1e-9);

    // Power stage: both sides from one record; the KT88 pair idles 12 V lower.
    const auto& power = model->getPowerStage();
    EXPECT_EQ (power.getPhaseInverterGain(), -1.06);
    EXPECT_EQ (CorvaneLib::ParametricPushPullPentodeCoupledStages::getTypeOffset (CorvaneLib::KT88), -12.0);
    const auto& push = power.getStages (CorvaneLib::SixL6GC).getPushStage().getComponents();
    const auto& pull = power.getStages (CorvaneLib::SixL6GC).getPullStage().getComponents();
    // Both sides are held to the same six values, so a change made to push or pull alone fails
    // here.
    for (const auto* side : {&push, &pull})
        EXPECT_EQ (std::vector<double> ({side->plateSupplyVoltage, side->screenSupplyVoltage, side->gridResistance,
                                         side->screenResistance, side->plateResistance, side->cathodeResistance}),
                   std::vector<double> ({463, 460, 47000, 22, 2200, 1}));
}

TEST (AmpegSVTModel, StatusSelectsTheBypassCopy)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto model = makeModel();
    std::vector<double> in (64), out (64, 0.0);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin (0.1 * double (i));
    model->setParameterValue (AmpegSVT::status, 0.0f);
    model->processMono (in.data(), out.data(), 64);
    // Bypass copies the input at full level, unlike channel 1, which scales it by 0.001.
    EXPECT_EQ (out, in);

    // A master bypass wins over an active status; back to active, the chain runs again.
    model->setParameterValue (AmpegSVT::status, 1.0f);
    model->setMasterStatus (AmpegSVT::statusBypass);
    // The buffer already equals the input from the first check; without clearing it, a bypass that
    // wrote nothing would pass.
    std::fill (out.begin(), out.end(), 0.0);
    model->processMono (in.data(), out.data(), 64);
    EXPECT_EQ (out, in);
    model->setMasterStatus (AmpegSVT::statusActive);
    model->processMono (in.data(), out.data(), 64);
    EXPECT_NE (out, in);
}

TEST (AmpegSVTModel, BlockSizeDoesNotChangeTheSamples)
{
    // The chain runs stage by stage over a block; one-sample blocks are the sample-by-sample chain. With
    // the same knob moves at the same samples (crossfades included) both give the same samples.
    Corvane::Testing::ScopedFlushDenormals flush;
    auto whole = makeModel();
    auto single = makeModel();
    std::mt19937 rng (9);
    std::normal_distribution<double> noise (0.0, 0.5);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    const int blockSize = 256;
    std::vector<double> in (blockSize), a (blockSize), b (blockSize);
    for (int block = 0; block < 40; ++block)
    {
        if (block % 3 == 0)
        {
            // Block is a multiple of 3 here, so the offset from mode is 0, 3 or 6 and three rows
            // take turns.
            const int row = AmpegSVT::mode + block % 9;
            // Drawn once and sent to both models; separate draws would give them different knobs.
            const float value = knob (rng);
            whole->setParameterValue (row, value);
            single->setParameterValue (row, value);
        }
        for (auto& x : in)
            x = noise (rng);
        whole->processMono (in.data(), a.data(), blockSize);
        // Crossfades last 441 samples, longer than one block, so a fade has to carry over block
        // borders in both models.
        for (int i = 0; i < blockSize; ++i)
            single->processMono (in.data() + i, b.data() + i, 1);
        // Stops at the first block that differs, because the filters carry a difference on into
        // the blocks after it.
        ASSERT_EQ (a, b) << "block " << block;
    }
}

// A preset change sets many knobs in one go: each factorised network (interstage, mid control, tone stack)
// recomputes once for all of them and the amplifier sounds exactly as if they had been set one by one.
TEST (AmpegSVTModel, KnobsSetTogetherRecomputeEachNetworkOnce)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    // Both models start from the same defaults at the same rate, which must also match the rate
    // passed to the check below.
    auto together = makeModel (176400.0f);
    auto oneByOne = makeModel (176400.0f);
    // The number closing each batch is how many of the three networks its knobs reach. The first
    // eight knobs reach all three, bass and treble share one, and mode with saturation reaches
    // none. A knob wired to another network changes these counts.
    Corvane::Testing::expectKnobBatchesMatchOneByOne (
        *together, *oneByOne, 176400.0,
        {{{{AmpegSVT::gain, 0.8f}, {AmpegSVT::ultraLow, 1.0f}, {AmpegSVT::ultraHigh, 1.0f}, {AmpegSVT::bass, 0.2f},
           {AmpegSVT::mids, 0.9f}, {AmpegSVT::midRange, 0.1f}, {AmpegSVT::treble, 0.7f}, {AmpegSVT::volumeRow, 0.6f}},
          3},
         {{{AmpegSVT::bass, 0.6f}, {AmpegSVT::treble, 0.3f}}, 1},
         {{{AmpegSVT::mids, 0.4f}, {AmpegSVT::midRange, 0.8f}, {AmpegSVT::gain, 0.3f}}, 2},
         {{{AmpegSVT::ultraLow, 0.5f}}, 1},
         {{{AmpegSVT::mode, 1.0f}, {AmpegSVT::saturation, 0.3f}}, 0}});
}
