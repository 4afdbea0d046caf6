#include <corvane_audio/dsp/PingPongDelayEffect.h>

#include <support/AllocationCounter.h>
#include <support/ClickFigure.h>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <vector>

using Corvane::AudioProcessor;
using Corvane::PingPongDelayEffect;
using Corvane::Range;
using Corvane::ScaleType;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;
using Delay = PingPongDelayEffect<double>;

namespace
{
/** The delay as the application builds it: 0.01 .. 1000 ms, then "Delay Time" 1 .. 2000 ms. */
std::unique_ptr<Delay> makeDelay()
{
    auto d = std::make_unique<Delay> ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f);
    d->setParameterRange (Delay::delayTimeParameter, Range<float> { 1, 2000, ScaleType::linear, 0, 0, true, true });
    d->setBlockSize (512);
    return d;
}

std::vector<double> impulse (int n)
{
    std::vector<double> x (size_t (n), 0.0);
    x[0] = 1.0;
    return x;
}

/** Indices and values of the non-zero samples. */
std::vector<std::pair<int, double>> nonZero (const std::vector<double>& x)
{
    std::vector<std::pair<int, double>> r;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0)
            r.emplace_back (int (i), x[i]);
    return r;
}
} // namespace

TEST (PingPongDelay, ParametersAndTempoTable)
{
    Delay d ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f);
    const char* names[] = { "Status", "Delay Time", "Delay Tempo", "BPM Sync", "Feedback", "Dry Level", "Wet Level", "Tail Spillover" };
    const float defaults[] = { 1, 0.5f, 0.5f, 0, 0.5f, 1, 0.5f, 0 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (d.getParameterName (i), Corvane::String (names[i]));
        EXPECT_FLOAT_EQ (d.getParameterDefaultValue (i), defaults[i]);
    }
    EXPECT_EQ (d.getDelaySamples(), int (std::ceil (500.005f * 44100.0f / 1000.0f)));

    // Whole notes of the 21 entries (an independent table) and their labels.
    const double whole[21] = { 1.0 / 48, 1.0 / 32, 3.0 / 64, 1.0 / 24, 1.0 / 16, 3.0 / 32, 1.0 / 12, 1.0 / 8, 3.0 / 16, 1.0 / 6, 1.0 / 4,
                               3.0 / 8,  1.0 / 3,  1.0 / 2,  3.0 / 4,  2.0 / 3, 1.0,      3.0 / 2,  4.0 / 3, 2.0,       3.0 };
    for (int i = 0; i < 21; ++i)
        EXPECT_NEAR (Delay::getTempoTableEntry (i), whole[i], 1e-7) << i;
    EXPECT_STREQ (Delay::getTempoTableLabel (10), "1/4");
    EXPECT_STREQ (Delay::getTempoTableLabel (20), "2 D");

    struct Case
    {
        float tempo;
        int entry;
        double ms;
    };
    // At 120 bpm a whole note is 2000 ms.
    const Case cases[] = { { 0.5f, 10, 500.0 }, { 1.0f, 20, 6000.0 }, { 0.999f, 20, 6000.0 }, { 0.0f, 0, 2000.0 / 48 } };
    d.setBpm (120.0f);
    d.setParameterValue (Delay::bpmSyncParameter, 1.0f);
    for (const auto& c : cases)
    {
        EXPECT_EQ (Delay::getTempoEntryFor (c.tempo), c.entry);
        d.setParameterValue (Delay::delayTempoParameter, c.tempo);
        EXPECT_EQ (d.getDelaySamples(), int (std::ceil (44100.0 * c.ms / 1000.0 - 1e-9))) << c.tempo;
    }

    // With BPM Sync on "Delay Time" does nothing; switching it off returns to "Delay Time" at once.
    d.setParameterValue (Delay::delayTempoParameter, 0.5f);
    d.setParameterValue (Delay::delayTimeParameter, 0.1f);
    EXPECT_EQ (d.getDelaySamples(), 22050);
    d.setParameterValue (Delay::bpmSyncParameter, 0.0f);
    EXPECT_EQ (d.getDelaySamples(), int (std::ceil ((0.01f + 0.1f * 999.99f) * 44100.0f / 1000.0f)));

    // A tempo change moves a synchronised delay only.
    d.setParameterValue (Delay::bpmSyncParameter, 1.0f);
    d.setBpm (60.0f);
    EXPECT_EQ (d.getDelaySamples(), 44100);
}

TEST (PingPongDelay, DelayTimeRangeOfTheApplication)
{
    auto d = makeDelay();
    d->setParameterValue (Delay::delayTimeParameter, 0.0f);
    EXPECT_EQ (d->getDelaySamples(), 45); // ceil (44.1)
    d->setParameterValue (Delay::delayTimeParameter, 1.0f);
    EXPECT_EQ (d->getDelaySamples(), 88200);
    EXPECT_GT (d->getLine (0).getCapacity(), 88200);
}

TEST (PingPongDelay, TailLengthRule)
{
    struct Case
    {
        float feedback, wet;
        int echoes;
    };
    // Echo counts from the closed form: the first k with wet * (0.99 fb)^k <= 1e-6, plus one.
    const Case cases[] = { { 1.0f, 0.5f, 1307 }, { 0.0f, 0.5f, 2 }, { 0.5f, 0.0f, 1 }, { 0.5f, 0.5f, 20 } };
    for (const auto& c : cases)
    {
        auto d = makeDelay();
        d->setParameterValue (Delay::delayTimeParameter, 0.0f); // 45 samples
        d->setParameterValue (Delay::feedbackParameter, c.feedback);
        d->setParameterValue (Delay::wetLevelParameter, c.wet);
        EXPECT_EQ (d->getTailEchoes(), c.echoes) << c.feedback << " " << c.wet;
        const float ms = 45.0f / 44100.0f * 1000.0f;
        EXPECT_NEAR (d->getTailLengthMillis(), std::min (120000.0f, ms * float (c.echoes) * 4.0f), 1e-3f);
        EXPECT_EQ (d->getTemporaryDurationSamples(), int (std::ceil (d->getTailLengthMillis() * 44100.0f / 1000.0f)));
        EXPECT_EQ (d->getAfterTemporaryProcessingMode(), Mode::Bypass);
    }
    // Feedback 1, wet 0.5: 1307 echoes reach the 120000 ms cap for any delay above about 23 ms.
    auto d = makeDelay();
    d->setParameterValue (Delay::feedbackParameter, 1.0f);
    d->setParameterValue (Delay::delayTimeParameter, 0.1f);
    EXPECT_FLOAT_EQ (d->getTailLengthMillis(), 120000.0f);
}

TEST (PingPongDelay, EchoesOnMonoMonoToStereoAndStereoRoads)
{
    const int n = 400;
    const int delay = 45;
    auto setUp = [&] (Routing::Value routing, float feedback) {
        auto d = makeDelay();
        d->setParameterValue (Delay::delayTimeParameter, 0.0f);
        d->setParameterValue (Delay::feedbackParameter, feedback);
        d->setRoutingMode (routing);
        return d;
    };

    // Mono: the dry impulse, then echoes every 45 samples, each wet * fb^k.
    {
        auto d = setUp (Routing::Mono, 0.5f);
        auto x = impulse (n);
        std::vector<double> y (n);
        d->processMono (x.data(), y.data(), n);
        const auto echoes = nonZero (y);
        ASSERT_GE (echoes.size(), 5u);
        for (size_t k = 0; k < 5; ++k)
        {
            EXPECT_EQ (echoes[k].first, int (k) * delay);
            EXPECT_DOUBLE_EQ (echoes[k].second, k == 0 ? 1.0 : 0.5 * std::pow (0.5, double (k - 1)));
        }
    }
    // Mono to stereo: echoes alternate left, right, left ...; with feedback 0 only the left one comes.
    for (float fb : { 0.5f, 0.0f })
    {
        auto d = setUp (Routing::MonoToStereo, fb);
        auto x = impulse (n);
        std::vector<double> l (n), r (n);
        d->processMonoToStereo (x.data(), l.data(), r.data(), n);
        const auto left = nonZero (l), right = nonZero (r);
        ASSERT_GE (left.size(), 2u);
        EXPECT_EQ (left[0].first, 0);
        EXPECT_EQ (left[1].first, delay);
        EXPECT_DOUBLE_EQ (left[1].second, 0.5);
        ASSERT_GE (right.size(), 1u);
        EXPECT_EQ (right[0].first, 0); // dry
        if (fb == 0.0f)
            EXPECT_EQ (right.size(), 1u);
        else
        {
            EXPECT_EQ (right[1].first, 2 * delay);
            EXPECT_DOUBLE_EQ (right[1].second, 0.25);
            EXPECT_EQ (left[2].first, 3 * delay);
        }
    }
    // Stereo: an impulse on the right echoes right first, then crosses to the left.
    {
        auto d = setUp (Routing::Stereo, 0.5f);
        std::vector<double> xl (n, 0.0), xr = impulse (n), l (n), r (n);
        d->processStereo (xl.data(), xr.data(), l.data(), r.data(), n);
        const auto left = nonZero (l), right = nonZero (r);
        ASSERT_GE (right.size(), 2u);
        EXPECT_EQ (right[1].first, delay);
        ASSERT_GE (left.size(), 1u);
        EXPECT_EQ (left[0].first, 2 * delay);
        EXPECT_DOUBLE_EQ (left[0].second, 0.25);
    }
}

TEST (PingPongDelay, StatusOffClearsOrLetsTheTailRingOut)
{
    const int n = 256;
    auto x = impulse (n);
    std::vector<double> silence (n, 0.0), y (n);

    // Without Tail Spillover: bypass (after its fade-out), and the lines are cleared before the delay runs
    // again.
    {
        auto d = makeDelay();
        d->setParameterValue (Delay::delayTimeParameter, 0.0f);
        d->processMono (x.data(), y.data(), n);
        d->setParameterValue (Delay::statusParameter, 0.0f);
        EXPECT_EQ (d->getProcessingMode(), Mode::Bypass);
        for (int b = 0; b < 2; ++b)
            d->processMono (silence.data(), y.data(), n);
        d->setParameterValue (Delay::statusParameter, 1.0f);
        d->processMono (silence.data(), y.data(), n);
        EXPECT_TRUE (nonZero (y).empty());
    }
    // With Tail Spillover: the echoes go on in the temporary tail mode, then the delay bypasses.
    {
        auto d = makeDelay();
        d->setParameterValue (Delay::delayTimeParameter, 0.0f);
        d->setParameterValue (Delay::feedbackParameter, 0.5f);
        d->setParameterValue (Delay::tailSpilloverParameter, 1.0f);
        d->processMono (x.data(), y.data(), 10);
        d->setParameterValue (Delay::statusParameter, 0.0f);
        EXPECT_EQ (d->getProcessingMode(), Mode::TemporaryTail);
        std::vector<double> in (n, 0.0);
        in[0] = 0.25; // the dry input passes unchanged on top of the tail
        d->processMono (in.data(), y.data(), n);
        EXPECT_DOUBLE_EQ (y[0], 0.25);
        EXPECT_DOUBLE_EQ (y[35], 0.5);  // first echo of the impulse at 45
        EXPECT_DOUBLE_EQ (y[80], 0.25); // second
        const int tail = d->getTemporaryDurationSamples();
        for (int done = n; done <= tail + n; done += n)
            d->processMono (silence.data(), y.data(), n);
        EXPECT_EQ (d->getProcessingMode(), Mode::Bypass);
    }
    // The master bypass makes the same choice.
    {
        auto d = makeDelay();
        d->setParameterValue (Delay::tailSpilloverParameter, 1.0f);
        d->setMasterProcessingMode (Mode::Bypass, false);
        EXPECT_EQ (d->getProcessingMode(), Mode::TemporaryTail);
    }
}

TEST (PingPongDelay, ProcessingAndDelayMovesAllocateNothing)
{
    auto d = makeDelay();
    d->setRoutingMode (Routing::Stereo);
    const int n = 256;
    std::vector<double> l (n), r (n);
    for (int i = 0; i < n; ++i)
        l[size_t (i)] = r[size_t (i)] = std::sin (0.01 * i);
    d->processStereo (l.data(), r.data(), l.data(), r.data(), n);

    Corvane::Testing::AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        // "Delay Time" across its whole range, tempo changes and synchronised entries up to "2 D" at 40 bpm.
        d->setParameterValue (Delay::delayTimeParameter, float (block % 11) / 10.0f);
        if (block % 50 == 25)
            d->setParameterValue (Delay::bpmSyncParameter, 1.0f);
        if (block % 50 == 40)
            d->setParameterValue (Delay::bpmSyncParameter, 0.0f);
        d->setBpm (40.0f + float (block % 7) * 20.0f);
        d->setParameterValue (Delay::delayTempoParameter, float (block % 21) / 20.0f);
        d->processStereo (l.data(), r.data(), l.data(), r.data(), n);
    }
    EXPECT_EQ (counter.heapOperations(), 0u);

    // A synchronised delay beyond the sized room halves and stays on the beat: "2 D" at 40 bpm is 18 s.
    d->setParameterValue (Delay::bpmSyncParameter, 1.0f);
    d->setBpm (40.0f);
    d->setParameterValue (Delay::delayTempoParameter, 1.0f);
    EXPECT_EQ (d->getDelaySamples(), 396900); // 793800 / 2
    for (int b = 0; b < 8; ++b) // after the cross-fade to the delay before it
        d->processStereo (l.data(), r.data(), l.data(), r.data(), n);
    EXPECT_EQ (d->getAppliedDelaySamples(), 396900);
}

TEST (PingPongDelay, SampleRateChangeKeepsTheDelayTime)
{
    auto d = makeDelay();
    d->setParameterValue (Delay::delayTimeParameter, 0.0f); // 45 samples, 1.0204 ms
    d->setSampleRate (96000.0f);
    EXPECT_EQ (d->getDelaySamples(), int (std::ceil (96000.0f * (45.0f / 44100.0f * 1000.0f) / 1000.0f)));
    EXPECT_GT (d->getLine (0).getCapacity(), int (12000 * 96));
}

namespace
{
/** The largest second difference of x: a step in a smooth signal shows as a sample of the step's size. */
double largestSecondDifference (const std::vector<double>& x, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t i = std::max<size_t> (from, 2); i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i] - 2.0 * x[i - 1] + x[i - 2]));
    return largest;
}
} // namespace

TEST (PingPongDelay, ChangesUnderASteadySineGlideOrCrossFadeWithoutAStep)
{
    // A 220 Hz sine with its echoes (100 ms apart): each change, applied between two blocks, must leave the output as
    // smooth as steady playing (a jump of a gain, a read position or a cut to the dry signal is a step).
    struct Row
    {
        const char* what;
        std::function<void (Delay&)> change;
    };
    const Row rows[] = {
        { "wet level", [] (Delay& d) { d.setParameterValue (Delay::wetLevelParameter, 0.18f); } },
        { "feedback", [] (Delay& d) { d.setParameterValue (Delay::feedbackParameter, 0.6f); } },
        { "dry level", [] (Delay& d) { d.setParameterValue (Delay::dryLevelParameter, 0.5f); } },
        { "delay time", [] (Delay& d) { d.setParameterValue (Delay::delayTimeParameter, (130.0f - 1.0f) / 1999.0f); } },
        { "two delay times in a row",
          [] (Delay& d) {
              d.setParameterValue (Delay::delayTimeParameter, (130.0f - 1.0f) / 1999.0f);
              d.setParameterValue (Delay::delayTimeParameter, (60.0f - 1.0f) / 1999.0f);
          } },
        { "status off", [] (Delay& d) { d.setParameterValue (Delay::statusParameter, 0.0f); } },
        { "master bypass", [] (Delay& d) { d.setMasterProcessingMode (Mode::Bypass, true); } },
        { "own bypass (moved elsewhere)", [] (Delay& d) { d.setProcessingMode (Mode::Bypass); } },
    };
    for (const Row& row : rows)
    {
        auto d = makeDelay();
        d->setParameterValue (Delay::delayTimeParameter, (100.0f - 1.0f) / 1999.0f);
        d->setParameterValue (Delay::feedbackParameter, 0.3f);
        d->setParameterValue (Delay::wetLevelParameter, 0.25f);
        const int n = 256, blocks = 250, changeAt = 200;
        std::vector<double> y (size_t (n * blocks));
        for (int b = 0; b < blocks; ++b)
        {
            if (b == changeAt)
                row.change (*d);
            std::vector<double> x (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
                x[size_t (i)] = 0.1 * std::sin (2.0 * M_PI * 220.0 * (b * n + i) / 44100.0);
            d->processMono (x.data(), y.data() + b * n, n);
        }
        // Steady playing before the change and once it is over.
        const double steady = std::max (largestSecondDifference (y, size_t ((changeAt - 40) * n), size_t (changeAt * n)),
                                        largestSecondDifference (y, size_t ((blocks - 10) * n), size_t (blocks * n)));
        // Past the first echo of what was played at the change (a feedback step comes out there).
        const double change = largestSecondDifference (y, size_t (changeAt * n), size_t ((changeAt + 30) * n));
        EXPECT_LT (change, 1.5 * steady) << row.what;
    }
}

TEST (PingPongDelay, TwoLinePathsAfterMonoCarryTheEchoesOnWithoutAStep)
{
    // Echoes of a steady 220 Hz sine built up on the mono path, then the mono-to-stereo or the stereo path
    // (a routing change): the left line's feedback crosses over from the right line there, so that line
    // must hold what the left one held, and neither output may step when an echo of the switch comes out.
    for (const bool stereo : { false, true })
    {
        auto d = makeDelay();
        d->setParameterValue (Delay::delayTimeParameter, (100.0f - 1.0f) / 1999.0f);
        d->setParameterValue (Delay::feedbackParameter, 0.3f);
        d->setParameterValue (Delay::wetLevelParameter, 0.25f);
        const int n = 256, blocks = 250, switchAt = 150;
        std::vector<double> y[2] = { std::vector<double> (size_t (n * blocks)), std::vector<double> (size_t (n * blocks)) };
        std::vector<double> x (static_cast<size_t> (n));
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < n; ++i)
                x[size_t (i)] = 0.1 * std::sin (2.0 * M_PI * 220.0 * (b * n + i) / 44100.0);
            double* out[2] = { y[0].data() + b * n, y[1].data() + b * n };
            if (b < switchAt)
            {
                d->processMono (x.data(), out[0], n);
                std::copy (out[0], out[0] + n, out[1]);
            }
            else if (stereo)
                d->processStereo (x.data(), x.data(), out[0], out[1], n);
            else
                d->processMonoToStereo (x.data(), out[0], out[1], n);
        }
        for (int c = 0; c < 2; ++c)
        {
            const auto& v = y[size_t (c)];
            const double steady = std::max (largestSecondDifference (v, size_t ((switchAt - 40) * n), size_t (switchAt * n)),
                                            largestSecondDifference (v, size_t ((blocks - 10) * n), size_t (blocks * n)));
            // Three echoes of the switch (100 ms each).
            const double change = largestSecondDifference (v, size_t (switchAt * n), size_t ((switchAt + 60) * n));
            EXPECT_LT (change, 1.5 * steady) << (stereo ? "stereo" : "mono to stereo") << ", channel " << c;
        }
    }
}

TEST (PingPongDelay, SwitchedEveryBlockTurnsItsFadeWithoutACorner)
{
    // Switched on and off every block for half a second under a steady 220 Hz sine: each switch turns the
    // fade back before it ends, and the turn must not break its slope (a corner in the gain shows above
    // 4 kHz, +15 to +22 dB over steady playing here). Figure: the energy above 4 kHz of 5 ms windows, while
    // it toggles, against the loudest of steady playing before and after.
    struct Row
    {
        const char* what;
        std::function<void (Delay&, bool on)> set;
    };
    const Row rows[] = {
        { "status", [] (Delay& d, bool on) { d.setParameterValue (Delay::statusParameter, on ? 1.0f : 0.0f); } },
        { "moved (own mode)", [] (Delay& d, bool on) { d.setProcessingMode (on ? Mode::Active : Mode::Bypass); } },
    };
    const int n = 256, blocks = 400, toggleFrom = 200, toggles = 87;
    for (const Row& row : rows)
        for (bool monoToStereo : { false, true })
        {
            auto d = makeDelay();
            d->setParameterValue (Delay::delayTimeParameter, (100.0f - 1.0f) / 1999.0f);
            d->setParameterValue (Delay::feedbackParameter, 0.3f);
            d->setParameterValue (Delay::wetLevelParameter, 0.25f);
            std::vector<double> out[2] = { std::vector<double> (size_t (n * blocks)), std::vector<double> (size_t (n * blocks)) };
            std::vector<double> x (static_cast<size_t> (n));
            for (int b = 0; b < blocks; ++b)
            {
                if (b >= toggleFrom && b <= toggleFrom + toggles)
                    row.set (*d, (b - toggleFrom) % 2 == 1 || b == toggleFrom + toggles);
                for (int i = 0; i < n; ++i)
                    x[size_t (i)] = 0.1 * std::sin (2.0 * M_PI * 220.0 * (b * n + i) / 44100.0);
                if (monoToStereo)
                    d->processMonoToStereo (x.data(), out[0].data() + b * n, out[1].data() + b * n, n);
                else
                    d->processMono (x.data(), out[0].data() + b * n, n);
            }
            for (int c = 0; c < (monoToStereo ? 2 : 1); ++c)
            {
                const auto e = Corvane::Testing::windowEnergiesAbove4kHz (out[c], 44100.0);
                const auto window = [] (int block) { return long (block) * 256 / 220; }; // 5 ms windows at 44.1 kHz
                const auto loudest = [&e] (long from, long to) { return *std::max_element (e.begin() + from, e.begin() + to); };
                const double steady = std::max (loudest (window (toggleFrom - 40), window (toggleFrom) - 1),
                                                loudest (long (e.size()) - 40, long (e.size())));
                const double rise = 10.0 * std::log10 (loudest (window (toggleFrom) - 1, window (toggleFrom + toggles + 8)) / steady);
                EXPECT_LT (rise, 3.0) << row.what << (monoToStereo ? ", mono to stereo, " : ", mono, ") << "output " << c << ": "
                                      << rise << " dB";
            }
        }
}

TEST (PingPongDelay, SwitchedOffAndOnWithinItsFadeCarriesOnElseStartsFromSilence)
{
    const int n = 256;
    auto x = impulse (n);
    std::vector<double> silence (n, 0.0), y (n);
    // Off and on again before a block ran: it never stopped sounding, the echo comes.
    auto d = makeDelay();
    d->setParameterValue (Delay::delayTimeParameter, 0.0f);
    d->processMono (x.data(), y.data(), n);
    d->setParameterValue (Delay::statusParameter, 0.0f);
    d->setParameterValue (Delay::statusParameter, 1.0f);
    d->processMono (silence.data(), y.data(), n);
    EXPECT_FALSE (nonZero (y).empty());
    // Off for its whole fade: it fades out, forgets its lines and comes back silent.
    d->processMono (x.data(), y.data(), n);
    d->setParameterValue (Delay::statusParameter, 0.0f);
    for (int b = 0; b < 4; ++b)
        d->processMono (silence.data(), y.data(), n);
    EXPECT_FALSE (d->isSounding());
    d->setParameterValue (Delay::statusParameter, 1.0f);
    d->processMono (silence.data(), y.data(), n);
    EXPECT_TRUE (nonZero (y).empty());
}
