// Routing changes and module switches under steady playing, through the whole application processor as
// it runs by default (routing unlocked, two inputs and two outputs), measured on both output channels:
// none may click. The figure is the click table's: the energy above 4 kHz of 5 ms windows from 5 ms before
// a change to 30 ms after it, against the loudest window of steady playing of the outgoing and the
// incoming settings, within +3 dB.
#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"

#include <support/AllocationCounter.h>
#include <support/ClickFigure.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
constexpr double settleMillis = 400.0;

enum class Tone
{
    sine, ///< 220 Hz at -20 dBFS
    bass  ///< a steady low note: 55 Hz and twenty harmonics falling with their order
};

struct Case
{
    Tone tone;
    double rate;
};

void PrintTo (const Case& c, std::ostream* os) { *os << (c.tone == Tone::sine ? "sine, " : "bass, ") << c.rate << " Hz"; }

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return std::string (info.param.tone == Tone::sine ? "Sine_" : "Bass_") + std::to_string (int (info.param.rate));
}

const Case cases[] = { { Tone::sine, 44100.0 }, { Tone::sine, 48000.0 }, { Tone::bass, 44100.0 }, { Tone::bass, 48000.0 } };

/** The processor playing one tone into both inputs, block by block, keeping each output channel's running
    high-passed energy so windows of it can be measured anywhere later. */
class StereoPlayer
{
public:
    explicit StereoPlayer (Case c) : tone (c.tone), rate (c.rate), highPass { { HighPass (c.rate), HighPass (c.rate) } }
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        for (auto& e : energy)
            e.push_back (0.0);
    }

    ~StereoPlayer()
    {
        processor.reset();
        initialiser.reset();
    }

    /** The first preset of the first bank in the given routing, with a clean chain whose steady output has
        little above 4 kHz, so a step shows: gate, delay, reverb and cabinet off, the stomp boxes on, the
        clean sixth amplifier model. */
    void start (const char* routing)
    {
        auto& banks = processor->getProgramBanks();
        processor->setCurrentBank (banks[0].getName(), false);
        processor->setCurrentProgram (0, true);
        for (auto [index, value] : { std::pair<int, float> { P::NoiseGateThreshold, 0.0f }, { P::StompsStatus, 1.0f },
                                     { P::DelayStatus, 0.0f }, { P::ReverbStatus, 0.0f }, { P::CabStatus, 0.0f },
                                     { P::AmpStatus, 1.0f }, { P::AmpModel, 5.5f / 6.0f } })
            setHost (index, value);
        setRouting (routing);
        playMillis (1000.0);
    }

    void setHost (int index, float value)
    {
        processor->getParameters()[index]->setValueNotifyingHost (value);
        processor->getCabSimulator().renderPendingChanges();
    }

    void setRouting (const char* routing)
    {
        ASSERT_TRUE (processor->setMetadataValue (M::Routing, Variant (routing)).isOK());
    }

    void play (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = next();
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            {
                Corvane::Testing::AllocationCounter counter;
                processor->processBlock (buffer, midi);
                heapOperations += counter.heapOperations();
            }
            // The cabinet worker's renderings are ready by the next block, however slowly it would run here.
            processor->getCabSimulator().renderPendingChanges();
            for (int ch = 0; ch < 2; ++ch)
            {
                const float* out = buffer.getReadPointer (ch);
                for (int i = 0; i < blockSize; ++i)
                {
                    const double y = highPass[size_t (ch)].process (double (out[i]));
                    energy[size_t (ch)].push_back (energy[size_t (ch)].back() + y * y);
                }
            }
        }
    }

    void playMillis (double ms) { play (std::max (1, int (std::ceil (ms * rate / 1000.0 / blockSize)))); }

    long long now() const { return static_cast<long long> (energy[0].size()) - 1; }
    long long millis (double ms) const { return std::llround (ms * rate / 1000.0); }

    /** Channel ch's loudest 5 ms window starting in [from, to), above a floor of -120 dBFS per sample. */
    double loudestWindow (int ch, long long from, long long to) const
    {
        const long long w = millis (5.0);
        const auto& e = energy[size_t (ch)];
        double loudest = double (w) * 1e-12;
        for (long long s = std::max (0LL, from); s < to && s + w <= now(); ++s)
            loudest = std::max (loudest, e[size_t (s + w)] - e[size_t (s)]);
        return loudest;
    }

    /** Steady playing of both channels: the last 100 ms. */
    std::array<double, 2> steady() const
    {
        return { loudestWindow (0, now() - millis (100.0), now()), loudestWindow (1, now() - millis (100.0), now()) };
    }

    /** The windows around a run of changes from sample at to sample last. */
    double changeWindow (int ch, long long at, long long last) const
    {
        return loudestWindow (ch, at - millis (5.0), last + millis (30.0) - millis (5.0) + 1);
    }

    std::size_t heapOperations = 0; ///< made by the audio blocks

private:
    using HighPass = Corvane::Testing::HighPass4k;

    float next()
    {
        const double t = static_cast<double> (position++) / rate;
        if (tone == Tone::sine)
            return static_cast<float> (0.1 * std::sin (2.0 * M_PI * 220.0 * t));
        double x = 0.0;
        for (int k = 1; k <= 20; ++k)
            x += std::sin (2.0 * M_PI * 55.0 * k * t + 0.3 * k) / (k * std::sqrt (double (k)));
        return static_cast<float> (0.08 * x);
    }

    Tone tone;
    double rate;
    long long position = 0;
    std::array<HighPass, 2> highPass;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::array<std::vector<double>, 2> energy; ///< per channel, running sum of the squared high-passed output
};

/** Collects the rows over the bound, each channel on its own, so a failure lists every one with its rise. */
class Verdict
{
public:
    void check (const std::string& row, const StereoPlayer& player, long long at, long long last,
                const std::array<double, 2>& before, const std::array<double, 2>& after)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const double reference = std::max (before[size_t (ch)], after[size_t (ch)]);
            const double rise = 10.0 * std::log10 (player.changeWindow (ch, at, last) / reference);
            ++rows;
            worst = std::max (worst, rise);
            if (rise > allowedRiseDb)
                failures << "  " << row << (ch == 0 ? ", left" : ", right") << ": +" << rise << " dB\n";
        }
    }

    void expectClean (const std::string& what) const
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

//==============================================================================
class RoutingChangeClicks : public testing::TestWithParam<Case>
{
};

// Every ordered pair of the three routings (a circuit through all six), then the routing changed every
// block for half a second: with the effects and the cabinet off, then with the cabinet on and the delay
// and the reverb after it (the cabinet's right half and their stereo forms come into play too).
TEST_P (RoutingChangeClicks, RoutingChangesStayWithinThreeDecibelsOnBothChannels)
{
    const char* const routings[] = { "Mono", "Mono/Stereo", "Stereo" };
    const int order[] = { 0, 1, 2, 0, 2, 1, 0 };
    StereoPlayer player (GetParam());
    player.start (routings[order[0]]);
    for (bool effects : { false, true })
    {
        const std::string chain = effects ? "cabinet, delay and reverb after it" : "effects and cabinet off";
        if (effects)
        {
            for (int index : { P::CabStatus, P::DelayPosition, P::ReverbPosition, P::DelayStatus, P::ReverbStatus })
                player.setHost (index, 1.0f);
            player.playMillis (1000.0);
        }
        std::array<std::array<double, 2>, 3> steady {};
        steady[size_t (order[0])] = player.steady();

        Verdict pairs;
        for (size_t s = 1; s < std::size (order); ++s)
        {
            const long long at = player.now();
            player.setRouting (routings[order[s]]);
            player.playMillis (settleMillis);
            steady[size_t (order[s])] = player.steady();
            pairs.check (std::string (routings[order[s - 1]]) + " -> " + routings[order[s]], player, at, at,
                         steady[size_t (order[s - 1])], steady[size_t (order[s])]);
        }
        pairs.expectClean (chain + ", every ordered pair of routings");

        Verdict rapid;
        const long long at = player.now();
        const int blocks = int (std::ceil (0.5 * GetParam().rate / blockSize));
        for (int b = 1; b <= blocks; ++b)
        {
            player.setRouting (routings[b % 3]);
            player.play (1);
        }
        const long long last = player.now() - blockSize;
        player.setRouting (routings[order[0]]);
        player.playMillis (settleMillis);
        std::array<double, 2> loudest {};
        for (const auto& s : steady)
            loudest = { std::max (loudest[0], s[0]), std::max (loudest[1], s[1]) };
        rapid.check ("a new routing every block", player, at, last, loudest, loudest);
        rapid.expectClean (chain + ", routing changed every block");
    }
    EXPECT_EQ (player.heapOperations, 0u);
}

INSTANTIATE_TEST_SUITE_P (Table, RoutingChangeClicks, testing::ValuesIn (cases), caseName);

//==============================================================================
class ModuleSwitchClicks : public testing::TestWithParam<Case>
{
};

// Every module switch of the application, and the amplifier, cabinet and stomp boxes together: switched
// off, on, and toggled every block for half a second, in stereo (both chains heard) and in mono. Each
// switch is left on, so the later ones play through more of the chain.
TEST_P (ModuleSwitchClicks, SwitchesStayWithinThreeDecibelsOnBothChannels)
{
    struct Switch
    {
        const char* name;
        std::vector<int> indices;
    };
    const Switch switches[] = {
        { "Tuner", { P::TunerStatus } },
        { "Noise Gate", { P::NoiseGateStatus } },
        { "Stomp boxes", { P::StompsStatus } },
        { "Delay", { P::DelayStatus } },
        { "Reverb", { P::ReverbStatus } },
        { "Overdrive", { P::OdStatus } },
        { "Amp", { P::AmpStatus } },
        { "Cabinet", { P::CabStatus } },
        { "Amp, Cabinet and Stomp boxes", { P::AmpStatus, P::CabStatus, P::StompsStatus } },
    };
    for (const char* routing : { "Stereo", "Mono" })
    {
        StereoPlayer player (GetParam());
        player.start (routing);
        Verdict verdict;
        for (const auto& s : switches)
        {
            auto set = [&] (float value) {
                for (int index : s.indices)
                    player.setHost (index, value);
            };
            const std::string row = std::string (routing) + ", " + s.name;
            set (1.0f);
            player.playMillis (settleMillis);
            const auto on = player.steady();

            long long at = player.now();
            set (0.0f);
            player.playMillis (settleMillis);
            const auto off = player.steady();
            verdict.check (row + " off", player, at, at, on, off);

            at = player.now();
            set (1.0f);
            player.playMillis (settleMillis);
            verdict.check (row + " on", player, at, at, off, player.steady());

            at = player.now();
            const int blocks = int (std::ceil (0.5 * GetParam().rate / blockSize));
            for (int b = 1; b <= blocks; ++b)
            {
                set (b % 2 == 0 ? 1.0f : 0.0f);
                player.play (1);
            }
            const long long last = player.now() - blockSize;
            set (1.0f);
            player.playMillis (settleMillis);
            verdict.check (row + " toggled every block", player, at, last, on, off);
        }
        verdict.expectClean (std::string (routing) + ", module switches");
        EXPECT_EQ (player.heapOperations, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ModuleSwitchClicks, testing::ValuesIn (cases), caseName);

//==============================================================================
class PositionMoveClicks : public testing::TestWithParam<Case>
{
};

// The delay and the reverb, each on alone, moved from before the amplifier to after the cabinet and back,
// through the cabinet with the amplifier out.
TEST_P (PositionMoveClicks, PositionMovesStayWithinThreeDecibelsOnBothChannels)
{
    StereoPlayer player (GetParam());
    player.start ("Stereo");
    Verdict verdict;
    for (int index : { int (P::DelayPosition), int (P::ReverbPosition) })
    {
        player.setHost (P::CabStatus, 1.0f);
        player.setHost (P::AmpStatus, 0.0f);
        player.setHost (index == P::DelayPosition ? P::DelayStatus : P::ReverbStatus, 1.0f);
        player.setHost (index == P::DelayPosition ? P::ReverbStatus : P::DelayStatus, 0.0f);
        const std::string row = index == P::DelayPosition ? "Delay" : "Reverb";
        player.setHost (index, 0.0f);
        player.playMillis (1000.0);
        const auto before = player.steady();
        long long at = player.now();
        player.setHost (index, 1.0f);
        player.playMillis (1000.0);
        const auto after = player.steady();
        verdict.check (row + " to after the cabinet", player, at, at, before, after);
        at = player.now();
        player.setHost (index, 0.0f);
        player.playMillis (settleMillis);
        verdict.check (row + " to before the amplifier", player, at, at, before, after);
    }
    verdict.expectClean ("position moves");
}

INSTANTIATE_TEST_SUITE_P (Table, PositionMoveClicks, testing::ValuesIn (cases), caseName);
} // namespace
