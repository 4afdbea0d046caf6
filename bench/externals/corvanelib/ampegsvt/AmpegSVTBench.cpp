// Cost of the bass amplifier model per oversampled sample (one channel at 176.4 kHz): steady processing
// with fixed controls, and processing while a control of a factorised network (bass, gain or mids) moves
// every block, with the worst block against the block's real-time budget. No outside implementation of
// the same circuit exists to run beside it, so the figures stand on their own.

#include <ampegsvt/AmpegSVT.h>
#include <framework/ScopedFlushToZero.h>
#include <support/BlockTiming.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr float benchRate = 176400.0f;
constexpr int blockSize = 256;

std::vector<double> testSignal (int n)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = 0.4 * std::sin (2.0 * 3.141592653589793 * 82.4 * i / benchRate)
                        + 0.2 * std::sin (2.0 * 3.141592653589793 * 247.0 * i / benchRate);
    return x;
}

void steadyProcessing (benchmark::State& state)
{
    CorvaneLib::ScopedFlushToZero flush;
    CorvaneLib::AmpegSVT model (benchRate);
    const auto signal = testSignal (blockSize * 64);
    std::vector<double> block (blockSize);
    size_t offset = 0;
    double total = 0;
    for (auto _ : state)
    {
        std::copy_n (signal.begin() + long (offset), blockSize, block.begin());
        const auto start = std::chrono::steady_clock::now();
        model.processMono (block.data(), block.data(), blockSize);
        total += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (block.data());
        offset = (offset + blockSize) % signal.size();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/sample"] = total / (double (state.iterations()) * blockSize);
}

/** A knob of a wrapped network moves every block (0.05 steps, wrapping). */
void movingKnob (benchmark::State& state)
{
    CorvaneLib::ScopedFlushToZero flush;
    const int row = int (state.range (0));
    CorvaneLib::AmpegSVT model (benchRate);
    const auto timing = Corvane::Testing::timeBlocks (
        model, testSignal (blockSize * 64), blockSize, [&] { return state.KeepRunning(); },
        [&] (long block) { model.setParameterValue (row, float (block % 21) / 20.0f); });
    state.counters["ns/sample"] = timing.meanNanosecondsPerSample;
    state.counters["worst block us"] = timing.worstBlockNanoseconds / 1000.0;
    state.counters["block budget us"] = 1e6 * blockSize / benchRate;
}

/** A preset change before every block: gain, tone and mid knobs move at once (each factorised network
    recomputes once for them), with the worst block against the block's budget. */
void presetSwitch (benchmark::State& state)
{
    CorvaneLib::ScopedFlushToZero flush;
    CorvaneLib::AmpegSVT model (benchRate);
    using A = CorvaneLib::AmpegSVT;
    const auto timing = Corvane::Testing::timePresetSwitches (
        model, benchRate, {A::gain, A::bass, A::mids, A::midRange, A::treble, A::volumeRow}, blockSize,
        [&] { return state.KeepRunning(); });
    state.counters["ns/sample"] = timing.meanNanosecondsPerSample;
    state.counters["worst block us"] = timing.worstBlockNanoseconds / 1000.0;
    state.counters["block budget us"] = 1e6 * blockSize / benchRate;
}
} // namespace

BENCHMARK (steadyProcessing)->Unit (benchmark::kMicrosecond);
BENCHMARK (presetSwitch)->Unit (benchmark::kMicrosecond);
BENCHMARK (movingKnob)
    ->Arg (CorvaneLib::AmpegSVT::bass)
    ->Arg (CorvaneLib::AmpegSVT::gain)
    ->Arg (CorvaneLib::AmpegSVT::mids)
    ->ArgName ("row")
    ->Unit (benchmark::kMicrosecond);
