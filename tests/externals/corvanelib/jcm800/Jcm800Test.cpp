// The JCM800 model as a whole: its table, how the rows reach the circuit, the settled start, the two
// inputs' gains against a small-signal solve of the circuit, the gain knob's glide and block handling.
#include <jcm800/Jcm800.h>
#include <jcm800/Jcm800TriodeModels.h>

#include "Jcm800Schematics.h"
#include <support/KnobBatchCheck.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using CorvaneLib::Jcm800;
using namespace Jcm800Schematics;
using Complex = std::complex<double>;

constexpr float highRate = 176400.0f;

std::vector<double> sine (double amplitude, double hz, double fs, int count)
{
    std::vector<double> x (size_t (count), 0.0);
    for (int i = 0; i < count; ++i)
        x[size_t (i)] = amplitude * std::sin (twoPi * hz * i / fs);
    return x;
}

/** Complex amplitude of the tone at hz over the last `count` samples of x (a whole number of cycles). */
Complex toneAt (const std::vector<double>& x, double hz, double fs, int count)
{
    // The factor 2 / count makes the magnitude equal the amplitude of a sine. The phase uses the
    // absolute index i, so it refers to the first sample of x, not to the start of the window. x
    // must hold at least count samples.
    Complex sum = 0.0;
    const size_t start = x.size() - size_t (count);
    for (size_t i = start; i < x.size(); ++i)
        sum += x[i] * std::polar (2.0 / count, -twoPi * hz * double (i) / fs);
    return sum;
}

TEST (Jcm800Test, TableRowsNamesAndDefaults)
{
    Jcm800 model (44100.0f);
    const char* names[] = {"Status", "Mode", "Gain", "Bass", "Mids", "Treble", "Presence", "Volume",
                           "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type"};
    const float defaults[] = {1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
    ASSERT_EQ (model.getNumParameters(), 12);
    for (int k = 0; k < 12; ++k)
    {
        // Row numbers are used directly as indices, so each id must equal its position in the
        // table.
        EXPECT_EQ (model.parameters[k].id, k);
        EXPECT_EQ (std::string (model.parameters[k].name), names[k]);
        EXPECT_EQ (model.parameters[k].defaultValue, defaults[k]);
        EXPECT_EQ (model.parameters[k].value, defaults[k]);
    }
    EXPECT_EQ (model.getMode(), 1);
    EXPECT_EQ (model.getPowerStage().getType(), CorvaneLib::EL34);
    // Bias Main maps 0..1 to -60..-30 V, so the default of 0.5 gives 30 x 0.5 - 60 = -45 V.
    EXPECT_DOUBLE_EQ (model.getPowerStage().getBias(), -45.0);
}

TEST (Jcm800Test, RowsReachTheirParts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One write to a row, followed by the complete state expected afterwards. Listing the
    // unaffected parts as well shows that a row does not disturb the others. The values sit on
    // both sides of the switching points: 0.5 for mode and status, thirds for the tube type. Rows
    // -1 and 12 lie outside the table and must change nothing.
    struct Case
    {
        int row;
        float value;
        int mode;
        CorvaneLib::PentodeType type;
        double bias;
        int status;
    };
    // Each case starts from the defaults (mode 1, EL34, -45 V, active).
    const Case cases[] = {
        {1, 0.49f, 0, CorvaneLib::EL34, -45.0, 10},
        {1, 0.5f, 1, CorvaneLib::EL34, -45.0, 10},
        {1, 0.0f, 0, CorvaneLib::EL34, -45.0, 10},
        {1, nan, 1, CorvaneLib::EL34, -45.0, 10},
        {11, 0.33f, 1, CorvaneLib::EL34, -45.0, 10},
        {11, 0.34f, 1, CorvaneLib::SixL6GC, -45.0, 10},
        {11, 0.66f, 1, CorvaneLib::SixL6GC, -45.0, 10},
        {11, 0.67f, 1, CorvaneLib::KT88, -45.0, 10},
        {11, 1.0f, 1, CorvaneLib::KT88, -45.0, 10},
        {11, nan, 1, CorvaneLib::EL34, -45.0, 10},
        {8, 0.27f, 1, CorvaneLib::EL34, 30.0 * double (0.27f) - 60.0, 10},
        {8, 1.0f, 1, CorvaneLib::EL34, -30.0, 10},
        {8, nan, 1, CorvaneLib::EL34, -45.0, 10},
        {0, 0.49f, 1, CorvaneLib::EL34, -45.0, 11},
        {0, nan, 1, CorvaneLib::EL34, -45.0, 11},
        {12, 0.0f, 1, CorvaneLib::EL34, -45.0, 10},
        {-1, 0.0f, 1, CorvaneLib::EL34, -45.0, 10},
    };
    for (const auto& c : cases)
    {
        // A new model per case keeps one write from influencing the next expectation.
        Jcm800 model (44100.0f);
        model.setParameterValue (c.row, c.value);
        EXPECT_EQ (model.getMode(), c.mode) << "row " << c.row << " value " << c.value;
        EXPECT_EQ (model.getPowerStage().getType(), c.type) << "row " << c.row << " value " << c.value;
        EXPECT_DOUBLE_EQ (model.getPowerStage().getBias(), c.bias) << "row " << c.row << " value " << c.value;
        EXPECT_EQ (model.getStatus(), c.status) << "row " << c.row << " value " << c.value;
    }
}

TEST (Jcm800Test, SilenceGivesSilenceFromTheFirstSample)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    struct Case
    {
        // When the two rates differ, the model is built at the first and switched to the second
        // before it runs, which tests that the settled state survives the change.
        float constructionRate, runningRate;
        bool reset;
        float mode;
    };
    const Case cases[] = {
        {44100.0f, 44100.0f, false, 1.0f},  {176400.0f, 176400.0f, false, 1.0f}, {96000.0f, 96000.0f, true, 1.0f},
        {44100.0f, 176400.0f, false, 1.0f}, {44100.0f, 176400.0f, true, 0.0f},   {48000.0f, 48000.0f, false, 0.0f},
        {384000.0f, 384000.0f, false, 1.0f}, {8000.0f, 8000.0f, false, 1.0f},
    };
    for (const auto& c : cases)
    {
        Jcm800 model (c.constructionRate);
        EXPECT_GT (model.getWarmUpIterations(), 1);
        // Reaching the maximum would mean that the warm-up ended at its limit and not because it
        // had converged.
        EXPECT_LT (model.getWarmUpIterations(), Jcm800::maxWarmUpIterations);
        if (c.runningRate != c.constructionRate)
        {
            // The member is set before the callback, so both the stored rate and the notification
            // carry the new value.
            model.sampleRate = c.runningRate;
            model.onSampleRateChange (c.runningRate);
        }
        model.setParameterValue (Jcm800::modeRow, c.mode);
        if (c.reset)
            model.onMemoryReset();
        // Half a second of zeros exposes a slow drift of the operating point as well as a click at
        // the start.
        std::vector<double> buffer (size_t (c.runningRate / 2), 0.0);
        model.processMono (buffer.data(), buffer.data(), int (buffer.size()));
        double largest = 0;
        for (double v : buffer)
            largest = std::max (largest, std::abs (v));
        EXPECT_LT (largest, 1e-6) << c.constructionRate << " -> " << c.runningRate << " reset " << c.reset;
        EXPECT_LT (std::abs (buffer[0]), 1e-6);
    }
}

/** The first triode around its settled operating point: the plate and grid laws linearised there, with
    every capacitor of the stage; returns the open-circuit (Thevenin) output voltage that drives the
    gain network, per volt of input, at hz. */
Complex firstStageGain (const Jcm800& model, double hz)
{
    auto& triode = CorvaneLib::Jcm800TriodeModels::set.hdModel;
    // The derivatives are valid around this operating point alone, so the result describes small
    // signals in the settled model.
    const auto& nodes = model.getFirstStage().getResetNodes();
    // For each current, the value comes first, then its derivatives by grid, cathode and plate
    // voltage.
    double ip, ipg, ipk, ipp, ig, igg, igk, igp;
    triode.plateCurrentModel.calculatePlateCurrentAndDerivatives (nodes.vg, nodes.vk, nodes.vp, ip, ipg, ipk, ipp);
    triode.gridCurrentModel.calculateGridCurrentAndDerivatives (nodes.vg, nodes.vk, nodes.vp, ig, igg, igk, igp);

    NodalSolver n;
    n.R ("src", "g", 68e3);
    n.C ("g", "p", triode.components.cgp);
    n.R ("p", "0", 100e3);
    // Each pass adds the share of one controlling node to the plate-cathode and grid-cathode
    // currents; the three passes together form the linearised triode. The constant currents ip and
    // ig are left out because a small-signal circuit carries changes only.
    for (auto [node, ipd, igd] : {std::tuple ("g", ipg, igg), std::tuple ("k", ipk, igk), std::tuple ("p", ipp, igp)})
    {
        n.VCCS ("p", "k", node, "0", ipd);
        n.VCCS ("g", "k", node, "0", igd);
    }
    n.R ("k", "0", 2700.0);
    n.C ("k", "0", 6.8e-7);
    n.C ("p", "o", 2.2e-8);
    n.R ("o", "0", 1.47e6);
    const double zOut = 62500.0 * 100e3 / (62500.0 + 100e3);
    // The solve includes the 1.47 MΩ load, but the gain network that follows brings its own.
    // Multiplying by (38461.5 + 1.47e6) / 1.47e6, about 1.026, removes the loading so that it is
    // not counted twice.
    return n.transfer ("src", "o", twoPi * hz) * (zOut + 1.47e6) / 1.47e6;
}

TEST (Jcm800Test, TheTwoInputsDifferInGainAsTheCircuitSays)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    const double fs = highRate;
    for (double hz : {400.0, 1000.0, 3000.0})
    {
        Jcm800 model (highRate);
        Complex response[2];
        for (int mode : {0, 1})
        {
            model.setParameterValue (Jcm800::modeRow, float (mode));
            // The reset gives both modes the same settled start, so the second measurement carries
            // nothing over from the first.
            model.onMemoryReset();
            const int count = int (fs * 0.3);
            // The amplitude is small enough for the stages to act linearly, which the comparison
            // with a small-signal solve requires.
            auto x = sine (1e-4, hz, fs, count);
            model.processMono (x.data(), x.data(), count);
            // The first 0.2 s let the start-up transient decay. The last 0.1 s holds whole cycles
            // of each tone, for example 40 at 400 Hz, so the correlation has no leakage.
            response[mode] = toneAt (x, hz, fs, int (fs * 0.1));
        }

        // Everything after the gain network is common to both inputs and cancels in the ratio.
        const double x = audioWiper (0.5f);
        const double zOut = model.getFirstStage().getOutputImpedance();
        // The high input passes the first triode and then drives the gain network through that
        // stage's output impedance. The low input reaches the network directly from a 5 kΩ source.
        const Complex high = firstStageGain (model, hz) * gainNetwork (x, zOut).transfer ("src", "w", twoPi * hz);
        const Complex low = gainNetwork (x, 5000.0).transfer ("src", "w", twoPi * hz);
        const double expected = std::abs (high / low);
        EXPECT_NEAR (std::abs (response[1] / response[0]), expected, expected * 0.002) << hz << " Hz";
        EXPECT_GT (expected, 20.0);
    }
}

TEST (Jcm800Test, GainGlidesOnTheProcessedInputOnly)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    for (float rate : {44100.0f, highRate})
    {
        // Glide updates keep roughly the same pace in time at each rate: every sample at 44.1 kHz,
        // every fourth at 176.4 kHz.
        const int interval = std::max (1, int (rate / 44100.0f));
        Jcm800 model (rate);
        const auto& high = model.getGainNetwork (1);
        const auto& low = model.getGainNetwork (0);
        model.setParameterValue (Jcm800::gainRow, 1.0f);

        float previous = high.getFilter().getParameter (0);
        int updates = 0, lastUpdate = -1;
        double sample = 0.0;
        // Single-sample calls show exactly where the position changes. The bound of 800 updates
        // ends the loop even if the glide never finishes, and the isSmoothing check after it then
        // fails.
        for (int n = 0; n < 800 * interval && high.isSmoothing(); ++n)
        {
            model.processMono (&sample, &sample, 1);
            const float p = high.getFilter().getParameter (0);
            if (p != previous)
            {
                // x <- x + 0.01 (target - x), once every `interval` samples.
                EXPECT_NEAR (p, previous + 0.01f * (1.0f - previous), 1e-6f);
                // The first update has no predecessor to measure a distance from.
                if (lastUpdate >= 0)
                {
                    EXPECT_EQ (n - lastUpdate, interval);
                }
                lastUpdate = n;
                ++updates;
                previous = p;
            }
        }
        EXPECT_FALSE (high.isSmoothing());
        // From 0.5 to within 0.001 of 1.0 at 1 % per update: about ln(0.002) / ln(0.99) = 618 updates.
        EXPECT_NEAR (updates, 618, 2);
        EXPECT_LE (std::abs (1.0f - previous), 0.001f);
        // The glide stops close to the target and does not snap to it, so the reference network
        // below must use the reached position and not 1.0.
        EXPECT_NE (previous, 1.0f);

        // The recomputed network is the one of the reached position.
        CorvaneLib::Jcm800Interstage12 reference (model.getFirstStage().getOutputImpedance(), rate);
        reference.setParameter (0, previous, true);
        for (int k = 0; k <= 4; ++k)
            EXPECT_DOUBLE_EQ (high.getFilter().getLaplaceDenominator()[k], reference.getLaplaceDenominator()[k]);

        // The low input's network did not move while unused, and glides once it runs.
        EXPECT_EQ (low.getFilter().getParameter (0), 0.5f);
        model.setParameterValue (Jcm800::modeRow, 0.0f);
        // About ten updates move the gain from 0.5 to 1 - 0.5 x 0.99^10 = 0.548. This lies between
        // the two limits below, so a jump to the target would fail.
        for (int n = 0; n < 10 * interval; ++n)
            model.processMono (&sample, &sample, 1);
        EXPECT_GT (low.getFilter().getParameter (0), 0.5f);
        EXPECT_LT (low.getFilter().getParameter (0), 0.6f);
    }
}

TEST (Jcm800Test, KnobsRefactorOnlyWhenTheNetworkChanges)
{
    Jcm800 model (44100.0f);
    double sample = 0.0;
    // One sample is processed before each reading of the counters, so work that the model defers
    // until it runs is included. This first one settles what construction left pending.
    model.processMono (&sample, &sample, 1);
    const int tonestackBefore = model.getTonestack().getFactorisationCount();
    const int powerAmpBefore = model.getPowerAmp().getFactorisationCount();

    // Both rows already hold 0.5, so writing it again must not cost a factorisation.
    model.setParameterValue (Jcm800::bassRow, 0.5f);
    model.setParameterValue (Jcm800::volumeRow, 0.5f);
    model.processMono (&sample, &sample, 1);
    EXPECT_EQ (model.getTonestack().getFactorisationCount(), tonestackBefore);
    EXPECT_EQ (model.getPowerAmp().getFactorisationCount(), powerAmpBefore);

    model.setParameterValue (Jcm800::bassRow, 0.7f);
    model.setParameterValue (Jcm800::presenceRow, 0.1f);
    model.processMono (&sample, &sample, 1);
    // Exactly one more: the changed knob must trigger a recomputation, but not a repeated one.
    EXPECT_EQ (model.getTonestack().getFactorisationCount(), tonestackBefore + 1);
    EXPECT_EQ (model.getPowerAmp().getFactorisationCount(), powerAmpBefore + 1);
}

TEST (Jcm800Test, BlocksOfAnySizeInPlaceOrNotGiveTheSameSamples)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    const int total = 4000;
    const auto input = sine (0.05, 220.0, 44100.0, total);

    Jcm800 whole (44100.0f);
    std::vector<double> expected (static_cast<size_t> (total));
    // This run writes to a separate buffer, while the runs below work in place. The cast is needed
    // because processMono takes a non-const input pointer; input must stay intact, since each
    // later run starts from a copy of it.
    whole.processMono (const_cast<double*> (input.data()), expected.data(), total);

    for (int block : {1, 3, 7, 64, 333})
    {
        Jcm800 model (44100.0f);
        auto buffer = input;
        double untouched = 123.0;
        // An empty block must leave the sample alone, and the exact comparison below shows that it
        // does not advance the model's state either.
        model.processMono (&untouched, &untouched, 0);
        EXPECT_EQ (untouched, 123.0);
        // The last block may be shorter: 333 fits twelve times into 4000 and leaves 4 samples.
        for (int start = 0; start < total; start += block)
            model.processMono (buffer.data() + start, buffer.data() + start, std::min (block, total - start));
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (buffer[size_t (i)], expected[size_t (i)]) << "block " << block << " sample " << i;
    }
}

TEST (Jcm800Test, NonNumbersAtTheInputDoNotStick)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    for (float mode : {0.0f, 1.0f})
    {
        Jcm800 model (44100.0f);
        model.setParameterValue (Jcm800::modeRow, mode);
        model.setParameterValue (Jcm800::gainRow, std::numeric_limits<float>::quiet_NaN());
        auto x = sine (0.1, 440.0, 44100.0, 8000);
        // The bad samples come early, so thousands of ordinary ones follow in which a poisoned
        // filter state or solver would show.
        x[100] = std::numeric_limits<double>::quiet_NaN();
        x[200] = std::numeric_limits<double>::infinity();
        model.processMono (x.data(), x.data(), int (x.size()));
        for (double v : x)
            ASSERT_TRUE (std::isfinite (v));
        // Finite output alone could also be a model stuck at zero, so the tone must still be
        // present in the last 4410 samples, which are 44 whole cycles.
        EXPECT_GT (std::abs (toneAt (x, 440.0, 44100.0, 4410)), 1e-3);
        // A NaN gain is taken as 1.0, neither ignored nor replaced by the default of 0.5. The high
        // input's network receives this target in both modes.
        EXPECT_EQ (model.getGainNetwork (1).getTargetValue (0), 1.0f);
    }
}

TEST (Jcm800, APresetSwitchGivesTheSameSamplesAsTheKnobsMovedOneByOne)
{
    for (float mode : {0.0f, 1.0f})
    {
        SCOPED_TRACE (mode);
        // The factory returns a new model on each call, with the mode already chosen, so the mode
        // is part of the starting state and the batches contain continuous knobs only.
        Corvane::Testing::expectKnobBatchesMatchKnobByKnob (
            [mode] {
                auto model = std::make_unique<Jcm800> (highRate);
                model->setParameterValue (Jcm800::modeRow, mode);
                return model;
            },
            {Jcm800::gainRow, Jcm800::bassRow, Jcm800::midsRow, Jcm800::trebleRow, Jcm800::presenceRow,
             Jcm800::volumeRow});
    }
}

} // namespace
