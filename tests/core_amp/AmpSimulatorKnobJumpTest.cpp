// Every knob of every amplifier model, as the block's own binders list them, jumped under a steady sine
// while its model plays: its glide must not click.

#include <core/amp/AmpSimulator.h>

#include <support/ClickFigure.h>

#include <corvane_dsp/VicanekFilter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

/** A playing model with one index at a, from rest, playing a 220 Hz sine at -20 dBFS at the rate the block
    runs inside the 8x oversampler at 44.1 kHz, in the blocks the oversampler hands it for 256 samples of
    the host; `out` collects what it played. */
struct JumpRun
{
    static constexpr double rate = 352800.0;
    static constexpr int blockSize = 2048;

    AmpSimulator block { (float) rate };
    std::vector<double> out;
    long long position = 0;

    JumpRun (int model, int index, float a, const std::vector<std::pair<int, float>>& others)
    {
        block.setParameterValue (AmpSimulator::AmpModel, ((float) model + 0.5f) / 6.0f);
        for (auto [other, value] : others)
            block.setParameterValue (other, value);
        block.setParameterValue (index, a);
        block.applyPendingChanges();
        block.resetMemory();
    }

    /** Plays at least `millis`, in whole blocks. */
    void play (double millis)
    {
        const int blocks = std::max (1, (int) std::ceil (millis * rate / 1000.0 / blockSize));
        std::vector<double> buffer (blockSize);
        for (int k = 0; k < blocks; ++k)
        {
            for (auto& x : buffer)
                x = 0.1 * std::sin (twoPi * 220.0 * (double) position++ / rate);
            block.processMono (buffer.data(), buffer.data(), blockSize);
            out.insert (out.end(), buffer.begin(), buffer.end());
        }
    }
};

/** What the oversampler lets through to the output: the block's samples low-passed at 20 kHz (8th order,
    Butterworth poles). Above it the block's networks may ring (a pole the bilinear transform puts next to the
    oversampled Nyquist frequency) where nobody hears it and the decimation removes it. */
std::vector<double> audibleBand (const std::vector<double>& x, double rate)
{
    std::vector<double> y (x);
    for (float q : { 0.50979558f, 0.60134489f, 0.89997622f, 2.5629154f })
    {
        Corvane::VicanekFilter<double> section;
        section.kind = Corvane::VicanekFilter<double>::LowPass;
        section.sampleRate = (float) rate;
        section.frequency = 20000.0f;
        section.q = q;
        section.updateCoefficients();
        section.process (y.data(), (int) y.size());
    }
    return y;
}

/** The loudest window in [from, to), above a floor of -120 dBFS a sample (a setting that leaves next to
    nothing above 4 kHz is not a reference of zero). */
double loudest (const std::vector<double>& energies, size_t from, size_t to)
{
    double worst = 0.005 * JumpRun::rate * 1e-12;
    for (size_t i = from; i < std::min (to, energies.size()); ++i)
        worst = std::max (worst, energies[i]);
    return worst;
}

/** The worst rise of the click figure over the jumps a -> b -> a of one index of a playing model (its other
    knobs as set in `others`, the rest at their defaults): each
    jump's windows from 5 ms before it to 30 ms after its glide has ended (the glide, and the last network
    crossfade it may start), against the loudest window of the last 100 ms of steady playing before it and
    before the next jump. */
double worstJumpRise (int model, int index, float a, float b, const std::vector<std::pair<int, float>>& others = {})
{
    const double settleMillis = 200.0, glideEndMillis = AmpSimulator::glideSeconds * 1000.0 + 10.0;
    JumpRun run (model, index, a, others);
    std::vector<size_t> changes;
    run.play (settleMillis);
    for (float to : { b, a })
    {
        changes.push_back (run.out.size());
        run.block.setParameterValue (index, to);
        run.play (settleMillis);
    }
    changes.push_back (run.out.size());
    const auto e = Corvane::Testing::windowEnergiesAbove4kHz (audibleBand (run.out, JumpRun::rate), JumpRun::rate);
    const double window = 0.005 * JumpRun::rate;
    auto windowAt = [&] (double samples) { return (size_t) (std::max (0.0, samples) / window); };
    auto steadyBefore = [&] (size_t at) { return loudest (e, windowAt ((double) at - 0.1 * JumpRun::rate), windowAt ((double) at)); };
    double worst = -1000.0;
    for (size_t c = 0; c + 1 < changes.size(); ++c)
    {
        const double reference = std::max (steadyBefore (changes[c]), steadyBefore (changes[c + 1]));
        const double at = (double) changes[c];
        const double change = loudest (e, windowAt (at - window), windowAt (at + (glideEndMillis + 30.0) / 1000.0 * JumpRun::rate) + 1);
        worst = std::max (worst, 10.0 * std::log10 (change / reference));
    }
    return worst;
}

class AmpSimulatorKnobJumps : public testing::TestWithParam<int>
{
};

// Every knob the model's binder routes (the switches duck instead of gliding), jumped 0.2 <-> 0.8 and
// 0 <-> 1 while the model plays: every jump stays within 3 dB of the louder steady playing before and
// after it. (Before the networks faded each glide step in, the bass amplifier's bass, mids and treble
// read +14 to +28 dB.)
TEST_P (AmpSimulatorKnobJumps, EveryKnobJumpsWithoutAClick)
{
    const int model = GetParam();
    const AmpSimulator layout (44100.0f);
    std::ostringstream failures;
    double worst = -1000.0;
    int knobs = 0;
    for (int index = 0; index < AmpSimulator::numParameters; ++index)
    {
        if (! layout.getAmplifierBinder (model).hasForwardBinding (index) || ! AmpSimulator::glides (index))
            continue;
        ++knobs;
        for (auto [a, b] : { std::pair { 0.2f, 0.8f }, std::pair { 0.0f, 1.0f } })
        {
            const double rise = worstJumpRise (model, index, a, b);
            worst = std::max (worst, rise);
            if (rise > 3.0)
                failures << "  " << layout.getParameterName (index) << " " << a << " <-> " << b << ": +" << rise << " dB\n";
        }
    }
    EXPECT_GE (knobs, 5);
    EXPECT_TRUE (failures.str().empty()) << "jumps over +3 dB of steady playing (worst +" << worst << " dB):\n"
                                         << failures.str();
}

/** The index of the parameter named `name`. */
int parameterNamed (const std::string& name)
{
    const AmpSimulator layout (44100.0f);
    for (int index = 0; index < AmpSimulator::numParameters; ++index)
        if (layout.getParameterName (index) == name)
            return index;
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// A gain turned down to the bottom of its travel and back, where each step of the glide moves a pole of
// the gain network far (model 6, its bright switch and volume up): no burst of treble at every step.
// (With the network's steps faded in over 1.5 ms it read +2.6 dB here against +0 now, and +12 to +13 dB
// through the application's chain.)
TEST (AmpSimulatorKnobJumps, GainToTheBottomOfItsTravelWithoutAClick)
{
    const double rise = worstJumpRise (5, parameterNamed ("Amp6 Gain"), 0.2f, 0.0f,
                                       { { parameterNamed ("Amp6 UH"), 1.0f }, { parameterNamed ("Amp6 Volume"), 1.0f } });
    EXPECT_LT (rise, 1.5) << "+" << rise << " dB over steady playing";
}

INSTANTIATE_TEST_SUITE_P (EveryModel, AmpSimulatorKnobJumps, testing::Range (0, AmpSimulator::numAmplifierModels),
                          [] (const auto& info) { return "Model" + std::to_string (info.param + 1); });
} // namespace
