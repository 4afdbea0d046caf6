// Cost of the Super Reverb model per oversampled sample per channel at 176.4 kHz (4 x 44.1 kHz), the
// Newton work of its two per-sample triode stages, and the worst 64-sample block while a tone-stack
// knob moves every block. The two stages alone run as a breakdown.
#include "../../../../tests/externals/corvanelib/superreverb/ModelFixture.h"
#include "../../../../tests/externals/corvanelib/superreverb/ReferenceTriodeStage.h"

#include <framework/HDFullyBypassedCathodeTriodeStage.h>
#include <superreverb/SuperReverbTriodeModels.h>
#include "../../../../tests/support/GuitarSignal.h"
#include <support/BlockTiming.h>
#include "../../../../tests/support/ScopedFlushDenormals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using CorvaneLib::SuperReverb;

namespace
{
constexpr float fs = 176400.0f;
constexpr int blockSize = 64;

std::vector<double> guitar (double peak) { return Corvane::Testing::guitarSignal (fs, peak, 1.0); }

void nanosecondsPerSample (benchmark::State& state, double samples)
{
    state.counters["ns/sample"] =
        benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void newtonCounters (benchmark::State& state, const SuperReverb::NewtonStatistics& s)
{
    state.counters["newton_mean"] = s.samples > 0 ? double (s.iterations) / double (s.samples) : 0.0;
    state.counters["newton_max"] = s.maxIterations;
    state.counters["newton_cap_hits"] = double (s.capHits);
}

/** Whole model, 64-sample blocks; knobMoves: the "Treble" row sweeps every block. */
void runModel (benchmark::State& state, double peak, bool knobMoves)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = SuperReverbTesting::makeModel (fs);
    model->setParameterValue (2, 0.7f); // a gain where the preamp starts to work
    const auto signal = guitar (peak);
    std::vector<double> buffer (blockSize);
    size_t position = 0;
    double worst = 0.0, knob = 0.0;
    long long blocks = 0;
    model->clearNewtonStatistics();
    for (auto _ : state)
    {
        for (int b = 0; b < 64; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                buffer[static_cast<size_t> (i)] = signal[position];
                position = position + 1 == signal.size() ? 0 : position + 1;
            }
            const auto start = std::chrono::steady_clock::now();
            if (knobMoves)
            {
                knob = knob >= 1.0 ? 0.0 : knob + 0.01;
                model->setParameterValue (6, static_cast<float> (knob));
            }
            model->processMono (buffer.data(), buffer.data(), blockSize);
            const double elapsed = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            worst = std::max (worst, elapsed);
            ++blocks;
            benchmark::DoNotOptimize (buffer.data());
        }
    }
    nanosecondsPerSample (state, double (blocks) * blockSize);
    newtonCounters (state, model->getNewtonStatistics());
    state.counters["worst_block_us"] = worst;
    state.counters["block_period_us"] = 1e6 * blockSize / fs;
}
} // namespace

static void BM_SuperReverb_Guitar (benchmark::State& state) { runModel (state, 0.5, false); }
BENCHMARK (BM_SuperReverb_Guitar);

static void BM_SuperReverb_Guitar12dB (benchmark::State& state) { runModel (state, 0.5 * 3.981, false); }
BENCHMARK (BM_SuperReverb_Guitar12dB);

static void BM_SuperReverb_TrebleMovesEveryBlock (benchmark::State& state) { runModel (state, 0.5, true); }
BENCHMARK (BM_SuperReverb_TrebleMovesEveryBlock);

/** A preset change before every block: the channel volume, tone, presence and master volume knobs move at
    once (each network recomputes once for them), with the worst block against the block's budget. */
static void BM_SuperReverb_PresetSwitchEveryBlock (benchmark::State& state)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto model = SuperReverbTesting::makeModel (fs);
    const auto timing = Corvane::Testing::timePresetSwitches (*model, fs, {2, 4, 5, 6, 7, 8}, blockSize,
                                                              [&] { return state.KeepRunning(); });
    state.counters["ns/sample"] = timing.meanNanosecondsPerSample;
    state.counters["worst_block_us"] = timing.worstBlockNanoseconds / 1000.0;
    state.counters["block_period_us"] = 1e6 * blockSize / fs;
}
BENCHMARK (BM_SuperReverb_PresetSwitchEveryBlock);

/** One preamp stage on its own, settled first, on the guitar signal. */
template <typename Stage>
void runStage (benchmark::State& state, Stage& stage)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    for (int i = 0; i < 200000; ++i)
        stage.process (0.0);
    const auto signal = guitar (0.5);
    size_t position = 0;
    double sink = 0;
    long long samples = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 4096; ++i)
        {
            sink += stage.process (signal[position]);
            position = position + 1 == signal.size() ? 0 : position + 1;
        }
        samples += 4096;
        benchmark::DoNotOptimize (sink);
    }
    nanosecondsPerSample (state, double (samples));
}

// Breakdown: the first preamp stage alone on the same signal ...
static void BM_SuperReverb_FirstTriodeStageAlone (benchmark::State& state)
{
    CorvaneLib::HDFullyBypassedCathodeTriodeStage stage (CorvaneLib::SuperReverbTriodeModels::set.hdModel, fs, 410.0,
                                                         68e3, 100e3, 1500.0, 100e3, 25e-6, 1e-6);
    runStage (state, stage);
}
BENCHMARK (BM_SuperReverb_FirstTriodeStageAlone);

// ... and the reference: the same stage with every Newton step solved as the full 4 x 4 system.
static void BM_SuperReverb_FirstTriodeStageFullSystemReference (benchmark::State& state)
{
    SuperReverbTesting::ReferenceTriodeStage stage (CorvaneLib::SuperReverbTriodeModels::set.hdModel, fs, 410.0, 68e3,
                                                    100e3, 1500.0, 100e3, 25e-6, 1e-6);
    runStage (state, stage);
}
BENCHMARK (BM_SuperReverb_FirstTriodeStageFullSystemReference);
