/*
 * Plays click-table rows through a real application processor and reports how far each change
 * lifts the energy above 4 kHz over that of steady playing. play() applies a row's setup, measures
 * it once it is steady, then applies each move's steps one block apart and measures around them.
 * All sound passes through playBlocks(), which appends the square of each high-passed output
 * sample to a running sum per channel; loudestWindow() reads any stretch back as the difference of
 * two sums. The input signal and the processor's settings carry on from row to row, so a row's
 * setup has to set whatever the row depends on.
 */
#include "ClickPlayer.h"

#include "QRVVelmoraQJAudioApplication.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <thread>

using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
/** How long a change is played before its settings count as steady, besides one period of the signal. */
constexpr double settleMillis = 300.0;
/** The same for a row's first settings, which may follow any others (a model held for its cabinet waits
    up to half a second). */
constexpr double setupMillis = 800.0;

// The sine gets the guitar too, because `plucked` has to be built with some instrument;
// nextInput() does not draw on it for the sine.
Corvane::Testing::PluckedString::Instrument instrumentOf (ClickSignal signal)
{
    return signal == ClickSignal::bass ? Corvane::Testing::PluckedString::Instrument::bass
                                       : Corvane::Testing::PluckedString::Instrument::guitar;
}
} // namespace

ClickPlayer::ClickPlayer (ClickSignal s, double r, bool onWorker)
    : rate (r),
      signal (s),
      cabinetOnWorker (onWorker),
      plucked (instrumentOf (s), r),
      highPass { Corvane::Testing::HighPass4k (r), Corvane::Testing::HighPass4k (r) }
{
    // JUCE takes a non-null createInstance as the sign of a standalone application, so it is set
    // before the processor is built.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<QRVVelmoraQJAudioApplication>();
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    auto& banks = processor->getProgramBanks();
    for (int b = 0; b < banks.size(); ++b)
    {
        storedBanks.emplace_back();
        for (int i = 0; i < banks[b].size(); ++i)
        {
            // The live program is changed before it is copied, so the bank and the stored copy
            // both have the threshold at 0 and restoring a preset cannot bring the old one back.
            banks[b][i].setParameterValue (P::NoiseGateThreshold, 0.0f);
            storedBanks.back().push_back (banks[b][i]);
        }
    }
    // With this leading zero, entry k is the sum over the first k samples, and now(), the size
    // less one, is the number of samples played.
    for (auto& e : energy)
        e.push_back (0.0);
    started = std::chrono::steady_clock::now();
}

ClickPlayer::~ClickPlayer()
{
    // The processor has to go while JUCE is still initialised, so the order of these two lines
    // matters.
    processor.reset();
    initialiser.reset();
}

float ClickPlayer::nextInput()
{
    if (signal != ClickSignal::sine)
        return plucked.next();
    // `position` runs on across blocks and rows, so the sine has no jump in phase that would
    // itself be measured as a click.
    return static_cast<float> (0.1 * std::sin (2.0 * M_PI * 220.0 * double (position++) / rate));
}

void ClickPlayer::settleCabinets()
{
    // Renders what a change asked for now, as the microphone worker would by the next block. A rendering
    // the worker is doing holds the engine's lock, so this returns once that is ready too.
    if (! cabinetOnWorker)
        processor->getCabSimulator().renderPendingChanges();
}

void ClickPlayer::apply (const ClickAction& action)
{
    switch (action.kind)
    {
        case ClickAction::Kind::parameter:
            processor->getParameters()[action.first]->setValueNotifyingHost (action.value);
            break;
        case ClickAction::Kind::preset:
        {
            auto& banks = processor->getProgramBanks();
            // The stored copy goes back into the bank before the selection, so the program that is
            // then loaded is free of anything written to it by earlier rows.
            banks[action.first][action.second] = storedBanks[size_t (action.first)][size_t (action.second)];
            processor->setCurrentBank (banks[action.first].getName(), false);
            processor->setCurrentProgram (action.second, true);
            break;
        }
        case ClickAction::Kind::routing:
            processor->setMetadataValue (M::Routing, Variant (action.text.c_str()));
            break;
        case ClickAction::Kind::routingLock:
            processor->setSessionMetadataValue (M::Session::RoutingLocked,
                                                action.text.empty() ? Variant() : Variant (action.text.c_str()));
            break;
        case ClickAction::Kind::cabinetLock:
            processor->setMetadataValue (M::AmpCabinetLocked, Variant (action.value > 0.5f));
            break;
    }
}

// All actions of a step fall between two blocks; the cabinet work they ask for is settled once,
// after the last of them.
void ClickPlayer::apply (const ClickStep& step)
{
    for (const auto& action : step.actions)
        apply (action);
    settleCabinets();
}

// Rounds to the nearest sample: 5 ms is 240 samples at 48000 Hz and 221 (from 220.5) at 44100 Hz.
long long ClickPlayer::samples (double millis) const { return static_cast<long long> (std::llround (millis * rate / 1000.0)); }

void ClickPlayer::playBlocks (long long blocks)
{
    for (long long b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float x = nextInput();
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, leftInputOnly ? 0.0f : x);
        }
        if (cabinetOnWorker)
        {
            // In real time, as the audio device calls: the worker has the time it would have.
            const auto due = started + std::chrono::duration<double> (double (blocksPlayed) * blockSize / rate);
            // Due times count from `started`, not from the block before, so one late block does
            // not delay the rest: at 48000 Hz, the block played after three others is due 16 ms
            // after the start.
            std::this_thread::sleep_until (std::chrono::time_point_cast<std::chrono::steady_clock::duration> (due));
        }
        processor->processBlock (buffer, midi);
        ++blocksPlayed;
        // A change that had to wait for a running cabinet fade is rendered by the worker about once a
        // millisecond: here after every block.
        settleCabinets();
        for (int c = 0; c < 2; ++c)
        {
            const float* out = buffer.getReadPointer (c);
            for (int i = 0; i < blockSize; ++i)
            {
                const double y = highPass[size_t (c)].process (static_cast<double> (out[i]));
                energy[size_t (c)].push_back (energy[size_t (c)].back() + y * y);
            }
        }
    }
}

// Rounds up to whole blocks, at least one: 400 ms at 44100 Hz is 17640 samples, played as 69
// blocks.
void ClickPlayer::playMillis (double millis) { playBlocks (std::max (1LL, (samples (millis) + blockSize - 1) / blockSize)); }

double ClickPlayer::loudestWindow (int channel, long long from, long long to) const
{
    const long long w = samples (5.0);
    const auto& e = energy[size_t (channel)];
    // The floor keeps the result above zero, so play() can divide and take a logarithm even for a
    // silent channel; silence against silence comes out as 0 dB.
    double loudest = double (w) * 1e-12;
    for (long long s = std::max (0LL, from); s < to && s + w <= now(); ++s)
        loudest = std::max (loudest, e[size_t (s + w)] - e[size_t (s)]);
    return loudest;
}

double ClickPlayer::periodMillis() const
{
    return signal == ClickSignal::sine ? 100.0 : 2000.0 * Corvane::Testing::PluckedString::pickSeconds;
}

std::array<double, 2> ClickPlayer::steadyWindows() const
{
    const long long from = now() - samples (periodMillis());
    return { loudestWindow (0, from, now()), loudestWindow (1, from, now()) };
}

std::vector<ClickResult> ClickPlayer::play (const ClickRow& row)
{
    const ClickRun describer { signal, rate, cabinetOnWorker, {} };
    const std::string run = describer.describe();
    for (auto& e : energy)
        e.assign (1, 0.0);
    // The clock starts afresh with each row: after a pause between rows the old due times would
    // have passed, and the blocks would be played in a rush.
    started = std::chrono::steady_clock::now();
    blocksPlayed = 0;
    leftInputOnly = row.leftInputOnly;
    // Steady playing of each setting of the row, as measured in it (the loudest of its measurements).
    std::map<std::string, std::array<double, 2>> steady;
    auto keep = [&steady] (const std::string& state, const std::array<double, 2>& windows) {
        auto& kept = steady.try_emplace (state, std::array<double, 2> { 0.0, 0.0 }).first->second;
        for (size_t c = 0; c < 2; ++c)
            kept[c] = std::max (kept[c], windows[c]);
    };

    apply (row.setup);
    playMillis (setupMillis + periodMillis());
    std::array<double, 2> outgoing = steadyWindows();
    keep (row.setup.state, outgoing);

    std::vector<ClickResult> results;
    for (const auto& move : row.moves)
    {
        const long long at = now();
        long long last = at;
        for (size_t s = 0; s < move.steps.size(); ++s)
        {
            if (s > 0)
            {
                playBlocks (1);
                last = now();
            }
            apply (move.steps[s]);
        }
        playMillis (settleMillis + periodMillis());
        const std::array<double, 2> incoming = steadyWindows();
        keep (move.steps.back().state, incoming);
        for (int c = 0; c < 2; ++c)
        {
            double reference = std::max (outgoing[size_t (c)], incoming[size_t (c)]);
            // A setting passed through for one block has no measurement of its own here; it raises
            // the reference only if it was played steadily earlier in this row.
            for (const auto& step : move.steps)
                if (auto found = steady.find (step.state); found != steady.end())
                    reference = std::max (reference, found->second[size_t (c)]);
            // Windows start from 5 ms before the first step and end at most 30 ms after the last
            // one: at 48000 Hz, starts run from at - 240 to last + 1200. The + 1 is there because
            // `to` is exclusive.
            const double change = loudestWindow (c, at - samples (5.0), last + samples (30.0) - samples (5.0) + 1);
            // These are energies, hence 10 and not 20 times the logarithm: twice the reference is
            // +3.01 dB, just over the allowed 3.
            results.push_back ({ run, row.group, row.name, move.name, c, 10.0 * std::log10 (change / reference), move.exception });
        }
        outgoing = incoming;
    }
    return results;
}
