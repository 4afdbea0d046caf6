#include "SyntheticGrid.h"

#include <models/Talvik4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using Corvane::Talvik4;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float rate = 44100.0f;

/** The engine's mono impulse response over n samples, run in 512-sample blocks from a cleared memory. */
std::vector<float> impulseResponse (Talvik4& engine, int n)
{
    engine.setBlockSize (512);
    engine.resetMemory();
    std::vector<float> in (static_cast<size_t> (n), 0.0f), out (static_cast<size_t> (n));
    in[0] = 1.0f;
    for (int done = 0; done < n; done += 512)
        engine.processMono (in.data() + done, out.data() + done, 512);
    return out;
}

/** One bin of the discrete-time Fourier transform of x at f Hz. */
std::complex<double> spectrumAt (const std::vector<float>& x, double f)
{
    std::complex<double> sum = 0.0;
    const double w = 2.0 * pi * f / rate;
    for (size_t i = 0; i < x.size(); ++i)
        sum += double (x[i]) * std::polar (1.0, -w * double (i));
    return sum;
}

double decibels (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}

/** The engine's response with a setting divided by its response without: the transfer of what the
    setting adds, the cabinet response and the engine's other filters cancelling out. */
double addedGainDb (const std::vector<float>& with, const std::vector<float>& without, double f)
{
    return decibels (std::abs (spectrumAt (with, f) / spectrumAt (without, f)));
}

void setValue (Talvik4& engine, int index, float value)
{
    engine.setParameterValue (index, engine.getParameterRange (index).getNormalizedFor (value));
}

/** Analog prototype of a second-order peaking filter with peak gain g at f0: boosts keep the pole quality
    q, cuts use q g, so a cut mirrors the boost of the inverse gain. */
double analogPeakDb (double f, double f0, double gainDb, double q)
{
    const double g = std::pow (10.0, gainDb / 20.0);
    const double qp = g >= 1.0 ? q : q * g;
    const std::complex<double> s (0.0, f / f0);
    return decibels (std::abs ((s * s + g / qp * s + 1.0) / (s * s + s / qp + 1.0)));
}

/** The speaker-resonance prototype (ascending powers of s) at angular frequency w. */
double analogResonanceDb (double w)
{
    const double numerator[] = { -380933.88285866199, -3345.4420106879443, -8.1271640041650368,
                                 -0.008201245504436263, -6.5463270526220222e-07 };
    const double denominator[] = { -450228.51684929966, -2426.259410312306, -5.1133685358236649,
                                   -0.0081615237609505252, -3.2965550730270195e-07 };
    std::complex<double> b = 0.0, a = 0.0, power = 1.0;
    const std::complex<double> s (0.0, w);
    for (int k = 0; k < 5; ++k)
    {
        b += numerator[k] * power;
        a += denominator[k] * power;
        power *= s;
    }
    return decibels (std::abs (b / a));
}
} // namespace

TEST (Talvik4Parameters, TableOfTheEngineItsCrossfaderAndBothCores)
{
    using Corvane::ScaleType;
    struct Row
    {
        const char* name;
        float minimum, maximum;
        ScaleType scale;
        float factor;
        float defaultNormalised;
        float defaultValue;
    };
    const auto linear = ScaleType::linear;
    // Peak Q: 0.1 + 0.045 x 19.9 = 0.9955; the delay's slow-start curve x / (9 - 8 x) gives 0 at 0.
    const Row rows[Talvik4::NumParameters] = {
        { "Status", 0, 1, linear, 0, 1, 1 },
        { "X", -1, 1, linear, 0, 0.5f, 0 },
        { "Y", -1, 1, linear, 0, 0.5f, 0 },
        { "Z", 0, 1, linear, 0, 0, 0 },
        { "W", 0, 1, linear, 0, 0, 0 },
        { "Resonance", 0, 1, linear, 0, 0, 0 },
        { "HPF", 10, 400, linear, 0, 0, 10 },
        { "Peak 1 Freq", 40, 4000, linear, 0, 0.5f, 2020 },
        { "Peak 1 Gain", -18, 18, linear, 0, 0.5f, 0 },
        { "Peak 1 Q", 0.1f, 20, linear, 0, 0.045f, 0.9955f },
        { "Peak 2 Freq", 1000, 10000, linear, 0, 0.5f, 5500 },
        { "Peak 2 Gain", -18, 18, linear, 0, 0.5f, 0 },
        { "Peak 2 Q", 0.1f, 20, linear, 0, 0.045f, 0.9955f },
        { "Peak 3 Freq", 4000, 22000, linear, 0, 0.5f, 13000 },
        { "Peak 3 Gain", -18, 18, linear, 0, 0.5f, 0 },
        { "Peak 3 Q", 0.1f, 20, linear, 0, 0.045f, 0.9955f },
        { "LPF", 6000, 22050, linear, 0, 1, 22050 },
        { "Delay", 0, 20, ScaleType::skewSlowStart, 9, 0, 0 },
        { "Phase", 0, 1, linear, 0, 0, 0 },
        { "Level", -18, 18, linear, 0, 0.5f, 0 },
        { "Panning", 0, 1, linear, 0, 0.5f, 0.5f },
        { "Late Reflections", 0, 1, linear, 0, 0, 0 },
    };

    SyntheticGrid g (false);
    Talvik4 engine (&g.grid, rate);
    const std::pair<const char*, Corvane::ProgrammableSpecializedAudioProcessor<float>*> holders[] = {
        { "engine", &engine },
        { "crossfader", &engine.getCores() },
        { "active core", &engine.getActiveCore() },
        { "standby core", &engine.getStandbyCore() },
    };
    for (const auto& [holder, component] : holders)
    {
        ASSERT_EQ (component->getNumParameters(), Talvik4::NumParameters) << holder;
        for (int i = 0; i < Talvik4::NumParameters; ++i)
        {
            const auto& row = rows[i];
            const auto& range = component->getParameterRange (i);
            EXPECT_EQ (component->getParameterName (i), Corvane::String (row.name)) << holder << " " << i;
            EXPECT_EQ (range.minimum, row.minimum) << holder << " " << row.name;
            EXPECT_EQ (range.maximum, row.maximum) << holder << " " << row.name;
            EXPECT_EQ (range.scaleType, row.scale) << holder << " " << row.name;
            if (row.scale != linear)
            {
                EXPECT_EQ (range.curveParameter1, row.factor) << holder << " " << row.name;
            }
            EXPECT_FLOAT_EQ (component->getParameterDefaultValue (i), row.defaultNormalised) << holder << " " << row.name;
            EXPECT_FLOAT_EQ (component->getParameterValue (i), row.defaultNormalised) << holder << " " << row.name;
            EXPECT_NEAR (component->getParameterValueInRange (i), row.defaultValue, 1e-3f) << holder << " " << row.name;
        }
    }

    // The defaults reach the cores' filters; the delay's curve puts 2 ms at the middle (x / (9 - 8 x) = 0.1).
    for (auto* core : { &engine.getActiveCore(), &engine.getStandbyCore() })
    {
        const float frequencies[] = { 2020.0f, 5500.0f, 13000.0f };
        for (int p = 0; p < 3; ++p)
        {
            EXPECT_NEAR (core->getPeakFilter (p).frequency, frequencies[p], 1e-2f);
            EXPECT_NEAR (core->getPeakFilter (p).q, 0.9955f, 1e-5f);
            EXPECT_EQ (core->getPeakFilter (p).gain, 1.0f);
        }
        auto& cabinet = core->getRadialProcessor().getCabinet();
        EXPECT_EQ (cabinet.getHighPassFilter().frequency, 10.0f);
        EXPECT_EQ (cabinet.getLowPassFilter().frequency, 22050.0f);
    }
    engine.setParameterValue (Talvik4::Delay, 0.5f);
    EXPECT_NEAR (engine.getParameterValueInRange (Talvik4::Delay), 2.0f, 1e-5f);
    EXPECT_NEAR (engine.getActiveCore().getParameterValueInRange (Talvik4::Delay), 2.0f, 1e-5f);
}

TEST (Talvik4Parameters, PeakingFiltersFollowTheAnalogPeakThroughTheEngine)
{
    struct Case
    {
        int filter;
        float frequency, gainDb, q;
    };
    // Boosts and cuts in each band; the first is the worked example of +12 dB at 1 kHz, q 1, about 7.5 dB
    // up an octave below.
    const Case cases[] = { { 0, 1000, 12, 1 }, { 0, 300, -9, 2 }, { 1, 3000, 6, 0.7f }, { 1, 8000, -12, 4 },
                           { 2, 6000, 18, 1.5f } };
    SyntheticGrid g (false);
    constexpr int n = 16384;
    Talvik4 flat (&g.grid, rate);
    const auto without = impulseResponse (flat, n);
    for (const auto& c : cases)
    {
        Talvik4 engine (&g.grid, rate);
        const int first = Talvik4::Peak1Freq + 3 * c.filter;
        setValue (engine, first, c.frequency);
        setValue (engine, first + 1, c.gainDb);
        setValue (engine, first + 2, c.q);
        const auto with = impulseResponse (engine, n);
        for (double ratio : { 0.25, 0.5, 1.0, 2.0, 3.0 })
        {
            // The matched design follows the analog curve closely up to a quarter of the rate and leaves it
            // only near Nyquist.
            const double f = c.frequency * ratio;
            const double tolerance = f <= 0.25 * rate ? 0.1 : 1.0;
            if (f > 0.45 * rate)
                continue;
            EXPECT_NEAR (addedGainDb (with, without, f), analogPeakDb (f, c.frequency, c.gainDb, c.q), tolerance)
                << "filter " << c.filter + 1 << " at " << c.frequency << " Hz, " << c.gainDb << " dB, measured at " << f;
        }
    }
    Talvik4 engine (&g.grid, rate);
    setValue (engine, Talvik4::Peak1Freq, 1000.0f);
    setValue (engine, Talvik4::Peak1Gain, 12.0f);
    setValue (engine, Talvik4::Peak1Q, 1.0f);
    const auto with = impulseResponse (engine, n);
    EXPECT_NEAR (addedGainDb (with, without, 1000.0), 12.0, 0.05);
    EXPECT_NEAR (addedGainDb (with, without, 500.0), 7.5, 0.1);
}

TEST (Talvik4Parameters, ResonanceAddsTheSpeakerImpedanceColour)
{
    SyntheticGrid g (false);
    constexpr int n = 32768;
    Talvik4 dry (&g.grid, rate);
    const auto without = impulseResponse (dry, n);
    Talvik4 engine (&g.grid, rate);
    engine.setParameterValue (Talvik4::Resonance, 1.0f);
    const auto with = impulseResponse (engine, n);

    // The bilinear transform maps f to the prototype's angular frequency 2 fs tan (pi f / fs).
    auto expected = [] (double f) { return analogResonanceDb (2.0 * rate * std::tan (pi * f / rate)); };
    for (double f : { 5.0, 20.0, 50.0, 70.0, 100.0, 200.0, 400.0, 1000.0, 5000.0, 12000.0, 20000.0 })
        EXPECT_NEAR (addedGainDb (with, without, f), expected (f), 0.05) << f << " Hz";

    // The colour's landmarks: about -1.45 dB towards DC, a peak of about +6.7 dB near 70 Hz, about 0 dB
    // between 300 and 500 Hz, a rise to about +5.8 dB at the top.
    EXPECT_NEAR (addedGainDb (with, without, 5.0), -1.45, 0.15);
    double peak = -100.0, peakFrequency = 0.0;
    for (double f = 40.0; f <= 120.0; f += 1.0)
        if (const double db = addedGainDb (with, without, f); db > peak)
            peak = db, peakFrequency = f;
    EXPECT_NEAR (peak, 6.7, 0.15);
    EXPECT_NEAR (peakFrequency, 70.0, 8.0);
    for (double f : { 300.0, 400.0, 500.0 })
        EXPECT_NEAR (addedGainDb (with, without, f), 0.0, 0.6) << f;
    EXPECT_NEAR (addedGainDb (with, without, 20000.0), 5.8, 0.3);

    // Half the amount mixes the coloured and the plain signal equally.
    engine.setParameterValue (Talvik4::Resonance, 0.5f);
    const auto half = impulseResponse (engine, n);
    for (double f : { 70.0, 400.0, 20000.0 })
    {
        const auto mixed = 0.5 * (spectrumAt (with, f) + spectrumAt (without, f));
        EXPECT_NEAR (std::abs (spectrumAt (half, f) / mixed), 1.0, 1e-3) << f;
    }
}
