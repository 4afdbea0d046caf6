/*
 * Checks a plate reverb module from its parameter table to its sound: two reverberators behind a
 * crossfader, a high-pass and a low-pass for each channel, then a dry/wet mix. Time and pre-delay
 * changes are set on the standby reverberator and faded in over 500 ms, while other settings wait
 * for the next block or for applyPendingSettings. Several tests therefore process blocks, or apply
 * the settings by hand, before they look at the result. The rest compare the output with a
 * separately run copy of the wet path, look for clicks when settings change, and check silence
 * after resets and heap use.
 */
#include <models/LongPlateReverb.h>

#include <support/AllocationCounter.h>
#include <support/ClickFigure.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Corvane::AudioProcessor;
using Corvane::LongPlateReverb;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;
using Reverb = LongPlateReverb::Reverberator;

namespace
{
std::unique_ptr<LongPlateReverb> makeReverb (Routing::Value routing = Routing::Stereo)
{
    // Status defaults to 1, so the module is active without being switched on.
    auto r = std::make_unique<LongPlateReverb> ("Long Plate Reverb", 44100.0f);
    r->setBlockSize (512);
    r->setRoutingMode (routing);
    return r;
}

std::vector<double> noise (int n, unsigned seed)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (auto& v : x)
    {
        // Unsigned overflow wraps by definition, so a seed gives the same sequence on every run.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits give a value from 0 up to but not including 1, which becomes -0.25 up
        // to 0.25. The low bits of such a generator repeat quickly and are dropped.
        v = (double (seed >> 8) / double (1u << 24) - 0.5) * 0.5;
    }
    return x;
}

void runBlocks (LongPlateReverb& r, int blocks, int n = 512)
{
    // Processing is in place, so each block's output is the next block's input and the plate keeps
    // being fed after the first block of noise.
    auto l = noise (n, 1), rr = noise (n, 2);
    for (int b = 0; b < blocks; ++b)
        r.processStereo (l.data(), rr.data(), l.data(), rr.data(), n);
}
} // namespace

TEST (LongPlateReverb, ParameterTable)
{
    LongPlateReverb r ("Long Plate Reverb", 44100.0f);
    struct Row
    {
        const char* name;
        float minimum, maximum, normalisedDefault;
        bool skewed;
    };
    const Row rows[] = { { "Status", 0, 1, 1, false },          { "Dry Level", 0, 1, 1, false },
                         { "Wet Level", 0, 1, 0.5f, false },      { "Pre Delay", 0, 200, 0, false },
                         { "Early Reflections", 0, 1, 0.5f, false }, { "Bandwidth", 0, 1, 1, false },
                         { "Decay", 0, 1, 0, false },             { "Damping", 0, 1, 0.5f, false },
                         { "Density", 0, 1, 0.45f, false },       { "Time", 0.1f, 1, 1, false },
                         { "Modulation", 0, 1, 1, false },        { "HPF Frequency", 20, 1000, 0, true },
                         { "LPF Frequency", 4000, 22050, 1, true } };
    // An assertion, because the loop below indexes the table by parameter number.
    ASSERT_EQ (r.getNumParameters(), 13);
    for (int i = 0; i < 13; ++i)
    {
        const auto& range = r.getParameterRange (i);
        EXPECT_EQ (r.getParameterName (i), Corvane::String (rows[i].name)) << i;
        EXPECT_FLOAT_EQ (range.minimum, rows[i].minimum) << i;
        EXPECT_FLOAT_EQ (range.maximum, rows[i].maximum) << i;
        EXPECT_FLOAT_EQ (r.getParameterDefaultValue (i), rows[i].normalisedDefault) << i;
        EXPECT_EQ (range.scaleType, rows[i].skewed ? Corvane::ScaleType::skewSlowStart : Corvane::ScaleType::linear) << i;
        EXPECT_TRUE (range.minimumIncluded && range.maximumIncluded);
    }

    // Defaults reach the reverberators, which deliver the wet signal only.
    auto& active = r.getReverbCrossfader().getActiveInstance();
    // The density passes through a float, so the double to expect is 0.45f widened; plain 0.45
    // would miss the near-exact comparison.
    const double expected[10] = { 0.0, 0.5, 1.0, 0.0, 0.5, double (0.45f), 1.0, 1.0, 0.0, 1.0 };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_DOUBLE_EQ (active.getParameter (i), expected[i]) << i;
        EXPECT_DOUBLE_EQ (r.getReverbCrossfader().getStandbyInstance().getParameter (i), expected[i]) << i;
    }
    // 500 ms at 44100 Hz.
    EXPECT_EQ (r.getReverbCrossfader().getCrossfadeLength(), 22050);
    EXPECT_EQ (r.getHighPass (0).kind, Corvane::VicanekFilter<double>::HighPass);
    EXPECT_FLOAT_EQ (r.getHighPass (1).frequency, 20.0f);
    EXPECT_EQ (r.getLowPass (0).kind, Corvane::VicanekFilter<double>::LowPass);
    EXPECT_FLOAT_EQ (r.getLowPass (1).frequency, 22050.0f);
    EXPECT_EQ (r.getProcessingMode(), Mode::Active);

    // The switch turns on at 0.5, inclusive.
    r.setParameterValue (LongPlateReverb::statusParameter, 0.49f);
    EXPECT_EQ (r.getProcessingMode(), Mode::Bypass);
    r.setParameterValue (LongPlateReverb::statusParameter, 0.5f);
    EXPECT_EQ (r.getProcessingMode(), Mode::Active);

    // Non-crossfaded values apply at once (at the next block) to both reverberators; filters follow.
    r.setParameterValue (LongPlateReverb::decayParameter, 0.2f);
    r.setParameterValue (LongPlateReverb::hpfFrequencyParameter, 1.0f);
    r.applyPendingSettings();
    // The active instance is checked on its left tank and the standby on its right, so a setting
    // that reached only one of the reverberators would show.
    EXPECT_NEAR (active.getAllpass (Reverb::tankLeft2).coefficient, 0.35, 1e-7);
    EXPECT_NEAR (r.getReverbCrossfader().getStandbyInstance().getAllpass (Reverb::tankRight2).coefficient, 0.35, 1e-7);
    EXPECT_FLOAT_EQ (r.getHighPass (0).frequency, 1000.0f);
}

TEST (LongPlateReverb, TimeAndPreDelayFadeOver500MsToASilentStartingReverberator)
{
    auto r = makeReverb();
    runBlocks (*r, 4);
    auto& fader = r->getReverbCrossfader();
    auto* before = &fader.getActiveInstance();

    r->setParameterValue (LongPlateReverb::timeParameter, (0.5f - 0.1f) / 0.9f);   // time scale 0.5
    r->setParameterValue (LongPlateReverb::preDelayParameter, 1.0f);              // 200 ms
    EXPECT_DOUBLE_EQ (before->getParameter (Reverb::timeScaleParameter), 1.0);     // queued, not applied
    // The first block takes both queued changes over and starts a single fade, with the new time
    // and pre-delay already set on the standby.
    runBlocks (*r, 1);
    EXPECT_TRUE (fader.isCrossfading());
    auto& standby = fader.getStandbyInstance();
    EXPECT_NEAR (standby.getParameter (Reverb::timeScaleParameter), 0.5, 1e-6);
    EXPECT_EQ (standby.getAllpass (0).line.getDelaySamples(), 106);
    EXPECT_EQ (standby.getExcursion(), 12);
    // 200 ms at 44100 Hz is 8820 samples; the line holds one more than its longest delay.
    EXPECT_EQ (standby.getPreDelayLine().getDelaySamples(), 8820);
    EXPECT_EQ (standby.getPreDelayLine().getCapacity(), 8821); // the room reserved for 200 ms, exactly

    // 22050 samples in all: 43 blocks of 512 make 22016, the 44th ends the fade and swaps roles.
    runBlocks (*r, 42);
    EXPECT_TRUE (fader.isCrossfading());
    runBlocks (*r, 1);
    EXPECT_FALSE (fader.isCrossfading());
    EXPECT_NE (&fader.getActiveInstance(), before);
    // The reverberator that faded out takes over the new settings, so the next fade starts from
    // two equal instances.
    EXPECT_NEAR (before->getParameter (Reverb::timeScaleParameter), 0.5, 1e-6); // made equal again

    // "Pre Delay" 0 gives one sample.
    r->setParameterValue (LongPlateReverb::preDelayParameter, 0.0f);
    // 44 blocks are 22528 samples, enough to complete this second fade of 22050, after which the
    // active instance carries the new delay.
    runBlocks (*r, 44);
    EXPECT_EQ (fader.getActiveInstance().getPreDelayLine().getDelaySamples(), 1);

    // A rate change restarts the fade length at the new rate.
    r->setSampleRate (48000.0f);
    // Half a second at the new rate: 0.5 * 48000.
    EXPECT_EQ (fader.getCrossfadeLength(), 24000);
    EXPECT_EQ (fader.getActiveInstance().getPreDelayLine().getSampleRate(), 48000.0f);
}

TEST (LongPlateReverb, DryAndWetMix)
{
    for (auto routing : { Routing::Mono, Routing::MonoToStereo, Routing::Stereo })
    {
        auto r = makeReverb (routing);
        r->setParameterValue (LongPlateReverb::wetLevelParameter, 0.0f);
        const int n = 700; // longer than the dry copies' first size: processed in pieces
        // The copies keep the input for comparison, since the stereo case overwrites its own
        // buffers.
        auto l = noise (n, 3), rr = noise (n, 4), ol = l, orr = rr;
        std::vector<double> outL (n), outR (n);
        if (routing == Routing::Mono)
            r->processMono (l.data(), outL.data(), n);
        else if (routing == Routing::MonoToStereo)
            r->processMonoToStereo (l.data(), outL.data(), outR.data(), n);
        else
            r->processStereo (l.data(), rr.data(), l.data(), rr.data(), n); // in place
        if (routing == Routing::Stereo)
        {
            // Exact equality: at wet 0 and dry 1 the mix must hand back the input bit for bit. In
            // place this works only if the dry signal is saved before the wet signal is written
            // over it.
            EXPECT_EQ (l, ol);
            EXPECT_EQ (rr, orr);
        }
        else
            EXPECT_EQ (outL, ol);
    }

    // Dry 0: only the filtered wet signal (it starts with silence for the reverberator's delays).
    auto r = makeReverb (Routing::Stereo);
    r->setParameterValue (LongPlateReverb::dryLevelParameter, 0.0f);
    std::vector<double> l (512, 0.0), rr (512, 0.0);
    l[0] = rr[0] = 1.0;
    r->processStereo (l.data(), rr.data(), l.data(), rr.data(), 512);
    // The impulse sits on this very sample, so a dry level set before the first block has to apply
    // at once; a glide down from 1 would let part of it through.
    EXPECT_EQ (l[0], 0.0);
}

TEST (LongPlateReverb, ProcessingAllocatesNothingWhileTimeAndPreDelayMove)
{
    auto r = makeReverb();
    runBlocks (*r, 2);
    auto l = noise (512, 5), rr = noise (512, 6);
    Corvane::Testing::AllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        // A new target comes every 2560 samples while a fade lasts 22050, so most changes arrive
        // during a running fade and have to be queued without touching the heap.
        if (block % 5 == 0)
        {
            r->setParameterValue (LongPlateReverb::timeParameter, float ((block / 5) % 11) / 10.0f);
            r->setParameterValue (LongPlateReverb::preDelayParameter, float ((block / 5) % 7) / 6.0f);
        }
        r->setParameterValue (LongPlateReverb::lpfFrequencyParameter, float (block % 10) / 10.0f);
        r->setParameterValue (LongPlateReverb::decayParameter, float (block % 3) / 10.0f);
        r->processStereo (l.data(), rr.data(), l.data(), rr.data(), 512);
    }
    // The 400 blocks are 204800 samples, long enough for nine complete fades inside the counted
    // stretch.
    EXPECT_EQ (counter.heapOperations(), 0u);
}

TEST (LongPlateReverb, MemoryResetAndRateChangeStopTheTail)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        auto r = makeReverb();
        runBlocks (*r, 4);
        if (variant == 0)
            r->resetMemory();
        else
        {
            r->setSampleRate (48000.0f);
            r->resetMemory(); // the owner clears the filters too
        }
        r->setParameterValue (LongPlateReverb::dryLevelParameter, 0.0f);
        std::vector<double> l (512, 0.0), rr (512, 0.0);
        r->processStereo (l.data(), rr.data(), l.data(), rr.data(), 512);
        // With silent input the output can hold only what is left of the old tail, so it must be
        // exactly zero, not merely quiet.
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_EQ (l[i], 0.0) << variant << " " << i;
    }
}

TEST (LongPlateReverb, WetPathIsTheReverberatorThroughEachChannelsFilters)
{
    // Oracle: a copy of the module's reverberator and of its four filters, run as separate objects
    // (reverberator, then high-pass and low-pass sample by sample per channel, then the dry/wet mix),
    // with filters set well inside the band so both shape the wet signal.
    auto r = makeReverb (Routing::Stereo);
    r->setParameterValue (LongPlateReverb::hpfFrequencyParameter, 0.6f);
    r->setParameterValue (LongPlateReverb::lpfFrequencyParameter, 0.2f);
    r->setParameterValue (LongPlateReverb::wetLevelParameter, 0.8f);
    r->setParameterValue (LongPlateReverb::dryLevelParameter, 0.6f);
    // Without this the filters copied below would still have their default frequencies, since new
    // values otherwise wait for the next block.
    r->applyPendingSettings();
    // Makes sure that both filters really shape the signal; at their range ends a missing or
    // swapped filter could go unnoticed.
    ASSERT_LT (r->getLowPass (0).frequency, 10000.0f);
    ASSERT_GT (r->getHighPass (1).frequency, 100.0f);

    // The copies must be taken before any audio runs, so that they start from the same empty
    // delays and filter states as the module.
    Reverb reverberator = r->getReverbCrossfader().getActiveInstance();
    Corvane::VicanekFilter<double> high[2] = { r->getHighPass (0), r->getHighPass (1) };
    Corvane::VicanekFilter<double> low[2] = { r->getLowPass (0), r->getLowPass (1) };
    const double wet = r->getWetLevel(), dry = r->getDryLevel();

    const int n = 512 * 12;
    auto inL = noise (n, 5), inR = noise (n, 6);
    std::vector<double> outL (n), outR (n), wetL (n), wetR (n);
    for (int done = 0; done < n; done += 512)
        r->processStereo (inL.data() + done, inR.data() + done, outL.data() + done, outR.data() + done, 512);
    // The copy gets the whole signal in one call while the module got twelve blocks, so the match
    // also shows that the block split does not change the sound.
    reverberator.process (inL.data(), inR.data(), wetL.data(), wetR.data(), n);
    for (int i = 0; i < n; ++i)
    {
        const double l = low[0].processSample (high[0].processSample (wetL[size_t (i)]));
        const double rr = low[1].processSample (high[1].processSample (wetR[size_t (i)]));
        ASSERT_NEAR (outL[size_t (i)], l * wet + dry * inL[size_t (i)], 1e-12) << i;
        ASSERT_NEAR (outR[size_t (i)], rr * wet + dry * inR[size_t (i)], 1e-12) << i;
    }
}

TEST (LongPlateReverb, ChangesUnderASteadySineGlideWithoutAStep)
{
    // A 220 Hz sine through the plate: each change between two blocks must leave the output as smooth as
    // steady playing (a jump of a level, or a cut to the dry signal, is a step of the output).
    struct Row
    {
        const char* what;
        void (*change) (LongPlateReverb&);
    };
    const Row rows[] = {
        { "wet level", [] (LongPlateReverb& r) { r.setParameterValue (LongPlateReverb::wetLevelParameter, 0.5f); } },
        { "dry level", [] (LongPlateReverb& r) { r.setParameterValue (LongPlateReverb::dryLevelParameter, 0.6f); } },
        { "status off", [] (LongPlateReverb& r) { r.setParameterValue (LongPlateReverb::statusParameter, 0.0f); } },
        { "master bypass", [] (LongPlateReverb& r) { r.setMasterProcessingMode (Mode::Bypass, true); } },
    };
    auto secondDifference = [] (const std::vector<double>& x, size_t from, size_t to) {
        double largest = 0.0;
        // Needs from >= 2. At a window's start the two earlier samples belong to the block before,
        // so a step right on the block boundary is seen.
        for (size_t i = from; i < to; ++i)
            largest = std::max (largest, std::abs (x[i] - 2.0 * x[i - 1] + x[i - 2]));
        // A smooth 220 Hz sine of peak 0.1 gives about 0.0001 here, while a jump shows at nearly
        // its full height: a dry level cut from 1 to 0.6 at the peak is a step of 0.04.
        return largest;
    };
    for (const Row& row : rows)
    {
        auto r = makeReverb (Routing::Mono);
        // Set before the first block, so that the change to 0.5 in the first row is a real one.
        r->setParameterValue (LongPlateReverb::wetLevelParameter, 0.22f);
        r->setParameterValue (LongPlateReverb::decayParameter, 0.5f);
        const int n = 256, blocks = 300, changeAt = 250;
        std::vector<double> y (size_t (n * blocks));
        for (int b = 0; b < blocks; ++b)
        {
            if (b == changeAt)
                row.change (*r);
            std::vector<double> x (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
                x[size_t (i)] = 0.1 * std::sin (2.0 * M_PI * 220.0 * (b * n + i) / 44100.0);
            r->processMono (x.data(), y.data() + b * n, n);
        }
        // Steady playing before the change and once it is over.
        const double steady = std::max (secondDifference (y, size_t ((changeAt - 40) * n), size_t (changeAt * n)),
                                         secondDifference (y, size_t ((blocks - 20) * n), size_t (blocks * n)));
        // Ten blocks of 256 samples, about 58 ms from the first changed sample.
        const double change = secondDifference (y, size_t (changeAt * n), size_t ((changeAt + 10) * n));
        EXPECT_LT (change, 1.5 * steady) << row.what;
    }
}

TEST (LongPlateReverb, SwitchedOffItFadesOutThenStartsFromSilence)
{
    auto r = makeReverb (Routing::Stereo);
    runBlocks (*r, 8);
    EXPECT_TRUE (r->isSounding());
    r->setParameterValue (LongPlateReverb::statusParameter, 0.0f);
    runBlocks (*r, 1); // 512 samples: the 10 ms fade is over
    // 10 ms are 441 samples, so the fade ends inside this one block and the reverberator may stop.
    EXPECT_FALSE (r->isSounding());
    r->setParameterValue (LongPlateReverb::statusParameter, 1.0f);
    r->setParameterValue (LongPlateReverb::dryLevelParameter, 0.0f);
    std::vector<double> l (512, 0.0), rr (512, 0.0);
    r->processStereo (l.data(), rr.data(), l.data(), rr.data(), 512);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_EQ (l[i], 0.0) << i;
}

TEST (LongPlateReverb, SwitchToggledEveryBlockTurnsItsFadeRoundWithoutAClick)
{
    // A 220 Hz sine through the plate, its switch flipped at every block for half a second: the fade turns
    // round where it stands, and the output above 4 kHz stays near steady playing's.
    for (const int n : { 64, 256, 512 })
    {
        auto r = makeReverb (Routing::Mono);
        r->setParameterValue (LongPlateReverb::wetLevelParameter, 0.22f);
        r->setParameterValue (LongPlateReverb::decayParameter, 0.5f);
        // Two seconds of steady playing, half a second of toggling, then 30 blocks to settle.
        const int steadyBlocks = 2 * 44100 / n, toggleBlocks = 44100 / 2 / n, blocks = steadyBlocks + toggleBlocks + 30;
        std::vector<double> y (size_t (n * blocks));
        for (int b = 0; b < blocks; ++b)
        {
            if (b >= steadyBlocks && b < steadyBlocks + toggleBlocks)
                r->setParameterValue (LongPlateReverb::statusParameter, (b - steadyBlocks) % 2 == 0 ? 0.0f : 1.0f);
            // The toggling can end switched off: blocks of 512 give 43 flips and the last, number
            // 42 from zero, sets 0. This leaves the switch on for the closing blocks whatever the
            // count.
            if (b == steadyBlocks + toggleBlocks)
                r->setParameterValue (LongPlateReverb::statusParameter, 1.0f);
            std::vector<double> x (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
                x[size_t (i)] = 0.1 * std::sin (2.0 * M_PI * 220.0 * (b * n + i) / 44100.0);
            r->processMono (x.data(), y.data() + b * n, n);
        }
        const auto e = Corvane::Testing::windowEnergiesAbove4kHz (y, 44100.0);
        // The index assumes that each energy covers 221 samples, about 5 ms. With blocks of 512
        // the toggling starts at sample 88064, in window 398.
        const size_t window = 221, first = size_t (steadyBlocks * n) / window;
        // The reference is the loudest of 39 windows, about 195 ms, and stops short of the window
        // just before the toggling.
        const double steady = *std::max_element (e.begin() + long (first) - 40, e.begin() + long (first) - 1);
        const double during = *std::max_element (e.begin() + long (first), e.end());
        // These are energies, hence the factor 10: 3 dB allows about twice the loudest steady
        // window.
        EXPECT_LT (10.0 * std::log10 (during / steady), 3.0) << n << " samples a block";
    }
}
