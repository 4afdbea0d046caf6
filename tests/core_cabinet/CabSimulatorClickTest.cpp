#include <core/cabinet/CabSimulator.h>

#include <support/ClickFigure.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Corvane;

namespace
{
/** A player's changes to the cabinet's switches while a 220 Hz sine at -20 dBFS plays through it (256-sample
    blocks, the microphone worker's renderings done between blocks): the click figure is the loudest 5 ms
    window of energy above 4 kHz during and after the changes against the loudest of steady playing of the
    settings before and after (floor -120 dBFS a sample). */
class SwitchPlayer
{
public:
    static constexpr int blockSize = 256;

    explicit SwitchPlayer (double rate)
        : rate (rate)
        , sim (static_cast<float> (rate))
    {
        sim.setBlockSize (blockSize);
    }

    CabSimulator& get() { return sim; }

    void play (int blocks)
    {
        std::vector<float> in (blockSize), out (blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            sim.renderPendingChanges();
            for (auto& x : in)
                x = 0.1f * static_cast<float> (std::sin (2.0 * M_PI * 220.0 * static_cast<double> (position++) / rate));
            sim.processMono (in.data(), out.data(), blockSize);
            recorded.insert (recorded.end(), out.begin(), out.end());
        }
    }

    /** The loudest 5 ms window of what was recorded from sample `from` on, in dB (a change is heard in the
        window it falls in: the windows run from the start of the recording). */
    double loudestFrom (size_t from) const
    {
        const auto energies = Testing::windowEnergiesAbove4kHz (recorded, rate);
        const size_t window = static_cast<size_t> (std::lround (0.005 * rate));
        double loudest = static_cast<double> (window) * 1e-12;
        for (size_t w = from / window; w < energies.size(); ++w)
            loudest = std::max (loudest, energies[w]);
        return 10.0 * std::log10 (loudest);
    }

    size_t recordedSamples() const { return recorded.size(); }

private:
    double rate;
    CabSimulator sim;
    long long position = 0;
    std::vector<float> recorded;
};
} // namespace

TEST (CabSimulatorClicks, SwitchesMovedOnceOrEveryBlockNeverStep)
{
    // Each case: a parameter moved from `from` to `to`, either once or back and forth every block for half a
    // second (the last move leaves it at `to`). A slot's built-in cabinet swapped for the user file side with
    // no file loaded fades out; the phase flip and the status turn round cleanly when switched again mid-fade.
    struct Case
    {
        int parameter;
        float from, to;
        bool everyBlock;
    };
    const Case cases[] = {
        { CabSimulator::CabModel, 0.0f, 1.0f, false },  { CabSimulator::CabModel, 1.0f, 0.0f, false },
        { CabSimulator::CabModel, 0.0f, 1.0f, true },   { CabSimulator::Cab2Model, 0.0f, 1.0f, true },
        { CabSimulator::CabPhase, 0.0f, 1.0f, false },  { CabSimulator::CabPhase, 0.0f, 1.0f, true },
        { CabSimulator::Cab2Phase, 0.0f, 1.0f, true },  { CabSimulator::CabStatus, 1.0f, 0.0f, false },
        { CabSimulator::CabStatus, 0.0f, 1.0f, true },  { CabSimulator::CabStatus, 1.0f, 0.0f, true },
    };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            SwitchPlayer player (rate);
            auto& sim = player.get();
            if (c.parameter == CabSimulator::Cab2Model || c.parameter == CabSimulator::Cab2Phase)
                sim.setParameterValue (CabSimulator::Balance, 1.0f); // the second slot alone
            const int second = static_cast<int> (rate) / SwitchPlayer::blockSize;
            sim.setParameterValue (c.parameter, c.from);
            player.play (second);
            const double before = player.loudestFrom (player.recordedSamples() / 2);
            const size_t changed = player.recordedSamples();
            const int moves = c.everyBlock ? second / 2 | 1 : 1;
            for (int m = 0; m < moves; ++m)
            {
                sim.setParameterValue (c.parameter, m % 2 == 0 ? c.to : c.from);
                player.play (1);
            }
            // A swap of source counts as a fade under way, so that an owner that skips silent blocks plays it out.
            const bool swaps = c.parameter == CabSimulator::CabModel || c.parameter == CabSimulator::Cab2Model;
            EXPECT_EQ (sim.isCabinetFading(), swaps) << c.parameter;
            player.play (second);
            EXPECT_FALSE (sim.isCabinetFading()) << c.parameter;
            const double during = player.loudestFrom (changed);
            const double after = player.loudestFrom (player.recordedSamples() - player.recordedSamples() / 8);
            EXPECT_LT (during - std::max (before, after), 3.0)
                << "parameter " << c.parameter << " " << c.from << " -> " << c.to << (c.everyBlock ? " every block" : "")
                << " at " << rate;
        }
}
