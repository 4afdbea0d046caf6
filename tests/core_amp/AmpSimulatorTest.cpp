// The amplifier-simulator block: parameter table and routing, fixed settings, trims, equaliser voicing,
// selection and status handling, and real-time safety of processing and parameter changes.

#include <core/amp/AmpSimulator.h>
#include <core/amp/AmpegSVT.h>
#include <core/amp/FenderBassman.h>
#include <core/amp/FenderSuperReverb.h>
#include <framework/ScopedFlushToZero.h>

#include <support/AllocationCounter.h>
#include <support/ClickFigure.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int overdrive = 6; // "model" number used below for the overdrive in routing tables

float rowValue (AmpSimulator& block, int model, int row)
{
    return model == overdrive ? block.getOverdrive (0).getParameterValue (row)
                              : block.getAmplifierModel (model).getModel().getParameterValue (row);
}

int rowCount (AmpSimulator& block, int model)
{
    return model == overdrive ? block.getOverdrive (0).getNumParameters()
                              : block.getAmplifierModel (model).getModel().getNumParameters();
}

TEST (AmpSimulator, RegistersTheFiftyOneParametersWithTheirNamesAndDefaults)
{
    const struct
    {
        const char* name;
        float defaultValue;
    } expected[AmpSimulator::numParameters] = {
        {"OD Status", 0},       {"OD Model", 0},        {"Amp Status", 1},      {"Amp Model", 0},
        {"OD1 Drive", 0},       {"OD1 Tone", 0.5f},     {"OD1 Level", 0.5f},    {"Amp1 Mode", 0},
        {"Amp1 Gain", 0.5f},    {"Amp1 Bass", 0.5f},    {"Amp1 Mids", 0.5f},    {"Amp1 Treble", 0.5f},
        {"Amp1 Presence", 0.5f}, {"Amp1 Volume", 0.5f}, {"Amp2 Mode", 0},       {"Amp2 Gain", 0.5f},
        {"Amp2 Bass", 0.5f},    {"Amp2 Mids", 0.5f},    {"Amp2 Treble", 0.5f},  {"Amp2 Presence", 0.5f},
        {"Amp2 Volume", 0.5f},  {"Amp3 Mode", 0},       {"Amp3 Gain", 0.5f},    {"Amp3 Bass", 0.5f},
        {"Amp3 Mids", 0.5f},    {"Amp3 Treble", 0.5f},  {"Amp3 Presence", 0.5f}, {"Amp3 Volume", 0.5f},
        {"Amp4 Mode", 0},       {"Amp4 Gain", 0.5f},    {"Amp4 Bass", 0.5f},    {"Amp4 Mids", 0.5f},
        {"Amp4 Treble", 0.5f},  {"Amp4 Presence", 0.5f}, {"Amp4 Volume", 0.5f}, {"Amp5 Mode", 0},
        {"Amp5 Gain", 0.5f},    {"Amp5 Bass", 0.5f},    {"Amp5 Mids", 0.5f},    {"Amp5 Treble", 0.5f},
        {"Amp5 Presence", 0.5f}, {"Amp5 Volume", 0.5f}, {"Amp6 Mode", 0},       {"Amp6 Gain", 0.5f},
        {"Amp6 UL", 0},         {"Amp6 UH", 0},         {"Amp6 Bass", 0.5f},    {"Amp6 Mids", 0.5f},
        {"Amp6 Midrange", 0.5f}, {"Amp6 Treble", 0.5f}, {"Amp6 Volume", 0.5f},
    };
    AmpSimulator block (44100.0f);
    ASSERT_EQ (block.getNumParameters(), AmpSimulator::numParameters);
    for (int i = 0; i < AmpSimulator::numParameters; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (block.getParameterName (i).toStdString(), expected[i].name);
        EXPECT_EQ (block.getParameterValue (i), expected[i].defaultValue);
    }
}

// Every block index and the (model, row) it reaches; -1: the index drives no model row.
struct Route
{
    int index, model, row;
};

std::vector<Route> routes()
{
    std::vector<Route> r = {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}, {3, -1, -1},
                            {4, overdrive, 1}, {5, overdrive, 2}, {6, overdrive, 3},
                            {7, 0, 14}, {8, 0, 8}, {9, 0, 9}, {10, 0, 10}, {11, 0, 11}, {12, 0, 12}, {13, 0, 13},
                            {28, 3, 3}, {29, 3, 2}, {30, 3, 4}, {31, 3, 5}, {32, 3, 6}, {33, 3, 7}, {34, 3, 8}};
    for (int k = 0; k < 7; ++k)
    {
        r.push_back ({14 + k, 1, 1 + k});
        r.push_back ({21 + k, 2, 1 + k});
        r.push_back ({35 + k, 4, 1 + k});
    }
    for (int k = 0; k < 9; ++k)
        r.push_back ({42 + k, 5, 2 + k});
    return r;
}

TEST (AmpSimulator, EveryBlockIndexReachesItsModelRowAndNothingElse)
{
    const auto table = routes();
    ASSERT_EQ (table.size(), 51u);

    for (const auto& route : table)
    {
        SCOPED_TRACE ("block index " + std::to_string (route.index));
        AmpSimulator block (44100.0f);
        std::vector<std::vector<float>> before (7);
        for (int m = 0; m < 7; ++m)
            for (int row = 0; row < rowCount (block, m); ++row)
                before[m].push_back (rowValue (block, m, row));

        const float v = 0.0625f; // a value no row holds after construction
        block.setParameterValue (route.index, v);
        block.applyPendingChanges();

        for (int m = 0; m < 7; ++m)
            for (int row = 0; row < rowCount (block, m); ++row)
            {
                if (m == route.model && row == route.row)
                {
                    EXPECT_EQ (rowValue (block, m, row), v) << "model " << m << " row " << row;
                    if (m != overdrive) // the holder's component stores it too
                    {
                        EXPECT_EQ (block.getAmplifierModel (m).getParameterValue (row), v);
                    }
                }
                else
                {
                    EXPECT_EQ (rowValue (block, m, row), before[m][row]) << "model " << m << " row " << row;
                }
            }
    }
}

TEST (AmpSimulator, ConstructionAppliesFixedSettingsDefaultsAndTrims)
{
    AmpSimulator block (44100.0f);
    const int rows[] = {19, 12, 12, 13, 12, 17};
    for (int m = 0; m < AmpSimulator::numAmplifierModels; ++m)
        EXPECT_EQ (block.getAmplifierModel (m).getModel().getNumParameters(), rows[m]);
    EXPECT_EQ (block.getOverdrive (0).getNumParameters(), 6);

    // Fixed settings, in single precision.
    EXPECT_EQ (rowValue (block, 0, 1), 1.0f);
    EXPECT_EQ (rowValue (block, 1, 8), 0.27f);
    EXPECT_EQ (rowValue (block, 2, 8), 0.33f);

    // Every driven row holds the block's default; rows never driven keep the wrapper's untouched 0.5.
    for (const auto& route : routes())
        if (route.model >= 0)
        {
            EXPECT_EQ (rowValue (block, route.model, route.row), block.getParameterValue (route.index))
                << "block index " << route.index;
        }
    const struct
    {
        int model;
        std::vector<int> rows;
    } undriven[] = {{0, {0, 2, 3, 4, 5, 6, 7, 15, 16, 17, 18}}, {1, {0, 9, 10, 11}},  {2, {0, 9, 10, 11}},
                    {3, {0, 1, 9, 10, 11, 12}},                  {4, {0, 8, 9, 10, 11}}, {5, {0, 1, 11, 12, 13, 14, 15, 16}},
                    {overdrive, {0, 4, 5}}};
    for (const auto& u : undriven)
        for (int row : u.rows)
            EXPECT_EQ (rowValue (block, u.model, row), 0.5f) << "model " << u.model << " row " << row;

    const double trims[] = {0.666, 1.0, 1.0, 1.0, 1.0, 1.0};
    for (int m = 0; m < AmpSimulator::numAmplifierModels; ++m)
        EXPECT_EQ (block.getAmplifierModel (m).getOutputGain(), trims[m]);

    EXPECT_EQ (block.getCurrentAmplifierModelNumber(), 0);
    EXPECT_EQ (block.getCurrentOverdriveNumber(), 0);
    EXPECT_EQ (block.getOverdrive (0).getStatus(), AudioProcessorLite<double>::statusBypass);
}

TEST (AmpSimulator, AmpModelSelectionIsGuarded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float value;
        int expected; // -1: unchanged
    } cases[] = {{0.0f, 0}, {0.16f, 0}, {1.0f / 6.0f, 1}, {0.5f, 3}, {0.8f, 4}, {5.0f / 6.0f, 5}, {1.0f, 5},
                 {2.0f, 5}, {-0.5f, 0}, {nan, -1}, {inf, -1}, {-inf, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        AmpSimulator block (44100.0f);
        block.setParameterValue (AmpSimulator::AmpModel, 0.5f);
        block.applyPendingChanges();
        block.setParameterValue (AmpSimulator::AmpModel, c.value);
        block.applyPendingChanges();
        EXPECT_EQ (block.getCurrentAmplifierModelNumber(), c.expected < 0 ? 3 : c.expected);

        block.setParameterValue (AmpSimulator::OdModel, c.value);
        block.applyPendingChanges();
        EXPECT_EQ (block.getCurrentOverdriveNumber(), 0);
    }
}

TEST (AmpSimulator, OverdriveStatusAndStompBoxSwitch)
{
    const int active = AudioProcessorLite<double>::statusActive, bypass = AudioProcessorLite<double>::statusBypass;
    const struct
    {
        float value;
        int status;
    } cases[] = {{0.5f, active}, {1.0f, active}, {0.4999f, bypass}, {0.0f, bypass},
                 {std::numeric_limits<float>::quiet_NaN(), bypass}};
    AmpSimulator block (44100.0f);
    for (const auto& c : cases)
    {
        block.setParameterValue (AmpSimulator::OdStatus, c.value);
        block.applyPendingChanges();
        EXPECT_EQ (block.getOverdrive (0).getStatus(), c.status) << c.value;
    }

    block.setParameterValue (AmpSimulator::OdStatus, 1.0f);
    block.setStompBoxesStatus (false);
    block.applyPendingChanges();
    EXPECT_EQ (block.getOverdrive (0).getMasterStatus(), bypass);
    EXPECT_EQ (block.getOverdrive (0).getStatus(), active);
    block.setStompBoxesStatus (true);
    block.applyPendingChanges();
    EXPECT_EQ (block.getOverdrive (0).getMasterStatus(), active);
}

// Steady-state gain of a chain for a sine, by a least-squares fit of the last periods.
double measuredGain (AmpSimulator::AmplifierModel::FilterChain chain, double frequency, double rate)
{
    CorvaneLib::ScopedFlushToZero flush;
    chain.resetMemory();
    const int n = static_cast<int> (rate); // one second: every stage has settled
    std::vector<double> in ((size_t) n), out ((size_t) n);
    for (int i = 0; i < n; ++i)
        in[(size_t) i] = std::sin (2.0 * pi * frequency * i / rate);
    chain.process (in.data(), out.data(), n);
    double s = 0, c = 0, ss = 0, cc = 0;
    for (int i = n / 2; i < n; ++i)
    {
        const double w = 2.0 * pi * frequency * i / rate;
        s += out[(size_t) i] * std::sin (w);
        c += out[(size_t) i] * std::cos (w);
        ss += std::sin (w) * std::sin (w);
        cc += std::cos (w) * std::cos (w);
    }
    return std::hypot (s / ss, c / cc);
}

// The analog peaking section the stage is matched to: unity far away, `gain` at f0, bandwidth from q,
// the numerator scaled by `scale`.
double analogPeakingMagnitude (double f, double f0, double q, double gainDb, double scaleDb)
{
    const double g = std::pow (10.0, gainDb / 20.0), scale = std::pow (10.0, scaleDb / 20.0);
    const std::complex<double> s (0.0, f / f0);
    const auto h = (s * s + s * std::sqrt (g) / q + 1.0) / (s * s + s / (q * std::sqrt (g)) + 1.0);
    return scale * std::abs (h);
}

TEST (AmpSimulator, EqualiserStagesShapeASineAsTheirAnalogSections)
{
    struct Stage
    {
        double f0, q, gainDb, scaleDb;
    };
    const struct
    {
        int model;
        bool output;
        std::vector<Stage> stages; // empty: neutral
    } chains[] = {
        {0, false, {{1000, 0.9, 4, 0}}},
        {0, true, {}},
        {1, false, {{1200, 1.3, 6, 19}}},
        {1, true, {}},
        {2, false, {{1100, 0.75, 6, 10}}},
        {2, true, {}},
        {3, false, {}},
        {3, true, {}},
        {4, false, {}},
        {4, true, {}},
        {5, false, {{270, 2.3, 8.5, 3}, {4000, 0.55, -6, 0}}},
        {5, true, {{5800, 0.08, 12.8, 0}, {170, 0.19, -12.64, 0}}},
    };
    const double rate = 176400.0; // the oversampled rate the application runs the block at
    AmpSimulator block (44100.0f);
    block.setSampleRate (static_cast<float> (rate));

    for (const auto& c : chains)
    {
        auto& holder = block.getAmplifierModel (c.model);
        const auto& chain = c.output ? holder.getOutputFilters() : holder.getInputFilters();
        for (double f : {40.0, 170.0, 270.0, 1000.0, 1200.0, 4000.0, 5800.0, 12000.0})
        {
            double expected = 1.0;
            for (const auto& s : c.stages)
                expected *= analogPeakingMagnitude (f, s.f0, s.q, s.gainDb, s.scaleDb);
            const double measuredDb = 20.0 * std::log10 (measuredGain (chain, f, rate));
            EXPECT_NEAR (measuredDb, 20.0 * std::log10 (expected), 0.1)
                << "model " << c.model << (c.output ? " output" : " input") << " at " << f << " Hz";
        }
    }
}

TEST (AmpSimulator, AmpBypassPassesTheOverdriveOutputAndZeroLengthBlocksDoNothing)
{
    AmpSimulator block (44100.0f);
    block.setParameterValue (AmpSimulator::AmpStatus, 0.0f);
    std::vector<double> in (256), out (256, 7.0);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin (0.05 * (double) i);
    block.processMono (in.data(), out.data(), (int) in.size());
    EXPECT_EQ (out, in); // overdrive bypassed by default, then no equaliser and no trim

    block.setParameterValue (AmpSimulator::AmpStatus, 1.0f);
    std::vector<double> untouched (8, 3.0);
    block.processMono (untouched.data(), untouched.data(), 0);
    EXPECT_EQ (untouched, std::vector<double> (8, 3.0));
}

TEST (AmpSimulator, ProcessingModelSwitchesAndParameterChangesAllocateNothing)
{
    AmpSimulator block (44100.0f);
    block.setSampleRate (176400.0f);
    std::vector<double> buffer (512, 0.0);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = 0.3 * std::sin (0.01 * (double) i);
    block.processMono (buffer.data(), buffer.data(), (int) buffer.size()); // first block outside the count

    Corvane::Testing::AllocationCounter counter;
    for (int b = 0; b < 60; ++b)
    {
        block.setParameterValue (AmpSimulator::AmpModel, (float) (b % 6) / 6.0f);
        block.setParameterValue (AmpSimulator::OdStatus, (float) (b % 2));
        block.setParameterValue (7 + b % 44, 0.25f + 0.01f * (float) (b % 50));
        block.setStompBoxesStatus (b % 3 != 0);
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    }
    block.resetMemory();
    EXPECT_EQ (counter.heapOperations(), 0u);
}

TEST (AmpSimulator, ResetAndRateChangeReachEveryHolderAndTheOverdrive)
{
    AmpSimulator block (44100.0f);
    std::vector<double> buffer (64, 0.5);
    block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    EXPECT_NE (block.getAmplifierModel (0).getInputFilters()[0].y1, 0.0);

    block.setSampleRate (88200.0f);
    for (int m = 0; m < AmpSimulator::numAmplifierModels; ++m)
    {
        auto& holder = block.getAmplifierModel (m);
        EXPECT_EQ (holder.getSampleRate(), 88200.0f);
        EXPECT_EQ (holder.getModel().sampleRate, 88200.0f);
        for (auto* chain : {&holder.getInputFilters(), &holder.getOutputFilters()})
            for (int s = 0; s < chain->size(); ++s)
                EXPECT_EQ ((*chain)[s].sampleRate, 88200.0f);
    }
    EXPECT_EQ (block.getOverdrive (0).sampleRate, 88200.0f);
    EXPECT_NE (block.getAmplifierModel (0).getInputFilters()[0].y1, 0.0); // rate changes keep the memory

    block.resetMemory();
    EXPECT_EQ (block.getAmplifierModel (0).getInputFilters()[0].y1, 0.0);
    EXPECT_EQ (block.getAmplifierModel (0).getInputFilters()[0].x1, 0.0);
}

} // namespace

namespace
{
TEST (AmpSimulator, AModelChangeCrossFadesIntoTheNewModelFromItsIdleState)
{
    AmpSimulator block (44100.0f);
    const int fade = (int) std::lround (AmpSimulator::fadeSeconds * 44100.0);
    std::vector<double> buffer (32, 0.25);
    block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    const auto& uberschallInput = block.getAmplifierModel (0).getInputFilters()[0];
    const auto& superReverbInput = block.getAmplifierModel (3).getInputFilters()[0];
    ASSERT_NE (uberschallInput.y1, 0.0);

    // Model 3 has played before: selected again, it starts from its idle (reset) state, not from there.
    block.setParameterValue (AmpSimulator::AmpModel, 0.5f);
    for (int k = 0; k < 2; ++k) // the block of the change is the old model's alone, then the fade
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    block.setParameterValue (AmpSimulator::AmpModel, 0.0f);
    for (int k = 0; k * 32 < 2 * fade; ++k)
    {
        std::fill (buffer.begin(), buffer.end(), 0.25);
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    }
    ASSERT_FALSE (block.isFadingBetweenModels());
    const double settledX1 = superReverbInput.x1;
    ASSERT_NE (settledX1, 0.0);

    block.setParameterValue (AmpSimulator::AmpModel, 0.5f); // model 3
    std::fill (buffer.begin(), buffer.end(), -0.5);
    block.processMono (buffer.data(), buffer.data(), 0); // takes the selection up, processes nothing
    EXPECT_EQ (block.getCurrentAmplifierModelNumber(), 3);
    EXPECT_TRUE (block.isFadingBetweenModels());
    EXPECT_EQ (superReverbInput.x1, 0.0); // reset on selection
    EXPECT_EQ (superReverbInput.y1, 0.0);

    // The block of the change is the old model's alone; both run while the fade lasts.
    block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    EXPECT_EQ (superReverbInput.x1, 0.0);
    EXPECT_EQ (uberschallInput.x1, -0.5);
    std::fill (buffer.begin(), buffer.end(), -0.5);
    block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    EXPECT_EQ (superReverbInput.x1, -0.5);
    EXPECT_EQ (uberschallInput.x1, -0.5);
    EXPECT_TRUE (block.isFadingBetweenModels());

    // Back to the outgoing model during the fade: the fade goes on, nothing is reset, and the outgoing
    // model fades in again once it has ended.
    const double uberschallY1 = uberschallInput.y1;
    block.setParameterValue (AmpSimulator::AmpModel, 0.0f);
    block.processMono (buffer.data(), buffer.data(), 0);
    EXPECT_EQ (block.getCurrentAmplifierModelNumber(), 0);
    EXPECT_EQ (uberschallInput.y1, uberschallY1);
    EXPECT_TRUE (block.isFadingBetweenModels());

    // After the fades only the selected model runs.
    for (int k = 0; k * 32 < 2 * fade + 32; ++k)
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    EXPECT_FALSE (block.isFadingBetweenModels());
    EXPECT_EQ (block.getCurrentAmplifierModelNumber(), 0);
    const double x1 = superReverbInput.x1;
    std::fill (buffer.begin(), buffer.end(), 0.125);
    block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    EXPECT_EQ (superReverbInput.x1, x1);
    EXPECT_EQ (uberschallInput.x1, 0.125);
}

// The output of a switch is the old model's output, for the block of the change alone and then faded out,
// plus the new one's faded in: no gap, no jump. The oracle is the two models run apart (the new one reset
// first), mixed by the raised cosine.
TEST (AmpSimulator, TheCrossFadeMixesTheTwoModelsOutputs)
{
    const double rate = 48000.0;
    const int fade = (int) std::lround (AmpSimulator::fadeSeconds * rate), n = 64, blocks = 12;
    AmpSimulator switched ((float) rate), oldModel ((float) rate), newModel ((float) rate);
    for (auto* b : {&switched, &oldModel})
        b->setParameterValue (AmpSimulator::AmpModel, 1.5f / 6.0f); // model 1
    newModel.setParameterValue (AmpSimulator::AmpModel, 4.5f / 6.0f); // model 4
    for (auto* b : {&switched, &oldModel, &newModel})
    {
        b->applyPendingChanges();
        b->resetMemory();
    }
    auto sine = [] (int i) { return 0.1 * std::sin (2.0 * pi * 220.0 * i / 48000.0); };
    std::vector<double> a (n), b (n), c (n);
    for (int k = 0; k < blocks; ++k)
    {
        if (k == 4)
            switched.setParameterValue (AmpSimulator::AmpModel, 4.5f / 6.0f);
        for (int i = 0; i < n; ++i)
            a[size_t (i)] = b[size_t (i)] = c[size_t (i)] = sine (k * n + i);
        switched.processMono (a.data(), a.data(), n);
        oldModel.processMono (b.data(), b.data(), n);
        if (k >= 5) // the block of the change is the old model's alone
            newModel.processMono (c.data(), c.data(), n);
        for (int i = 0; i < n; ++i)
        {
            const int t = k * n + i - 5 * n; // samples since the fade began
            const double in = t < 0 ? 0.0 : (t >= fade ? 1.0 : 0.5 - 0.5 * std::cos (pi * t / fade));
            ASSERT_NEAR (a[size_t (i)], in * c[size_t (i)] + (1.0 - in) * b[size_t (i)], 1e-12) << "sample " << k * n + i;
        }
    }
}

// A preset that selects another model also sets the old model's knobs. The old model fades out as it
// sounded (its knobs kept back, nothing of it recomputed in the blocks that run two models) and takes
// them once the fade has ended.
TEST (AmpSimulator, TheModelFadingOutKeepsItsKnobsUntilTheFadeHasEnded)
{
    const double rate = 48000.0;
    const int fade = (int) std::lround (AmpSimulator::fadeSeconds * rate), n = 64, blocks = 12;
    const int jcmGain = 15, jcmGainRow = 2; // model 1's gain
    AmpSimulator switched ((float) rate), oldModel ((float) rate), newModel ((float) rate);
    for (auto* b : {&switched, &oldModel})
        b->setParameterValue (AmpSimulator::AmpModel, 1.5f / 6.0f); // model 1
    newModel.setParameterValue (AmpSimulator::AmpModel, 4.5f / 6.0f); // model 4
    for (auto* b : {&switched, &oldModel, &newModel})
    {
        b->applyPendingChanges();
        b->resetMemory();
    }
    auto sine = [] (int i) { return 0.1 * std::sin (2.0 * pi * 220.0 * i / 48000.0); };
    std::vector<double> a (n), b (n), c (n);
    for (int k = 0; k < blocks; ++k)
    {
        if (k == 4)
        {
            switched.setParameterValue (AmpSimulator::AmpModel, 4.5f / 6.0f);
            switched.setParameterValue (jcmGain, 0.95f);
        }
        for (int i = 0; i < n; ++i)
            a[size_t (i)] = b[size_t (i)] = c[size_t (i)] = sine (k * n + i);
        switched.processMono (a.data(), a.data(), n);
        oldModel.processMono (b.data(), b.data(), n);
        if (k >= 5)
            newModel.processMono (c.data(), c.data(), n);
        for (int i = 0; i < n; ++i)
        {
            const int t = k * n + i - 5 * n;
            const double in = t < 0 ? 0.0 : (t >= fade ? 1.0 : 0.5 - 0.5 * std::cos (pi * t / fade));
            ASSERT_NEAR (a[size_t (i)], in * c[size_t (i)] + (1.0 - in) * b[size_t (i)], 1e-12) << "sample " << k * n + i;
        }
        if (switched.isFadingBetweenModels())
        {
            EXPECT_NE (switched.getAmplifierModel (1).getParameterValue (jcmGainRow), 0.95f) << "block " << k;
        }
    }
    EXPECT_FALSE (switched.isFadingBetweenModels());
    EXPECT_FALSE (switched.hasDeferredChanges());
    EXPECT_EQ (switched.getAmplifierModel (1).getParameterValue (jcmGainRow), 0.95f);
}
} // namespace

namespace
{
// A preset change sets the knobs of every model at once. Only the playing model's are applied at the next
// block; the silent models' follow one model a block, and a model selected before its turn takes its
// knobs first. The oracle is the same block given every change at once (applyPendingChanges).
TEST (AmpSimulator, SilentModelsTakeAPresetsKnobsOverLaterBlocksAndSoundTheSame)
{
    const struct
    {
        int selectAtBlock; // the block before which model 3 is selected (-1: never)
    } cases[] = {{-1}, {1}, {2}, {5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selectAtBlock);
        AmpSimulator spread (48000.0f), atOnce (48000.0f);
        // The knobs of the five silent models (those of the playing one glide, which applying at once
        // does not).
        for (auto* block : {&spread, &atOnce})
            for (int index = AmpSimulator::Amp1Mode + 7; index < AmpSimulator::numParameters; ++index)
                block->setParameterValue (index, 0.2f + 0.013f * (float) index);
        atOnce.applyPendingChanges();
        EXPECT_FALSE (atOnce.hasDeferredChanges());

        std::vector<double> a (64), b (64);
        for (int k = 0; k < 10; ++k)
        {
            if (k == c.selectAtBlock)
                for (auto* block : {&spread, &atOnce})
                    block->setParameterValue (AmpSimulator::AmpModel, 0.5f);
            for (size_t i = 0; i < a.size(); ++i)
                a[i] = b[i] = 0.4 * std::sin (0.07 * (double) (64 * k + (int) i));
            spread.processMono (a.data(), a.data(), (int) a.size());
            atOnce.processMono (b.data(), b.data(), (int) b.size());
            ASSERT_EQ (a, b) << "block " << k;

            // The playing model always has its knobs; at most one silent model takes its own per block.
            const int playing = spread.getCurrentAmplifierModelNumber();
            int behind = 0;
            for (int m = 0; m < AmpSimulator::numAmplifierModels; ++m)
            {
                bool modelBehind = false;
                for (int row = 0; row < spread.getAmplifierModel (m).getNumParameters(); ++row)
                    modelBehind |= spread.getAmplifierModel (m).getParameterValue (row)
                                   != atOnce.getAmplifierModel (m).getParameterValue (row);
                EXPECT_FALSE (m == playing && modelBehind) << "model " << m;
                behind += modelBehind ? 1 : 0;
            }
            const int silentModels = AmpSimulator::numAmplifierModels - 1;
            EXPECT_GE (behind, c.selectAtBlock >= 0 && k >= c.selectAtBlock ? 0 : silentModels - (k + 1)) << "block " << k;
            EXPECT_EQ (behind == 0, ! spread.hasDeferredChanges()) << "block " << k;
        }
        EXPECT_FALSE (spread.hasDeferredChanges());
    }
}

// Kept-back knobs reach their models before a reset or a rate change does, as they would have without
// the wait, and a later value of a knob is never overwritten by an older kept-back one.
TEST (AmpSimulator, KeptBackKnobsAreAppliedBeforeResetsAndRateChangesAndNeverOverwriteNewerValues)
{
    const int svtGain = 43; // model 5, silent while model 0 plays
    for (int step = 0; step < 3; ++step)
    {
        SCOPED_TRACE (step);
        AmpSimulator block (48000.0f);
        std::vector<double> buffer (32, 0.1);
        block.setParameterValue (svtGain, 0.125f);
        for (int m = 1; m < 5; ++m) // ahead of model 5 in the queue of silent models
            block.setParameterValue (AmpSimulator::Amp1Mode + 7 * m, 0.75f);
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
        ASSERT_TRUE (block.hasDeferredChanges());
        if (step == 0)
            block.resetMemory();
        else if (step == 1)
            block.setSampleRate (96000.0f);
        else
        {
            block.setParameterValue (AmpSimulator::AmpModel, 1.0f); // model 5 plays with a newer value
            block.setParameterValue (svtGain, 0.625f);
            block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
        }
        if (step < 2)
        {
            EXPECT_FALSE (block.hasDeferredChanges());
        }
        EXPECT_EQ (block.getAmplifierModel (5).getParameterValue (3), step == 2 ? 0.625f : 0.125f);
    }
}
} // namespace

namespace
{
// After a memory reset every model is at its idle point: silence in gives silence out from the first
// sample, whatever played before and whatever fixed bias the block gave the model after building it.
TEST (AmpSimulator, EveryModelIsSilentFromTheFirstSampleAfterAReset)
{
    const struct
    {
        const char* name;
        int model; // amplifier model number, or overdrive (played with the amplifier bypassed)
    } cases[] = {{"Uberschall", 0}, {"JCM800", 1},  {"Plexi 1987", 2},   {"Super Reverb", 3},
                 {"Bassman", 4},    {"SVT", 5},     {"KX450", overdrive}};
    for (const float rate : {44100.0f, 192000.0f})
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz");
        AmpSimulator block (44100.0f);
        block.setSampleRate (rate);
        const bool od = c.model == overdrive;
        block.setParameterValue (AmpSimulator::OdStatus, od ? 1.0f : 0.0f);
        block.setParameterValue (AmpSimulator::AmpStatus, od ? 0.0f : 1.0f);
        if (! od)
            block.setParameterValue (AmpSimulator::AmpModel, ((float) c.model + 0.5f) / 6.0f);
        std::vector<double> buffer (4096);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = 0.5 * std::sin (2.0 * pi * 220.0 * (double) i / rate);
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());

        block.resetMemory();
        std::fill (buffer.begin(), buffer.end(), 0.0);
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
        double peak = 0.0;
        int at = -1;
        for (size_t i = 0; i < buffer.size(); ++i)
            if (std::abs (buffer[i]) > peak)
            {
                peak = std::abs (buffer[i]);
                at = (int) i;
            }
        EXPECT_LE (peak, 1e-6) << "at sample " << at;
    }
}
} // namespace

namespace
{
// Preparing applies every model's knobs and recomputes the networks they moved, so the first block does
// none of it, whichever model it plays; the block's output is the same as unprepared.
TEST (AmpSimulator, PreparedModelsHaveRecomputedTheirNetworksBeforeTheFirstBlock)
{
    AmpSimulator prepared (48000.0f), unprepared (48000.0f);
    auto recomputations = [] (AmpSimulator& block) {
        return std::vector<long> {
            static_cast<Corvane::FenderSuperReverb&> (block.getAmplifierModel (3).getModel()).getModel().getNetworkRecomputations(),
            static_cast<Corvane::FenderBassman&> (block.getAmplifierModel (4).getModel()).getModel().getNetworkRecomputations(),
            static_cast<Corvane::AmpegSVT&> (block.getAmplifierModel (5).getModel()).getModel().getNetworkRecomputations()
        };
    };
    for (auto* block : {&prepared, &unprepared})
    {
        for (int index : {30, 33, 37, 40, 46, 49}) // tone and volume knobs of models 3, 4 and 5
            block->setParameterValue (index, 0.8f);
        block->setParameterValue (AmpSimulator::AmpModel, 0.6f); // model 3
    }
    prepared.prepareModels();
    EXPECT_FALSE (prepared.hasDeferredChanges());
    const auto afterPreparing = recomputations (prepared);

    std::vector<double> a (64), b (64);
    for (int k = 0; k < 8; ++k)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = 0.2 * std::sin (0.05 * (double) (64 * k + (int) i));
        prepared.processMono (a.data(), a.data(), (int) a.size());
        unprepared.processMono (b.data(), b.data(), (int) b.size());
        ASSERT_EQ (a, b) << "block " << k;
    }
    EXPECT_EQ (recomputations (prepared), afterPreparing);
    EXPECT_GT (recomputations (unprepared)[0], 0);
}
} // namespace

namespace
{
using Corvane::Testing::windowEnergiesAbove4kHz;

double loudestWindow (const std::vector<double>& energies, size_t from, size_t to)
{
    double worst = 0.0;
    for (size_t i = from; i < std::min (to, energies.size()); ++i)
        worst = std::max (worst, energies[i]);
    return worst;
}

/** Plays a 220 Hz sine at -20 dBFS through a block in blocks of n, selecting the model change[k] gives
    before block k (-1: no change), starting with model first. */
/** A steady 220 Hz sine at -20 dBFS: count samples at rate. */
std::vector<double> steadySine (double rate, size_t count)
{
    std::vector<double> out (count);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.1 * std::sin (2.0 * pi * 220.0 * (double) i / rate);
    return out;
}

std::vector<double> playWithChanges (double rate, int n, int blocks, int first, const std::vector<int>& change)
{
    AmpSimulator block ((float) rate);
    block.setParameterValue (AmpSimulator::AmpModel, ((float) first + 0.5f) / 6.0f);
    block.applyPendingChanges();
    block.resetMemory();
    std::vector<double> out = steadySine (rate, (size_t) (n * blocks));
    for (int k = 0; k < blocks; ++k)
    {
        if ((size_t) k < change.size() && change[(size_t) k] >= 0)
            block.setParameterValue (AmpSimulator::AmpModel, ((float) change[(size_t) k] + 0.5f) / 6.0f);
        block.processMono (out.data() + k * n, out.data() + k * n, n);
    }
    return out;
}

// Changes that come before or during a fade: none of them cuts a model that is heard. The click figure
// around the changes stays within 3 dB of the loudest steady playing of the models involved (cutting
// the outgoing model, or the one with the larger share, gives a step as large as the signal).
TEST (AmpSimulator, ModelChangesInQuickSuccessionNeverCutAModelThatIsHeard)
{
    const double rate = 176400.0; // the block's rate inside the oversampler at 44.1 kHz
    const int settle = 80;        // blocks of steady playing before the first change
    struct Case
    {
        const char* name;
        int n, first;
        std::vector<std::pair<int, int>> changes; // (block, model)
    };
    std::vector<Case> cases = {
        {"A, B, one block, C", 256, 1, {{settle, 4}, {settle + 1, 2}}},
        {"A, B, one block, C, in blocks of 32", 32, 1, {{settle * 8, 4}, {settle * 8 + 1, 2}}},
        {"C during the fade", 32, 0, {{settle * 8, 5}, {settle * 8 + 5, 3}}},
        {"C and back to A during the fade", 32, 2, {{settle * 8, 1}, {settle * 8 + 6, 3}, {settle * 8 + 9, 2}}},
    };
    Case everyBlock {"a new model every block for one second", 256, 0, {}};
    for (int k = 0; k * 256 < (int) rate; ++k)
        everyBlock.changes.push_back ({settle + k, (k + 1) % 6});
    cases.push_back (everyBlock);

    // Steady playing of each model alone.
    std::vector<double> steady (6);
    for (int m = 0; m < 6; ++m)
    {
        const auto e = windowEnergiesAbove4kHz (playWithChanges (rate, 256, settle, m, {}), rate);
        steady[(size_t) m] = loudestWindow (e, e.size() / 2, e.size());
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<int> change;
        double reference = steady[(size_t) c.first];
        for (const auto& [at, model] : c.changes)
        {
            change.resize (std::max (change.size(), (size_t) at + 1), -1);
            change[(size_t) at] = model;
            reference = std::max (reference, steady[(size_t) model]);
        }
        const int last = c.changes.back().first;
        const int blocks = last + (int) (0.05 * rate) / c.n;
        const auto e = windowEnergiesAbove4kHz (playWithChanges (rate, c.n, blocks, c.first, change), rate);
        const size_t window = (size_t) std::lround (0.005 * rate);
        const size_t from = (size_t) (c.changes.front().first * c.n) / window - 1;
        const double rise = 10.0 * std::log10 (loudestWindow (e, from, e.size()) / reference);
        EXPECT_LT (rise, 3.0) << rise << " dB over steady playing";
    }
}

// A preset that changes the model and switches the overdrive on: the block that takes it is the outgoing
// model's alone, and the overdrive's switch waits for the model's fade with it, so a preset taken back
// the next block (A -> B -> A) is not heard at all, its overdrive neither (it was heard through the
// outgoing model for a block and its fade out, louder and brighter than either preset). So when A comes
// back asked to wait for its cabinet (B's cabinet being on its way): it replaces B at once instead, and
// the overdrive's switch that waited with it must not be left behind.
TEST (AmpSimulator, AnOverdriveSwitchedWithAModelChangeWaitsForTheModelsFade)
{
    const double rate = 176400.0;
    const int n = 256, settle = 40, blocks = settle + 40;
    for (const bool backAskedToHold : { false, true })
    {
        SCOPED_TRACE (backAskedToHold ? "A back asked to wait for its cabinet" : "A back");
        auto play = [&] (bool change, bool takenBack) {
            AmpSimulator block ((float) rate);
            block.setParameterValue (AmpSimulator::AmpModel, 0.5f / 6.0f);
            block.setParameterValue (AmpSimulator::OdStatus, 0.0f);
            block.applyPendingChanges();
            block.resetMemory();
            std::vector<double> out = steadySine (rate, (size_t) (n * blocks));
            for (int k = 0; k < blocks; ++k)
            {
                if (change && (k == settle || (takenBack && k == settle + 1)))
                {
                    const bool b = k == settle;
                    if (! b && backAskedToHold)
                        block.holdNextSelection();
                    block.setParameterValue (AmpSimulator::AmpModel, (b ? 4.5f : 0.5f) / 6.0f);
                    block.setParameterValue (AmpSimulator::OdStatus, b ? 1.0f : 0.0f);
                }
                block.processMono (out.data() + k * n, out.data() + k * n, n);
            }
            return out;
        };
        const auto unchanged = play (false, false), takenBack = play (true, true), kept = play (true, false);
        double backDifference = 0.0, changeBlockDifference = 0.0, keptDifference = 0.0;
        for (size_t i = 0; i < unchanged.size(); ++i)
        {
            backDifference = std::max (backDifference, std::abs (takenBack[i] - unchanged[i]));
            if (i >= (size_t) (settle * n) && i < (size_t) ((settle + 1) * n))
                changeBlockDifference = std::max (changeBlockDifference, std::abs (kept[i] - unchanged[i]));
            keptDifference = std::max (keptDifference, std::abs (kept[i] - unchanged[i]));
        }
        EXPECT_EQ (backDifference, 0.0) << "A -> B -> A one block apart is heard";
        EXPECT_EQ (changeBlockDifference, 0.0) << "the change block is not the outgoing model's alone";
        EXPECT_GT (keptDifference, 0.01) << "B never played";
    }
}

// A selection that comes while both models of a fade are heard waits for the fade to end; the latest
// one counts, and the selected model is reported at once.
TEST (AmpSimulator, ASelectionDuringAFadeWaitsForItToEnd)
{
    AmpSimulator block (48000.0f);
    const int fade = (int) std::lround (AmpSimulator::fadeSeconds * 48000.0);
    std::vector<double> buffer (32, 0.1);
    auto run = [&] (int blocks) {
        for (int k = 0; k < blocks; ++k)
            block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    };
    block.setParameterValue (AmpSimulator::AmpModel, 1.5f / 6.0f);
    run (2); // the block of the change, then the fade begins
    ASSERT_TRUE (block.isFadingBetweenModels());
    const auto& model4 = block.getAmplifierModel (4).getInputFilters()[0];
    block.setParameterValue (AmpSimulator::AmpModel, 3.5f / 6.0f);
    block.setParameterValue (AmpSimulator::AmpModel, 4.5f / 6.0f);
    block.processMono (buffer.data(), buffer.data(), 0);
    EXPECT_EQ (block.getCurrentAmplifierModelNumber(), 4);
    run (fade / 32 - 1); // the fade from 0 to 1 ends; model 4 has not run
    EXPECT_EQ (model4.x1, 0.0);
    run (3);
    EXPECT_NE (model4.x1, 0.0);
    EXPECT_TRUE (block.isFadingBetweenModels());
    run (fade / 32 + 1);
    EXPECT_FALSE (block.isFadingBetweenModels());
    EXPECT_EQ (block.getCurrentAmplifierModelNumber(), 4);

    // Not run meanwhile (the right channel in mono): the waiting model takes over at once.
    block.setParameterValue (AmpSimulator::AmpModel, 0.5f / 6.0f);
    run (2);
    block.setParameterValue (AmpSimulator::AmpModel, 2.5f / 6.0f);
    block.keepChangesCurrent();
    EXPECT_FALSE (block.isFadingBetweenModels());
    EXPECT_EQ (block.getCurrentAmplifierModelNumber(), 2);
}
} // namespace

namespace
{
/** A 220 Hz sine at -20 dBFS through a block playing amplifier model `model` (the overdrive on when
    index is one of its knobs), with index at `from`, jumping to `to` before block `changeAt` (never
    when changeAt < 0). */
std::vector<double> playKnob (double rate, int n, int blocks, int model, int index, float from, float to, int changeAt)
{
    AmpSimulator block ((float) rate);
    block.setParameterValue (AmpSimulator::AmpModel, ((float) model + 0.5f) / 6.0f);
    block.setParameterValue (AmpSimulator::OdStatus, index <= AmpSimulator::Od1Level ? 1.0f : 0.0f);
    block.setParameterValue (index, changeAt == 0 ? to : from);
    block.applyPendingChanges();
    block.resetMemory();
    std::vector<double> out ((size_t) (n * blocks));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.1 * std::sin (2.0 * pi * 220.0 * (double) i / rate);
    for (int k = 0; k < blocks; ++k)
    {
        if (k == changeAt)
            block.setParameterValue (index, to);
        block.processMono (out.data() + k * n, out.data() + k * n, n);
    }
    return out;
}

// A knob of the playing model (or of the overdrive) that a preset, the knob or MIDI makes jump reaches
// the sound without a step, and so does a switch (the model ducks): the click figure around the jump
// stays within 3 dB of the louder steady playing at the old and the new setting (a knob applied at once
// gives up to +27 dB, a switch up to +70 dB).
TEST (AmpSimulator, KnobAndSwitchJumpsOfThePlayingModelDoNotStepTheSound)
{
    const double rate = 176400.0;
    const int n = 1024, settle = 40, blocks = 60;
    const struct
    {
        const char* name;
        int model, index;
        float from, to;
    } cases[] = {
        {"Uberschall gain", 0, 8, 0.5f, 0.2f},        {"Uberschall volume", 0, 13, 0.5f, 0.9f},
        {"Uberschall treble", 0, 11, 0.5f, 1.0f},     {"JCM800 gain", 1, 15, 0.5f, 0.25f},
        {"JCM800 volume", 1, 20, 0.5f, 0.1f},         {"JCM800 bass", 1, 16, 0.5f, 0.0f},
        {"Plexi gain", 2, 22, 0.5f, 0.2f},            {"Plexi volume", 2, 27, 0.5f, 1.0f},
        {"Super Reverb treble", 3, 31, 0.5f, 1.0f},
        {"Bassman gain", 4, 36, 0.5f, 0.25f},         {"Bassman treble", 4, 39, 0.5f, 1.0f},
        {"SVT gain", 5, 43, 0.5f, 0.2f},              {"SVT volume", 5, 50, 0.5f, 1.0f},
        {"SVT bass", 5, 46, 0.5f, 1.0f},              {"overdrive drive", 1, 4, 0.0f, 0.8f},
        {"overdrive level", 1, 6, 0.5f, 1.0f},        {"overdrive tone", 1, 5, 0.5f, 0.0f},
        {"Plexi mode", 2, 21, 1.0f, 0.0f},            {"Bassman mode", 4, 35, 1.0f, 0.0f},
        {"SVT mode", 5, 42, 1.0f, 0.0f},              {"SVT ultra high", 5, 45, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = windowEnergiesAbove4kHz (playKnob (rate, n, blocks, c.model, c.index, c.from, c.to, -1), rate);
        const auto after = windowEnergiesAbove4kHz (playKnob (rate, n, blocks, c.model, c.index, c.from, c.to, 0), rate);
        const double reference = std::max ({loudestWindow (before, before.size() / 2, before.size()),
                                            loudestWindow (after, after.size() / 2, after.size()), 1e-12});
        const auto e = windowEnergiesAbove4kHz (playKnob (rate, n, blocks, c.model, c.index, c.from, c.to, settle), rate);
        const size_t window = (size_t) std::lround (0.005 * rate);
        const size_t from = (size_t) (settle * n) / window - 1;
        const double rise = 10.0 * std::log10 (loudestWindow (e, from, e.size()) / reference);
        EXPECT_LT (rise, 3.0) << rise << " dB over steady playing";
    }
}

// A switch moved within one of its positions (the bass amplifier's three-way UL from 0.2 to 0) changes
// nothing heard: the model plays on without a duck, sample for sample as if it had not moved. A move to
// another position still ducks it.
TEST (AmpSimulator, ASwitchMovedWithinItsPositionDoesNotDuckTheModel)
{
    const double rate = 48000.0;
    const int n = 256, settle = 20, blocks = 30;
    const struct
    {
        int index;
        float from, to;
        bool ducks;
    } cases[] = {
        {44, 0.2f, 0.0f, false}, {44, 0.9f, 1.0f, false}, {44, 0.4f, 0.6f, false}, {45, 0.7f, 1.0f, false},
        {42, 0.1f, 0.4f, false}, {44, 0.2f, 0.5f, true},  {45, 0.4f, 0.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << ": " << c.from << " -> " << c.to);
        const auto still = playKnob (rate, n, blocks, 5, c.index, c.from, c.to, -1);
        const auto moved = playKnob (rate, n, blocks, 5, c.index, c.from, c.to, settle);
        double difference = 0.0;
        for (size_t i = (size_t) (settle * n); i < (size_t) ((settle + 2) * n); ++i)
            difference = std::max (difference, std::abs (moved[i] - still[i]));
        if (c.ducks)
            EXPECT_GT (difference, 1e-3);
        else
            EXPECT_EQ (difference, 0.0);
    }
}

// A switch of the playing model is applied when its duck reaches silence; another switch that comes
// while the model fades out joins the duck, one that comes while it fades in again waits for the fade-in
// to end and ducks the model once more, and the model plays on once the duck is over.
TEST (AmpSimulator, ASwitchOfThePlayingModelIsAppliedAtTheSilenceOfItsDuck)
{
    const double rate = 48000.0;
    const int svtMode = 42, svtUltraLow = 44, svtUltraHigh = 45; // rows 2, 4 and 5 of the SVT
    AmpSimulator block ((float) rate);
    block.setParameterValue (AmpSimulator::AmpModel, 5.5f / 6.0f);
    for (int index : {svtMode, svtUltraLow, svtUltraHigh})
        block.setParameterValue (index, 0.0f);
    std::vector<double> buffer (16);
    long long position = 0;
    double peak = 0.0;
    auto run = [&] (int samples) {
        peak = 0.0;
        for (int done = 0; done < samples; done += (int) buffer.size())
        {
            for (auto& x : buffer)
                x = 0.1 * std::sin (2.0 * pi * 220.0 * (double) position++ / rate);
            block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
            for (double y : buffer)
                peak = std::max (peak, std::abs (y));
        }
        return peak;
    };
    run (9600); // the model fades in and settles
    ASSERT_FALSE (block.isFadingBetweenModels());
    const double steady = run (4800);
    const int out = (int) std::lround (AmpSimulator::switchDuckOutSeconds * rate);
    const int in = (int) std::lround (AmpSimulator::switchDuckInSeconds * rate);

    block.setParameterValue (svtUltraHigh, 1.0f);
    run (out - 32);
    EXPECT_EQ (rowValue (block, 5, 5), 0.0f); // fading out with the old circuit
    block.setParameterValue (svtUltraLow, 1.0f);
    EXPECT_LT (run (32), 0.05 * steady); // the last samples before silence
    EXPECT_EQ (rowValue (block, 5, 4), 0.0f);
    run (16);
    EXPECT_EQ (rowValue (block, 5, 5), 1.0f); // both at silence
    EXPECT_EQ (rowValue (block, 5, 4), 1.0f);
    // The UltraLow switch keeps the restarted circuit silent until its twin-T has settled.
    const int settle = (int) std::lround (AmpSimulator::ultraLowSettleSeconds * rate);
    EXPECT_EQ (run (settle - 16), 0.0);

    run (in / 2); // half way in again
    block.setParameterValue (svtMode, 1.0f);
    run (in / 2);
    EXPECT_EQ (rowValue (block, 5, 2), 0.0f); // heard whole first
    run (out - 32);
    EXPECT_EQ (rowValue (block, 5, 2), 0.0f); // then out again
    run (64);
    EXPECT_EQ (rowValue (block, 5, 2), 1.0f);
    run (in);
    EXPECT_GT (run (4800), 0.25 * steady); // not left ducked (the new settings play quieter)
}

// A switch waiting for its model's duck to come round again is overtaken by a newer value kept back while
// the model fades out (another model selected): the model ends with the newer value, whichever of the
// two is taken first once the fade is over.
TEST (AmpSimulator, AValueKeptBackWhileAModelFadesOutOvertakesAnOlderSwitchWaitingForItsDuck)
{
    const double rate = 48000.0;
    const int mode = 42; // model 6's "Mode", its row 2
    AmpSimulator block ((float) rate);
    block.setParameterValue (AmpSimulator::AmpModel, 5.5f / 6.0f);
    block.setParameterValue (mode, 0.0f);
    std::vector<double> buffer (16);
    long long position = 0;
    auto run = [&] (int samples) {
        for (int done = 0; done < samples; done += (int) buffer.size())
        {
            for (auto& x : buffer)
                x = 0.1 * std::sin (2.0 * pi * 220.0 * (double) position++ / rate);
            block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
        }
    };
    run (9600);
    const int out = (int) std::lround (AmpSimulator::switchDuckOutSeconds * rate);
    const int in = (int) std::lround (AmpSimulator::switchDuckInSeconds * rate);
    block.setParameterValue (mode, 1.0f);
    run (out + in / 4); // applied at silence, fading in again
    ASSERT_EQ (rowValue (block, 5, 2), 1.0f);
    block.setParameterValue (mode, 0.0f); // waits for the fade-in to end
    run (16);
    block.setParameterValue (AmpSimulator::AmpModel, 0.5f / 6.0f);
    block.setParameterValue (mode, 1.0f); // kept back: model 6 fades out
    run (4800);
    EXPECT_FALSE (block.isFadingBetweenModels());
    EXPECT_EQ (rowValue (block, 5, 2), 1.0f);
}

// A gliding knob reaches exactly its target, a newer value turns it, and a reset, a rate change or a
// block that is not run make it take its target at once.
TEST (AmpSimulator, GlidingKnobsReachTheirTargets)
{
    AmpSimulator block (48000.0f);
    const int jcm800Gain = 15;
    block.setParameterValue (AmpSimulator::AmpModel, 1.5f / 6.0f);
    auto gain = [&block] { return block.getAmplifierModel (1).getParameterValue (2); };
    std::vector<double> buffer (64, 0.1);
    auto run = [&] (int blocks) {
        for (int k = 0; k < blocks; ++k)
            block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    };
    run (8); // the model fades in
    ASSERT_FALSE (block.isFadingBetweenModels());
    block.setParameterValue (jcm800Gain, 0.9f);
    run (1);
    EXPECT_GT (gain(), 0.5f);
    EXPECT_LT (gain(), 0.6f);
    const int glide = (int) std::ceil (AmpSimulator::glideSeconds * 48000.0 / 64.0);
    run (glide / 2);
    EXPECT_GT (gain(), 0.6f);
    EXPECT_LT (gain(), 0.9f);
    block.setParameterValue (jcm800Gain, 0.1f);
    run (glide + 1);
    EXPECT_EQ (gain(), 0.1f);

    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE (way);
        block.setParameterValue (jcm800Gain, way == 1 ? 0.7f : 0.3f);
        run (1);
        if (way == 0)
            block.resetMemory();
        else if (way == 1)
            block.setSampleRate (96000.0f);
        else
            block.keepChangesCurrent();
        EXPECT_EQ (gain(), way == 1 ? 0.7f : 0.3f);
    }
}
} // namespace
