// Changes of presets and amplifier models under steady playing, through the whole application processor:
// none may click. The figure: the energy above 4 kHz (4th-order high-pass) of 5 ms windows, from 5 ms
// before a change to 30 ms after it, against the loudest such window of steady playing of the outgoing
// and the incoming settings; every change must stay within +3 dB of it.
#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"

#include <support/ClickFigure.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
constexpr int blockSize = 256;
constexpr double allowedRiseDb = 3.0;

enum class Signal
{
    sine,  ///< 220 Hz at -20 dBFS
    guitar ///< a sustained plucked-string-like note: 147 Hz and twenty harmonics falling with their order
};

const char* nameOf (Signal s) { return s == Signal::sine ? "Sine" : "Guitar"; }

/** The test signal, sample by sample, phase-continuous over the whole run. */
class Source
{
public:
    Source (Signal s, double r) : signal (s), rate (r) {}

    float next()
    {
        const double t = static_cast<double> (position++) / rate;
        if (signal == Signal::sine)
            return static_cast<float> (0.1 * std::sin (2.0 * M_PI * 220.0 * t));
        double x = 0.0;
        for (int k = 1; k <= 20; ++k)
            x += std::sin (2.0 * M_PI * 146.83 * k * t + 0.7 * k) / (k * std::sqrt (double (k)));
        return static_cast<float> (0.06 * x);
    }

private:
    Signal signal;
    double rate;
    long long position = 0;
};

using Corvane::Testing::HighPass4k;

/** The processor playing a test signal into its mono chain, block by block, keeping the high-passed output's
    running energy so windows of it can be measured anywhere later. */
class Player
{
public:
    Player (Signal s, double r) : rate (r), source (s, r), highPass (r)
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        processor->setSessionMetadataValue (M::Session::RoutingLocked, Variant ("Mono"));
        // The noise gate stays off: a steady note must pass unchanged.
        auto& banks = processor->getProgramBanks();
        for (int b = 0; b < banks.size(); ++b)
            for (int i = 0; i < banks[b].size(); ++i)
                banks[b][i].setParameterValue (P::NoiseGateThreshold, 0.0f);
        energy.push_back (0.0);
    }

    ~Player()
    {
        processor.reset();
        initialiser.reset();
    }

    QRVVelmoraQJAudioApplication& get() { return *processor; }

    /** Renders the cabinets a change asked for now, as the microphone worker would by the next block. A
        rendering the worker is doing holds the engine's lock, so this returns once it is ready too: no
        waiting on the clock, whatever the machine's load. */
    void settleCabinets() { processor->getCabSimulator().renderPendingChanges(); }

    void selectPreset (int bank, int index)
    {
        auto& banks = processor->getProgramBanks();
        processor->setCurrentBank (banks[bank].getName(), false);
        processor->setCurrentProgram (index, true);
        settleCabinets();
    }

    void setHost (int index, float value)
    {
        processor->getParameters()[index]->setValueNotifyingHost (value);
        settleCabinets();
    }

    void play (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (0, i, source.next());
            buffer.clear (1, 0, blockSize);
            processor->processBlock (buffer, midi);
            // The worker renders a change that had to wait for a running cabinet fade about once a
            // millisecond: here after every block, so the rendering is ready when it would be in real
            // time however slowly the worker thread runs beside the blocks.
            settleCabinets();
            const float* out = buffer.getReadPointer (0);
            for (int i = 0; i < blockSize; ++i)
            {
                const double y = highPass.process (static_cast<double> (out[i]));
                energy.push_back (energy.back() + y * y);
            }
        }
    }

    void playMillis (double millis) { play (std::max (1, int (std::ceil (millis * rate / 1000.0 / blockSize)))); }

    long long now() const { return static_cast<long long> (energy.size()) - 1; }

    /** The loudest 5 ms window starting in [from, to), above a floor of -120 dBFS per sample. */
    double loudestWindow (long long from, long long to) const
    {
        const long long w = window();
        double loudest = double (w) * 1e-12;
        for (long long s = std::max (0LL, from); s < to && s + w <= now(); ++s)
            loudest = std::max (loudest, energy[size_t (s + w)] - energy[size_t (s)]);
        return loudest;
    }

    /** Steady playing: the last 100 ms. */
    double steadyWindow() const { return loudestWindow (now() - millis (100.0), now()); }

    /** The windows around a change made at sample at (or a run of changes from at to last). */
    double changeWindow (long long at, long long last) const
    {
        return loudestWindow (at - millis (5.0), last + millis (30.0) - window() + 1);
    }

    long long millis (double ms) const { return static_cast<long long> (std::llround (ms * rate / 1000.0)); }
    long long window() const { return millis (5.0); }

private:
    double rate;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
    Source source;
    HighPass4k highPass;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::vector<double> energy; ///< running sum of the squared high-passed output
};

double riseDb (double change, double reference) { return 10.0 * std::log10 (change / reference); }

/** Collects the rows over the bound, so a failure lists each one with its rise. */
class Verdict
{
public:
    /** detail, asked only for a row over the bound, says what changed. */
    void check (const std::string& row, double change, double reference, const std::function<std::string()>& detail = {})
    {
        const double rise = riseDb (change, reference);
        ++rows;
        worst = std::max (worst, rise);
        if (rise > allowedRiseDb)
            failures << "  " << row << ": +" << rise << " dB" << (detail ? " (" + detail() + ")" : std::string()) << "\n";
    }

    void expectClean (const std::string& what)
    {
        EXPECT_TRUE (failures.str().empty()) << what << ": rows over +" << allowedRiseDb << " dB of steady playing (of "
                                             << rows << ", worst +" << worst << " dB):\n"
                                             << failures.str();
    }

private:
    std::ostringstream failures;
    int rows = 0;
    double worst = -1000.0;
};

const int settleMillis = 400;

/** The parameters whose values differ between two programs, as "name a -> b". */
std::string differences (const Corvane::Program& a, const Corvane::Program& b)
{
    std::ostringstream text;
    for (int i = 0; i < a.getNumParameters(); ++i)
        if (a.getParameterValue (i) != b.getParameterValue (i))
            text << (text.tellp() > 0 ? ", " : "") << a.getParameterName (i).toStdString() << " " << a.getParameterValue (i)
                 << " -> " << b.getParameterValue (i);
    return text.str();
}

//==============================================================================
struct BankCase
{
    int bank;
    double rate;
    Signal signal;
};

void PrintTo (const BankCase& c, std::ostream* os) { *os << "bank " << c.bank << ", " << c.rate << " Hz, " << nameOf (c.signal); }

std::string nameOf (const testing::TestParamInfo<BankCase>& info)
{
    return "Bank" + std::to_string (info.param.bank) + "_" + std::to_string (int (info.param.rate)) + "_" + nameOf (info.param.signal);
}

class FactoryBankClicks : public testing::TestWithParam<BankCase>
{
};

// Every consecutive pair of a factory bank (and the last back to the first); then pairs one block apart
// (A, one block of B, then C); then a new preset every block for a second.
TEST_P (FactoryBankClicks, PresetChangesStayWithinThreeDecibelsOfSteadyPlaying)
{
    const BankCase c = GetParam();
    Player player (c.signal, c.rate);
    auto& banks = player.get().getProgramBanks();
    ASSERT_EQ (banks.size(), 3);
    const int presets = banks[c.bank].size();
    ASSERT_GE (presets, 3);
    const std::string bankName = banks[c.bank].getName().toStdString();
    auto presetName = [&] (int i) { return banks[c.bank][i].getName().toStdString(); };

    player.selectPreset (c.bank, 0);
    player.playMillis (1000.0);
    std::vector<double> steady (size_t (presets), 0.0);
    steady[0] = player.steadyWindow();

    Verdict pairs;
    for (int step = 1; step <= presets; ++step)
    {
        const int from = step - 1, to = step % presets;
        const long long at = player.now();
        player.selectPreset (c.bank, to);
        player.playMillis (settleMillis);
        steady[size_t (to)] = std::max (steady[size_t (to)], player.steadyWindow());
        pairs.check (presetName (from) + " -> " + presetName (to), player.changeWindow (at, at),
                     std::max (steady[size_t (from)], steady[size_t (to)]),
                     [&] { return differences (banks[c.bank][from], banks[c.bank][to]); });
    }
    pairs.expectClean (bankName + ", consecutive presets");

    Verdict apart;
    for (int a = 0; a + 2 < presets + 1; a += 2)
    {
        const int b = (a + 1) % presets, d = (a + 2) % presets;
        const long long at = player.now();
        player.selectPreset (c.bank, b);
        player.play (1);
        const long long second = player.now();
        player.selectPreset (c.bank, d);
        player.playMillis (settleMillis);
        apart.check (presetName (a) + " -> " + presetName (b) + " -> " + presetName (d), player.changeWindow (at, second),
                     std::max ({ steady[size_t (a)], steady[size_t (b)], steady[size_t (d)] }));
    }
    apart.expectClean (bankName + ", changes one block apart");

    Verdict rapid;
    const long long at = player.now();
    const int blocks = int (std::ceil (c.rate / blockSize));
    for (int b = 0; b < blocks; ++b)
    {
        player.selectPreset (c.bank, (b + 1) % presets);
        player.play (1);
    }
    const long long last = player.now() - blockSize;
    player.playMillis (settleMillis);
    rapid.check ("every preset in turn, one a block, for a second", player.changeWindow (at, last),
                 *std::max_element (steady.begin(), steady.end()));
    rapid.expectClean (bankName + ", a change every block");
}

std::vector<BankCase> bankCases()
{
    std::vector<BankCase> cases;
    for (int bank = 0; bank < 3; ++bank)
        for (double rate : { 44100.0, 48000.0 })
            for (Signal s : { Signal::sine, Signal::guitar })
                cases.push_back ({ bank, rate, s });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, FactoryBankClicks, testing::ValuesIn (bankCases()), [] (const auto& info) { return nameOf (info); });

//==============================================================================
struct ModelCase
{
    bool cabinetLocked;
    double rate;
    Signal signal;
};

void PrintTo (const ModelCase& c, std::ostream* os)
{
    *os << (c.cabinetLocked ? "cabinet locked, " : "cabinet free, ") << c.rate << " Hz, " << nameOf (c.signal);
}

class AmplifierModelClicks : public testing::TestWithParam<ModelCase>
{
};

float modelValue (int model) { return (float (model) + 0.5f) / 6.0f; }

// All 30 ordered pairs of the six models (an Euler circuit of the complete directed graph), pairs one
// block apart, and a new model every block for a second; overdrive off, amplifier on.
TEST_P (AmplifierModelClicks, ModelChangesStayWithinThreeDecibelsOfSteadyPlaying)
{
    const ModelCase c = GetParam();
    Player player (c.signal, c.rate);
    player.selectPreset (0, 0);
    player.setHost (P::OdStatus, 0.0f);
    player.setHost (P::AmpStatus, 1.0f);
    ASSERT_TRUE (player.get().setMetadataValue (M::AmpCabinetLocked, Variant (c.cabinetLocked)).isOK());
    const int order[] = { 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 1, 2, 1, 3, 1, 4, 1, 5, 2, 3, 2, 4, 2, 5, 3, 4, 3, 5, 4, 5, 0 };
    player.setHost (P::AmpModel, modelValue (order[0]));
    player.playMillis (1000.0);
    double steady[6] = {};
    steady[order[0]] = player.steadyWindow();

    Verdict pairs;
    for (size_t s = 1; s < std::size (order); ++s)
    {
        const long long at = player.now();
        player.setHost (P::AmpModel, modelValue (order[s]));
        player.playMillis (settleMillis);
        steady[order[s]] = std::max (steady[order[s]], player.steadyWindow());
        pairs.check ("model " + std::to_string (order[s - 1]) + " -> " + std::to_string (order[s]),
                     player.changeWindow (at, at), std::max (steady[order[s - 1]], steady[order[s]]));
    }
    pairs.expectClean ("every ordered pair of models");

    Verdict apart;
    for (size_t s = 0; s + 2 < std::size (order); s += 2)
    {
        const long long at = player.now();
        player.setHost (P::AmpModel, modelValue (order[s + 1]));
        player.play (1);
        const long long second = player.now();
        player.setHost (P::AmpModel, modelValue (order[s + 2]));
        player.playMillis (settleMillis);
        apart.check ("model " + std::to_string (order[s]) + " -> " + std::to_string (order[s + 1]) + " -> "
                         + std::to_string (order[s + 2]),
                     player.changeWindow (at, second),
                     std::max ({ steady[order[s]], steady[order[s + 1]], steady[order[s + 2]] }));
    }
    apart.expectClean ("model changes one block apart");

    Verdict rapid;
    const long long at = player.now();
    const int blocks = int (std::ceil (c.rate / blockSize));
    for (int b = 0; b < blocks; ++b)
    {
        player.setHost (P::AmpModel, modelValue ((b + 1) % 6));
        player.play (1);
    }
    const long long last = player.now() - blockSize;
    player.playMillis (settleMillis);
    rapid.check ("every model in turn, one a block, for a second", player.changeWindow (at, last),
                 *std::max_element (std::begin (steady), std::end (steady)));
    rapid.expectClean ("a model change every block");
}

std::vector<ModelCase> modelCases()
{
    std::vector<ModelCase> cases;
    for (bool locked : { false, true })
        for (double rate : { 44100.0, 48000.0 })
            for (Signal s : { Signal::sine, Signal::guitar })
                cases.push_back ({ locked, rate, s });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, AmplifierModelClicks, testing::ValuesIn (modelCases()), [] (const auto& info) {
    return std::string (info.param.cabinetLocked ? "CabinetLocked_" : "CabinetFree_") + std::to_string (int (info.param.rate))
           + "_" + nameOf (info.param.signal);
});
//==============================================================================
/** One knob or switch jump: the host parameters set before playing (the outgoing settings) and the ones
    the jump sets (the incoming settings). */
struct JumpCase
{
    const char* name;
    std::vector<std::pair<int, float>> from;
    std::vector<std::pair<int, float>> to;
};

void PrintTo (const JumpCase& c, std::ostream* os) { *os << c.name; }

class KnobAndSwitchJumps : public testing::TestWithParam<JumpCase>
{
};

// Each jump on a steady 220 Hz sine through a clean chain, both ways (to the incoming settings and back), at both rates.
TEST_P (KnobAndSwitchJumps, JumpsStayWithinThreeDecibelsOfSteadyPlaying)
{
    const JumpCase c = GetParam();
    for (double rate : { 44100.0, 48000.0 })
    {
        Player player (Signal::sine, rate);
        player.selectPreset (0, 0);
        // A clean chain (no amplifier, drive or effects), so the cabinet and the gate alone shape the note.
        for (int index : { P::AmpStatus, P::OdStatus, P::StompsStatus, P::DelayStatus, P::ReverbStatus })
            player.setHost (index, 0.0f);
        for (auto [index, value] : c.from)
            player.setHost (index, value);
        player.playMillis (1000.0);
        const double outgoing = player.steadyWindow();

        Verdict verdict;
        long long at = player.now();
        for (auto [index, value] : c.to)
            player.setHost (index, value);
        player.playMillis (settleMillis);
        const double incoming = player.steadyWindow();
        verdict.check (std::string (c.name) + " at " + std::to_string (int (rate)) + " Hz", player.changeWindow (at, at),
                       std::max (outgoing, incoming));

        at = player.now();
        for (auto [index, value] : c.from)
            player.setHost (index, value);
        player.playMillis (settleMillis);
        verdict.check (std::string (c.name) + " back at " + std::to_string (int (rate)) + " Hz", player.changeWindow (at, at),
                       std::max (outgoing, incoming));
        verdict.expectClean (c.name);
    }
}

std::vector<JumpCase> jumpCases()
{
    const std::vector<std::pair<int, float>> cabinetOn { { P::CabStatus, 1.0f }, { P::Balance, 0.0f } };
    // Knobs of two models whose tone networks follow a glide step by step, and switches of four models
    // that change their circuits at once (host parameter indices).
    constexpr int amp4Gain = 46, amp4Bass = 47, amp4Presence = 50, amp5Volume = 58;
    constexpr int amp3Mode = 38, amp4Mode = 45, amp5Mode = 52, amp6Mode = 59, amp6UltraLow = 61, amp6UltraHigh = 62;
    auto amplifier = [] (int model, int knob, float value) {
        return std::vector<std::pair<int, float>> { { P::AmpStatus, 1.0f }, { P::AmpModel, modelValue (model) },
                                                    { knob, value } };
    };
    return {
        { "Amp4Gain", amplifier (3, amp4Gain, 0.35f), { { amp4Gain, 0.5f } } },
        { "Amp4Bass", amplifier (3, amp4Bass, 0.55f), { { amp4Bass, 0.2f } } },
        { "Amp4Presence", amplifier (3, amp4Presence, 0.45f), { { amp4Presence, 0.8f } } },
        { "Amp5Volume", amplifier (4, amp5Volume, 0.5f), { { amp5Volume, 0.8f } } },
        { "Amp3Mode", amplifier (2, amp3Mode, 0.0f), { { amp3Mode, 1.0f } } },
        { "Amp4Mode", amplifier (3, amp4Mode, 0.0f), { { amp4Mode, 1.0f } } },
        { "Amp5Mode", amplifier (4, amp5Mode, 0.0f), { { amp5Mode, 1.0f } } },
        { "Amp6Mode", amplifier (5, amp6Mode, 0.0f), { { amp6Mode, 1.0f } } },
        { "Amp6UltraLow", amplifier (5, amp6UltraLow, 0.0f), { { amp6UltraLow, 1.0f } } },
        { "Amp6UltraHigh", amplifier (5, amp6UltraHigh, 0.0f), { { amp6UltraHigh, 1.0f } } },
        { "MicrophoneDistance", { { P::CabStatus, 1.0f }, { P::CabMicDistance, 0.0f } },
          { { P::CabMicDistance, 0.5f } } },
        { "BalanceSoloToMix", cabinetOn, { { P::Balance, 0.5f } } },
        { "BalanceSoloToOtherSolo", cabinetOn, { { P::Balance, 1.0f } } },
        { "CabinetStatusOff", cabinetOn, { { P::CabStatus, 0.0f } } },
        { "GateOn", { { P::NoiseGateThreshold, 0.0f } }, { { P::NoiseGateThreshold, 0.3f } } },
        { "CabinetLowPass", { { P::CabStatus, 1.0f }, { P::CabLowPass, 1.0f } }, { { P::CabLowPass, 0.0f } } },
        { "CabinetHighPass", { { P::CabStatus, 1.0f }, { P::CabHighPass, 0.0f } }, { { P::CabHighPass, 1.0f } } },
    };
}

INSTANTIATE_TEST_SUITE_P (Table, KnobAndSwitchJumps, testing::ValuesIn (jumpCases()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
