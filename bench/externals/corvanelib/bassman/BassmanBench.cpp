// Per-sample cost of the Bassman model at 176.4 kHz (4 x 44.1 kHz oversampling), per oversampled sample
// of one channel, with the Newton work of its input stage: mean and largest iteration count per sample
// and the samples whose solve ran out of budget (restarts at the cap).
#include <bassman/Bassman.h>

#include <framework/ScopedFlushToZero.h>

#include <support/GuitarSignal.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace CorvaneLib;

namespace
{
constexpr double fs = 176400.0;
constexpr int blockSize = 512;

void runModel (benchmark::State& state, int mode)
{
    ScopedFlushToZero flush;
    Bassman model (static_cast<float> (fs));
    model.setParameterValue (Bassman::modeRow, mode == 0 ? 0.0f : 1.0f);
    model.setParameterValue (Bassman::gainRow, 0.8f);
    const auto input = Corvane::Testing::guitarSignal (fs, double (state.range (0)) / 10.0);
    std::vector<double> out (blockSize);
    size_t position = 0;
    long samples = 0, iterations = 0, restartedSamples = 0;
    int largest = 0;
    for (auto _ : state)
    {
        if (position + blockSize > input.size())
            position = 0;
        model.processMono (const_cast<double*> (input.data() + position), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
        position += blockSize;
        // Newton statistics of the block's last sample (the per-sample loop stays untouched).
        const auto& stage = model.getInputStage();
        iterations += stage.getLastIterationCount();
        restartedSamples += stage.getLastRestartCount() >= 4 ? 1 : 0;
        largest = std::max (largest, stage.getLastIterationCount());
        ++samples;
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] =
        benchmark::Counter (double (state.iterations()) * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["newton_mean_last"] = double (iterations) / double (std::max (1L, samples));
    state.counters["newton_max_last"] = largest;
    state.counters["cap_hits_last"] = double (restartedSamples);
}

// The input stage alone on the same signals, with full per-sample Newton statistics.
void runInputStage (benchmark::State& state)
{
    ScopedFlushToZero flush;
    Bassman model (static_cast<float> (fs));
    auto& stage = model.getInputStage();
    const auto input = Corvane::Testing::guitarSignal (fs, double (state.range (0)) / 10.0);
    size_t position = 0;
    long samples = 0, iterations = 0, capHits = 0;
    int largest = 0;
    for (auto _ : state)
    {
        double acc = 0;
        for (int i = 0; i < blockSize; ++i)
        {
            if (position >= input.size())
                position = 0;
            acc += stage.process (input[position++]);
            iterations += stage.getLastIterationCount();
            largest = std::max (largest, stage.getLastIterationCount());
            capHits += stage.getLastRestartCount() >= 4 ? 1 : 0;
        }
        benchmark::DoNotOptimize (acc);
        samples += blockSize;
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter (double (samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["newton_mean"] = double (iterations) / double (std::max (1L, samples));
    state.counters["newton_max"] = largest;
    state.counters["cap_hits"] = double (capHits);
}

void BM_BassmanNormal (benchmark::State& state) { runModel (state, 0); }
void BM_BassmanBright (benchmark::State& state) { runModel (state, 1); }
} // namespace

// Argument: input peak in tenths of a volt (0.1 V clean, 1 V driven, 5 V hard).
BENCHMARK (BM_BassmanNormal)->Arg (1)->Arg (10)->Arg (50);
BENCHMARK (BM_BassmanBright)->Arg (1)->Arg (10)->Arg (50);
BENCHMARK (runInputStage)->Name ("BM_BassmanInputStage")->Arg (1)->Arg (10)->Arg (50);
