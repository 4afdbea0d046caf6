// Cost per sample of the chain's effects at 44.1 kHz, in mono and stereo, blocks of 256 samples.
// The "per_sample" counter is the time per sample of one channel layout (seconds; shown as ns).

#include <corvane_audio/dsp/PingPongDelayEffect.h>
#include <corvane_dsp/PeakDetector.h>
#include <models/GuitarTuner.h>
#include <models/LongPlateReverb.h>
#include <models/NoiseGate.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float rate = 44100.0f;
constexpr int blockSize = 256;

using EffectBench::flushDenormals;

// One block of input and output, reused by each iteration. The sines don't fit a whole number of
// periods into 256 samples, so every repeat restarts their phase at zero while the effect's own
// state carries on across the join.
struct Signal
{
    std::vector<double> left, right, outLeft, outRight;
    Signal()
        : left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // 0.0627 radians per sample is about 440 Hz at 44.1 kHz, plus a weak partial near 11.9
            // kHz. The right side's 0.0531 is about 373 Hz, so the two channels differ.
            left[size_t (i)] = 0.3 * std::sin (0.0627 * i) + 0.01 * std::sin (1.7 * i);
            right[size_t (i)] = 0.3 * std::sin (0.0531 * i);
        }
    }
};

// Counts frames, not channel samples, so a stereo figure covers both channels: a stereo block that
// takes 25.6 us reports 100 ns, not 50.
void report (benchmark::State& state)
{
    EffectBench::reportPerSample (state, blockSize);
}

// The caller constructs p and sets its parameters first; the block size and routing are set here,
// before the timed loop starts.
template <typename P>
void run (benchmark::State& state, P& p, bool stereo)
{
    // The mode belongs to the calling thread and is not restored, so it stays on for benchmarks
    // that run later on the same thread.
    flushDenormals();
    Signal s;
    p.setBlockSize (blockSize);
    // Must agree with the process call chosen in the loop, as both follow from the same flag.
    p.setRoutingMode (stereo ? Corvane::AudioProcessor::RoutingMode::Stereo : Corvane::AudioProcessor::RoutingMode::Mono);
    for (auto _ : state)
    {
        if (stereo)
            p.processStereo (s.left.data(), s.right.data(), s.outLeft.data(), s.outRight.data(), blockSize);
        else
            p.processMono (s.left.data(), s.outLeft.data(), blockSize);
        benchmark::DoNotOptimize (s.outLeft.data());
    }
    report (state);
}

void BM_GuitarTuner (benchmark::State& state)
{
    Corvane::GuitarTuner t ("Guitar Tuner", rate);
    t.setParameterValue (Corvane::GuitarTuner::statusParameter, 1.0f);
    // Only the argument 2 selects stereo; any other value would run mono.
    run (state, t, state.range (0) == 2);
}
BENCHMARK (BM_GuitarTuner)->Arg (1)->Arg (2)->ArgName ("channels");

void BM_NoiseGate (benchmark::State& state)
{
    // The application runs one gate per channel.
    flushDenormals();
    // Both gates are built and set up even for one channel, but that happens outside the timed
    // loop; the right one costs time only when stereo calls it.
    Corvane::NoiseGate left ("Noise Gate", rate), right ("Noise Gate", rate);
    for (auto* g : { &left, &right })
    {
        g->setBlockSize (blockSize);
        g->setParameterValue (Corvane::NoiseGate::thresholdParameter, 0.5f);
    }
    Signal s;
    const bool stereo = state.range (0) == 2;
    for (auto _ : state)
    {
        left.processMono (s.left.data(), s.outLeft.data(), blockSize);
        if (stereo)
            right.processMono (s.right.data(), s.outRight.data(), blockSize);
        benchmark::DoNotOptimize (s.outLeft.data());
    }
    report (state);
}
BENCHMARK (BM_NoiseGate)->Arg (1)->Arg (2)->ArgName ("channels");

void BM_PingPongDelay (benchmark::State& state)
{
    Corvane::PingPongDelayEffect<double> d ("Ping Pong Delay", 8, 0.01, 1000.0, rate);
    // The parameter is picked by its bare index, so this line depends on the effect's parameter
    // order.
    d.setParameterValue (1, 0.37f);
    run (state, d, state.range (0) == 2);
}
BENCHMARK (BM_PingPongDelay)->Arg (1)->Arg (2)->ArgName ("channels");

void BM_LongPlateReverb (benchmark::State& state)
{
    Corvane::LongPlateReverb r ("Long Plate Reverb", rate);
    // No parameter is set, so this measures the state the constructor leaves, with "Time"
    // untouched during the loop.
    run (state, r, state.range (0) == 2);
}
BENCHMARK (BM_LongPlateReverb)->Arg (1)->Arg (2)->ArgName ("channels");

void BM_LongPlateReverbCrossfading (benchmark::State& state)
{
    // Both reverberators run while "Time" fades: the worst case of the module.
    Corvane::LongPlateReverb r ("Long Plate Reverb", rate);
    int blocks = 0;
    float time = 1.0f;
    flushDenormals();
    Signal s;
    r.setBlockSize (blockSize);
    r.setRoutingMode (state.range (0) == 2 ? Corvane::AudioProcessor::RoutingMode::Stereo : Corvane::AudioProcessor::RoutingMode::Mono);
    for (auto _ : state)
    {
        // The counter advances only on blocks that find no fade running, because && stops at the
        // first test. Count 0 starts a fade, the first free block after it (count 1) passes
        // unchanged, and count 2 starts the next, so the mean includes a few blocks without a
        // fade.
        if (! r.getReverbCrossfader().isCrossfading() && blocks++ % 2 == 0)
        {
            // Exact comparison works because time only ever holds 1.0 or 0.5, both exact in
            // binary; each change therefore gives a new value.
            time = time == 1.0f ? 0.5f : 1.0f;
            r.setParameterValue (Corvane::LongPlateReverb::timeParameter, time);
        }
        if (state.range (0) == 2)
            r.processStereo (s.left.data(), s.right.data(), s.outLeft.data(), s.outRight.data(), blockSize);
        else
            r.processMono (s.left.data(), s.outLeft.data(), blockSize);
        benchmark::DoNotOptimize (s.outLeft.data());
    }
    report (state);
}
BENCHMARK (BM_LongPlateReverbCrossfading)->Arg (1)->Arg (2)->ArgName ("channels");

void BM_PeakDetectorMeters (benchmark::State& state)
{
    // Two meters are built whatever the argument, so channels must not exceed 2.
    std::vector<Corvane::PeakDetector<float>> meters (2, Corvane::PeakDetector<float> (rate, 200.0f));
    std::vector<float> block (blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[size_t (i)] = 0.5f * std::sin (0.05f * float (i));
    const int channels = int (state.range (0));
    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
            meters[size_t (c)].rectifyAndProcess (block.data(), blockSize);
        benchmark::DoNotOptimize (meters[0].getMemory());
    }
    report (state);
}
BENCHMARK (BM_PeakDetectorMeters)->Arg (1)->Arg (2)->ArgName ("channels");

// A stereo pair of meters, three ways over the same blocks: "0" one sample at a time through the
// published single-sample form (how the block used to feed its meters; the reference), "1" the block
// form on each meter, "2" both meters side by side in one pass. All three give the same memories.
void BM_StereoMeterPair (benchmark::State& state)
{
    Corvane::PeakDetector<float> left (rate, 200.0f), right (rate, 200.0f);
    std::vector<float> l (blockSize), r (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        l[size_t (i)] = 0.5f * std::sin (0.05f * float (i));
        r[size_t (i)] = 0.4f * std::sin (0.07f * float (i));
    }
    const int form = int (state.range (0));
    for (auto _ : state)
    {
        if (form == 0)
        {
            // The single-sample form is handed magnitudes, so the caller rectifies here; the block
            // forms take the signed samples.
            for (int i = 0; i < blockSize; ++i)
                left.process (std::abs (l[size_t (i)]));
            for (int i = 0; i < blockSize; ++i)
                right.process (std::abs (r[size_t (i)]));
        }
        else if (form == 1)
        {
            left.rectifyAndProcess (l.data(), blockSize);
            right.rectifyAndProcess (r.data(), blockSize);
        }
        else
        {
            Corvane::PeakDetector<float>::rectifyAndProcessPair (left, l.data(), right, r.data(), blockSize);
        }
        // Both memories are used as results, so the compiler can't drop the work of either meter
        // in any form.
        benchmark::DoNotOptimize (left.getMemory());
        benchmark::DoNotOptimize (right.getMemory());
    }
    report (state);
}
BENCHMARK (BM_StereoMeterPair)->Arg (0)->Arg (1)->Arg (2)->ArgName ("form");
} // namespace
