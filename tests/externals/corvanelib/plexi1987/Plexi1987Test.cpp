// The two-channel amplifier model: its table and mappings, where each knob lands, the volume glide, the
// warm-up, and behaviour only a circuit (not a static waveshaper) shows.


#include <plexi1987/Plexi1987.h>
#include <plexi1987/Plexi1987TriodeModels.h>

#include <framework/ScopedFlushToZero.h>
#include <support/KnobBatchCheck.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace CorvaneLib;

namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr float rate = 176400.0f;
const float notANumber = std::numeric_limits<float>::quiet_NaN();

std::unique_ptr<Plexi1987> makeModel (float fs = rate)
{
    return std::make_unique<Plexi1987> (fs);
}

std::vector<double> sine (double amplitude, double hz, int n, double fs = rate)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = amplitude * std::sin (2.0 * pi * hz * i / fs);
    return x;
}

std::vector<double> run (Plexi1987& model, std::vector<double> x)
{
    for (size_t i = 0; i < x.size(); i += 64)
        model.processMono (x.data() + i, x.data() + i, int (std::min<size_t> (64, x.size() - i)));
    return x;
}

/** Amplitudes of the first harmonics of hz over the last `span` samples (a whole number of periods). */
std::vector<double> harmonics (const std::vector<double>& y, double hz, int span, int count, double fs = rate)
{
    std::vector<double> a;
    const size_t start = y.size() - size_t (span);
    for (int h = 0; h <= count; ++h)
    {
        std::complex<double> sum = 0;
        for (int i = 0; i < span; ++i)
            sum += y[start + size_t (i)] * std::polar (1.0, -2.0 * pi * h * hz * i / fs);
        a.push_back (std::abs (sum) * (h == 0 ? 1.0 : 2.0) / span);
    }
    return a;
}

double thd (const std::vector<double>& a)
{
    double s = 0;
    for (size_t h = 2; h < a.size(); ++h)
        s += a[h] * a[h];
    return std::sqrt (s) / a[1];
}

// 1 kHz over 176 400 Hz: 441 periods fill 77 841.6 samples; use 100 periods = 17 640 samples exactly.
constexpr double toneHz = 1000.0;
constexpr int toneSpan = 17640;

} // namespace

TEST (Plexi1987, TableNamesDefaultsAndStartingState)
{
    Plexi1987 model (rate);
    const char* names[] = {"Status", "Channel", "Gain",      "Bass",      "Mids",      "Treble",
                           "Presence", "Volume", "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type"};
    const float defaults[] = {1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0};
    ASSERT_EQ (model.getNumParameters(), 12);
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (model.parameters[k].id, k);
        EXPECT_STREQ (model.parameters[k].name, names[k]);
        EXPECT_EQ (model.parameters[k].defaultValue, defaults[k]);
        EXPECT_EQ (model.parameters[k].value, defaults[k]);
    }
    EXPECT_EQ (model.getChannel(), 0);
    EXPECT_EQ (model.getPowerStage().getBias(), -45.0);
    EXPECT_EQ (model.getPowerStage().getType(), EL34);
    EXPECT_EQ (model.getStatus(), Plexi1987::statusActive);

    // Each tube type's pair got its own curves, push and pull each their own (values at -45 V that tell them apart).
    struct Tube
    {
        PentodeType type;
        double push, pull;
    };
    for (const Tube t : {Tube{EL34, 391.135, 409.362}, Tube{SixL6GC, 342.257, 357.489}, Tube{KT88, 172.046, 192.560}})
    {
        ASSERT_TRUE (model.getPowerStage().hasCurves (t.type));
        const auto& pair = model.getPowerStage().getStages (t.type);
        EXPECT_NEAR (pair.getPushStage().plateVoltageAt (-45.0), t.push, 0.5) << t.type;
        EXPECT_NEAR (pair.getPullStage().plateVoltageAt (-45.0), t.pull, 0.5) << t.type;
        EXPECT_TRUE (pair.getPushStage().hasGridCurrentCurve() && pair.getPushStage().hasScreenCurrentCurve());
        EXPECT_TRUE (pair.getPullStage().hasGridCurrentCurve() && pair.getPullStage().hasScreenCurrentCurve());
    }
    // The driver's follower output impedance, l 100 k / (l + 100 k) with l = (rp + 100 k) / (mu + 1).
    const double l = (62500.0 + 100e3) / (94.08 + 1.0);
    EXPECT_NEAR (model.getDriverStage().getOutputImpedance(), l * 100e3 / (l + 100e3), 1e-9);
    EXPECT_EQ (model.getDriverStage().getCathodeCapacitance(), 6.8e-7);
    EXPECT_NEAR (model.getToneStackCascade().getCircuitFilter().getSourceImpedance(), 1680.37, 0.01);
    EXPECT_NEAR (model.getNormalVolumeFilter().getFilter().getSourceImpedance(), 38461.54, 0.01);
    EXPECT_NEAR (model.getBrightVolumeFilter().getFilter().getSourceImpedance(), 38461.54, 0.01);
}

TEST (Plexi1987, SwitchBiasAndTubeRowsMapAsThePanelSays)
{
    Plexi1987 model (rate);
    struct Case
    {
        int row;
        float value;
        int channel;
        double bias;
        PentodeType type;
    };
    // Each row applies to the state the row before left (NaN keeps what was there).
    const Case cases[] = {
        {Plexi1987::channelRow, 0.49f, 0, -45.0, EL34},
        {Plexi1987::channelRow, 0.5f, 1, -45.0, EL34},
        {Plexi1987::channelRow, notANumber, 1, -45.0, EL34},
        {Plexi1987::channelRow, 0.0f, 0, -45.0, EL34},
        {Plexi1987::channelRow, 1.0f, 1, -45.0, EL34},
        {Plexi1987::biasMainRow, 0.0f, 1, -60.0, EL34},
        {Plexi1987::biasMainRow, 1.0f, 1, -30.0, EL34},
        {Plexi1987::biasMainRow, notANumber, 1, -30.0, EL34},
        {Plexi1987::biasMainRow, 0.33f, 1, 30.0 * double (0.33f) - 60.0, EL34},
        {Plexi1987::pentodesTypeRow, 0.34f, 1, 30.0 * double (0.33f) - 60.0, SixL6GC},
        {Plexi1987::pentodesTypeRow, 0.33f, 1, 30.0 * double (0.33f) - 60.0, EL34},
        {Plexi1987::pentodesTypeRow, 0.66f, 1, 30.0 * double (0.33f) - 60.0, SixL6GC},
        {Plexi1987::pentodesTypeRow, 0.67f, 1, 30.0 * double (0.33f) - 60.0, KT88},
        {Plexi1987::pentodesTypeRow, notANumber, 1, 30.0 * double (0.33f) - 60.0, KT88},
        {Plexi1987::pentodesTypeRow, 0.0f, 1, 30.0 * double (0.33f) - 60.0, EL34},
        {Plexi1987::pentodesTypeRow, 1.0f, 1, 30.0 * double (0.33f) - 60.0, KT88},
    };
    for (const auto& c : cases)
    {
        model.setParameterValue (c.row, c.value);
        EXPECT_EQ (model.getChannel(), c.channel) << "row " << c.row << " value " << c.value;
        EXPECT_EQ (model.getPowerStage().getBias(), c.bias) << "row " << c.row << " value " << c.value;
        EXPECT_EQ (model.getPowerStage().getType(), c.type) << "row " << c.row << " value " << c.value;
    }
    EXPECT_NEAR (model.getPowerStage().getBias(), -50.1, 1e-6);

    // Rows outside the table are ignored.
    model.setParameterValue (-1, 0.0f);
    model.setParameterValue (12, 0.0f);
    EXPECT_EQ (model.getChannel(), 1);

    model.setParameterValue (Plexi1987::statusRow, 0.2f);
    EXPECT_EQ (model.getStatus(), Plexi1987::statusBypass);
    std::vector<double> x = sine (0.5, 440.0, 256);
    const auto copy = x;
    model.processMono (x.data(), x.data(), 256);
    EXPECT_EQ (x, copy);
}

TEST (Plexi1987, KnobRowsReachTheirNetworkParameters)
{
    auto model = makeModel();
    struct Case
    {
        int row;
        bool toneStack;
        int parameter;
    };
    const Case cases[] = {{Plexi1987::bassRow, true, 0},
                          {Plexi1987::midsRow, true, 1},
                          {Plexi1987::trebleRow, true, 2},
                          {Plexi1987::volumeRow, true, 3},
                          {Plexi1987::presenceRow, false, 0}};
    float value = 0.1f;
    for (const auto& c : cases)
    {
        value += 0.15f;
        const int before = c.toneStack ? model->getToneStackCascade().getFactorisationCount()
                                       : model->getPowerAmpCascade().getFactorisationCount();
        model->setParameterValue (c.row, value);
        double one = 0;
        model->processMono (&one, &one, 1);
        if (c.toneStack)
        {
            const auto& f = model->getToneStackCascade().getCircuitFilter();
            EXPECT_EQ (f.getParameter (c.parameter), value) << "row " << c.row;
            EXPECT_EQ (model->getToneStackCascade().getFactorisationCount(), before + 1) << "row " << c.row;
            // The same network built on its own with that knob gives the same coefficients.
            Plexi1987Tonestack reference (rate, model->getDriverStage().getOutputImpedance());
            for (int p = 0; p < 4; ++p)
                reference.setParameter (p, f.getParameter (p), p == 3);
            for (int k = 0; k <= 4; ++k)
                EXPECT_EQ (f.getLaplaceNumerator()[k], reference.getLaplaceNumerator()[k]);
        }
        else
        {
            EXPECT_EQ (model->getPowerAmpCascade().getCircuitFilter().getParameter (0), value);
            EXPECT_EQ (model->getPowerAmpCascade().getFactorisationCount(), before + 1);
        }
        // Setting the same value again changes no coefficient, so nothing new is factorised.
        model->setParameterValue (c.row, value);
        model->processMono (&one, &one, 1);
        const int after = c.toneStack ? model->getToneStackCascade().getFactorisationCount()
                                      : model->getPowerAmpCascade().getFactorisationCount();
        EXPECT_EQ (after, before + 1) << "row " << c.row;
        // The new sections fade in; the next knob's set is taken once that has ended.
        std::vector<double> fade ((size_t) (0.011 * rate));
        model->processMono (fade.data(), fade.data(), (int) fade.size());
    }
}

TEST (Plexi1987, VolumeKnobShapesTheToneStackResponse)
{
    // Volume sits in the tone stack's network, so it changes the level: 1 kHz through the whole model,
    // small enough to stay nearly linear.
    double level[2];
    const float volumes[2] = {0.3f, 0.8f};
    for (int i = 0; i < 2; ++i)
    {
        auto model = makeModel();
        model->setParameterValue (Plexi1987::gainRow, 0.2f);
        model->setParameterValue (Plexi1987::volumeRow, volumes[i]);
        const auto y = run (*model, sine (0.01, toneHz, 3 * toneSpan));
        level[i] = harmonics (y, toneHz, toneSpan, 1)[1];
    }
    // The volume pot's wiper fractions are u = p / (5.5 - 4.5 p): 0.0723 and 0.421; the unloaded wiper
    // scales the tone stack's output in proportion, and the power stage is nearly linear at this level.
    const double uLow = 0.3 / (5.5 - 4.5 * 0.3), uHigh = 0.8 / (5.5 - 4.5 * 0.8);
    EXPECT_NEAR (20 * std::log10 (level[1] / level[0]), 20 * std::log10 (uHigh / uLow), 1.5);
}

TEST (Plexi1987, GainGlidesBothChannelVolumesAsTheSmootherSteps)
{
    auto model = makeModel();
    const float target = 0.9f;
    model->setParameterValue (Plexi1987::gainRow, target);
    const int interval = model->getNormalVolumeFilter().getUpdateInterval();
    EXPECT_EQ (interval, 4);

    // Normal channel runs: its volume takes one step x <- x + 0.01 (t - x) per update.
    std::vector<double> x (size_t (interval) * 100, 0.0);
    model->processMono (x.data(), x.data(), int (x.size()));
    const double expected = target + (0.5 - target) * std::pow (0.99, 100);
    EXPECT_NEAR (model->getNormalVolumeFilter().getFilter().getParameter (0), expected, 1e-5);
    // The bright channel's volume stands still while its channel is not running.
    EXPECT_EQ (model->getBrightVolumeFilter().getFilter().getParameter (0), 0.5f);

    model->setParameterValue (Plexi1987::channelRow, 1.0f);
    model->processMono (x.data(), x.data(), interval * 10);
    EXPECT_NEAR (model->getBrightVolumeFilter().getFilter().getParameter (0),
                 target + (0.5 - target) * std::pow (0.99, 10), 1e-5);
    EXPECT_NEAR (model->getNormalVolumeFilter().getFilter().getParameter (0), expected, 1e-5);

    // The glide ends within 0.001 of the target, without snapping onto it.
    std::vector<double> longer (size_t (44100) * 4, 0.0);
    model->processMono (longer.data(), longer.data(), int (longer.size()));
    const float p = model->getBrightVolumeFilter().getFilter().getParameter (0);
    EXPECT_LE (std::abs (p - target), 0.001f);
    EXPECT_NE (p, target);
    EXPECT_FALSE (model->getBrightVolumeFilter().isSmoothing());
}

TEST (Plexi1987, WarmUpSettlesTheCircuitSoSilenceIsSilentFromTheFirstSample)
{
    for (float channel : {0.0f, 1.0f})
    {
        auto model = makeModel();
        EXPECT_GT (model->getWarmUpPasses(), 100);
        EXPECT_LT (model->getWarmUpPasses(), Plexi1987::maxWarmUpPasses);
        model->setParameterValue (Plexi1987::channelRow, channel);
        std::vector<double> y (8192, 0.0);
        model->processMono (y.data(), y.data(), int (y.size()));
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_LT (std::abs (y[i]), 1e-6) << "channel " << channel << " sample " << i;
    }

    // The input stages start from their DC operating point, not from the stage's generic start values:
    // Kirchhoff at the plate and the cathode holds with the tube's own plate-current law.
    Plexi1987 model (rate);
    const auto& set = Plexi1987TriodeModels::set;
    struct Stage
    {
        int channel;
        double rk;
    };
    for (const Stage s : {Stage{0, 820.0}, Stage{1, 2700.0}})
    {
        const auto& nodes = model.getInputStage (s.channel).getResetNodes();
        const double ip = set.hdModel.plateCurrentModel.calculatePlateCurrent (nodes.vg, nodes.vk, nodes.vp);
        EXPECT_NEAR ((225.0 - nodes.vp) / 100e3, ip, 1e-3 * ip) << "channel " << s.channel;
        EXPECT_NEAR (nodes.vk / s.rk, ip, 1e-3 * ip) << "channel " << s.channel;
        EXPECT_NEAR (nodes.vg, 0.0, 1e-6);
        EXPECT_NEAR (nodes.vo, 0.0, 1e-6);
    }
}

TEST (Plexi1987, MemoryResetReturnsToTheSameStateEveryTime)
{
    auto model = makeModel();
    model->setParameterValue (Plexi1987::gainRow, 0.8f);
    std::vector<double> probe = sine (0.3, 220.0, 4096);
    std::vector<double> first, second;
    for (auto* out : {&first, &second})
    {
        run (*model, sine (out == &first ? 2.0 : 0.7, 97.0, 20000));
        model->onMemoryReset();
        *out = run (*model, probe);
    }
    EXPECT_EQ (first, second);
    const auto& normal = model->getInputStage (0);
    model->onMemoryReset();
    EXPECT_EQ (normal.getLastNodes().vp, normal.getResetNodes().vp);
    // The driver returns to where the whole circuit settled when the model was built: its own idle solve
    // leaves out the networks around it, and starting from there would thump after every reset.
    EXPECT_EQ (model->getDriverStage().getStatus().vk1, makeModel()->getDriverStage().getStatus().vk1);
}

TEST (Plexi1987, InputsThatAreNotNumbersNeverReachTheOutput)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300})
        for (float channel : {0.0f, 1.0f})
        {
            auto model = makeModel();
            model->setParameterValue (Plexi1987::channelRow, channel);
            auto x = sine (0.2, 440.0, 4096);
            x[100] = bad;
            const auto y = run (*model, x);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_TRUE (std::isfinite (y[i])) << bad << " channel " << channel << " sample " << i;
            // And the circuit carries on: a second's silence later it is quiet again.
            const auto after = run (*model, std::vector<double> (size_t (rate), 0.0));
            EXPECT_LT (std::abs (after.back()), 1e-3) << bad << " channel " << channel;
        }
}

TEST (Plexi1987, NewtonStagesIterateAndConverge)
{
    for (float channel : {0.0f, 1.0f})
    {
        auto model = makeModel();
        model->setParameterValue (Plexi1987::channelRow, channel);
        model->setParameterValue (Plexi1987::gainRow, 1.0f);
        model->resetNewtonStatistics();
        run (*model, sine (3.0, 110.0, 44100));
        const auto& stats = model->getNewtonStatistics();
        EXPECT_EQ (stats.samples, 44100);
        EXPECT_GE (stats.mean(), 1.0);
        EXPECT_GT (stats.maxIterations, 1);
        EXPECT_LT (stats.maxIterations, 100);
        EXPECT_EQ (stats.capHits, 0);
    }
}

TEST (Plexi1987, DrivenHarderItCompressesAndDistortsMoreWithLittleDC)
{
    auto level = [] (float gain, double amplitude) {
        auto model = makeModel();
        model->setParameterValue (Plexi1987::gainRow, gain);
        const auto y = run (*model, sine (amplitude, toneHz, 4 * toneSpan));
        return harmonics (y, toneHz, toneSpan, 9);
    };

    // Compression: small signals scale in proportion, ten times a loud input gives far less than ten
    // times the output once the tubes clip.
    const auto quiet = level (0.3f, 0.001), mid = level (0.3f, 0.01), loud = level (0.3f, 0.1),
               louder = level (0.3f, 1.0);
    EXPECT_NEAR (mid[1] / quiet[1], 10.0, 0.5);
    EXPECT_LT (louder[1] / loud[1], 4.0);

    // Moderate drive: the triodes' asymmetric curves make the second harmonic the strongest (a symmetric
    // static curve gives none).
    EXPECT_GT (mid[2], 1e-3 * mid[1]);
    EXPECT_GT (mid[2], mid[3]);

    // THD rises with the gain knob at a fixed input; DC stays near zero at the output whatever the drive.
    double previous = 0;
    for (float gain : {0.1f, 0.3f, 0.5f, 1.0f})
    {
        const auto a = level (gain, 0.01);
        const double d = thd (a);
        EXPECT_GT (d, 1.2 * previous) << "gain " << gain;
        previous = d;
        EXPECT_LT (a[0], 1e-3 * a[1]) << "gain " << gain;
    }
    EXPECT_LT (louder[0], 1e-3 * louder[1]);
}

TEST (Plexi1987, TubeTypeAndBiasChangeTheSpectrum)
{
    // A clean preamp (low gain) and the master up, so the power pentodes do the distorting.
    auto spectrum = [] (float type, float bias) {
        auto model = makeModel();
        model->setParameterValue (Plexi1987::gainRow, 0.2f);
        model->setParameterValue (Plexi1987::volumeRow, 0.8f);
        model->setParameterValue (Plexi1987::pentodesTypeRow, type);
        model->setParameterValue (Plexi1987::biasMainRow, bias);
        const auto y = run (*model, sine (0.05, toneHz, 4 * toneSpan));
        return harmonics (y, toneHz, toneSpan, 5);
    };
    const auto el34 = spectrum (0.0f, 0.5f), gc6l6 = spectrum (0.5f, 0.5f), kt88 = spectrum (1.0f, 0.5f);
    const auto cold = spectrum (0.0f, 0.0f);
    // Largest change of any harmonic's level relative to the fundamental, in dB.
    auto differ = [] (const std::vector<double>& a, const std::vector<double>& b) {
        double d = 0;
        for (size_t h = 2; h < a.size(); ++h)
            d = std::max (d, std::abs (20 * std::log10 ((a[h] / a[1]) / (b[h] / b[1]))));
        return d;
    };
    EXPECT_GT (differ (el34, gc6l6), 3.0);
    EXPECT_GT (differ (el34, kt88), 3.0);
    EXPECT_GT (differ (el34, cold), 3.0);
    // A colder bias starves the pair: less fundamental and more distortion.
    EXPECT_LT (cold[1], el34[1]);
    EXPECT_GT (thd (cold), thd (el34));
}

TEST (Plexi1987, BrightChannelLiftsTheHighs)
{
    // Same input, both channels at a low gain: the bright network lets far more 3 kHz through.
    double ratio[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        auto model = makeModel();
        model->setParameterValue (Plexi1987::channelRow, float (ch));
        model->setParameterValue (Plexi1987::gainRow, 0.3f);
        auto x = sine (0.005, 3000.0, 3 * toneSpan);
        const auto lowTone = sine (0.005, 100.0, 3 * toneSpan);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += lowTone[i];
        const auto y = run (*model, x);
        ratio[ch] = harmonics (y, 3000.0, toneSpan, 1)[1] / harmonics (y, 100.0, toneSpan, 1)[1];
    }
    EXPECT_GT (20 * std::log10 (ratio[1] / ratio[0]), 10.0);
}

TEST (Plexi1987, RateChangeReratesEveryPartAndKeepsTheSound)
{
    const float newRate = 88200.0f;
    auto changed = makeModel (rate);
    changed->sampleRate = newRate;
    changed->onSampleRateChange (newRate);
    EXPECT_EQ (changed->getNormalVolumeFilter().getSampleRate(), newRate);
    EXPECT_EQ (changed->getBrightVolumeFilter().getSampleRate(), newRate);
    EXPECT_EQ (changed->getToneStackCascade().getSampleRate(), newRate);
    EXPECT_EQ (changed->getPowerAmpCascade().getSampleRate(), newRate);
    EXPECT_EQ (changed->getDriverStage().getSampleRate(), double (newRate));
    const double R = newRate / (2.0 * pi * 10.0);
    EXPECT_NEAR (changed->getDriverStage().getDCBlocker().getCoefficient(), R / (1.0 + R), 1e-15);
    // The crossfade keeps its 10 ms.
    EXPECT_EQ (changed->getToneStackCascade().getCrossfadeLength(), int (std::ceil (newRate * 10.0 / 1000.0)));

    // Same tone, same settings: the re-rated model sounds like one built at the new rate.
    auto built = makeModel (newRate);
    double level[2];
    Plexi1987* models[2] = {changed.get(), built.get()};
    for (int m = 0; m < 2; ++m)
    {
        models[m]->setParameterValue (Plexi1987::gainRow, 0.4f);
        const auto y = run (*models[m], sine (0.05, toneHz, 4 * toneSpan / 2, newRate));
        level[m] = harmonics (y, toneHz, toneSpan / 2, 1, newRate)[1];
    }
    EXPECT_NEAR (20 * std::log10 (level[0] / level[1]), 0.0, 0.05);
}

TEST (Plexi1987, APresetSwitchGivesTheSameSamplesAsTheKnobsMovedOneByOne)
{
    for (float channel : {0.0f, 1.0f})
    {
        SCOPED_TRACE (channel);
        Corvane::Testing::expectKnobBatchesMatchKnobByKnob (
            [channel] {
                auto model = std::make_unique<Plexi1987> (176400.0f);
                model->setParameterValue (Plexi1987::channelRow, channel);
                return model;
            },
            {Plexi1987::gainRow, Plexi1987::bassRow, Plexi1987::midsRow, Plexi1987::trebleRow, Plexi1987::presenceRow,
             Plexi1987::volumeRow});
    }
}
