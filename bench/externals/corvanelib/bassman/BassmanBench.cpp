// Per-sample cost of the Bassman model at 176.4 kHz (4 x 44.1 kHz oversampling), per oversampled sample
// of one channel, with the Newton work of its input stage: mean and largest iteration count per sample
// and the samples whose solve ran out of budget (restarts at the cap).
#include <bassman/Bassman.h>

#include <framework/LinearSystem.h>
#include <framework/ScopedFlushToZero.h>

#include <support/GuitarSignal.h>
#include <support/BlockTiming.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// One Newton step's linear solve of the input stage: the stage's own elimination against plain dense
// Gaussian elimination of the same 6 x 6 system (the reference), on conductances of the stage's size
// at 176.4 kHz.
using Stage = HDCommonFullyBypassedCathodeParallelTriodesStage;
Stage::NewtonSystem typicalSystem()
{
    const double gGP = 2 * fs * 2.4e-12, gK = 2 * fs * 2.5e-4, gC = 2 * fs * 1e-6;
    const double gm = 1.6e-3, gp = 1.6e-5;
    Stage::NewtonSystem s{};
    s.j00 = -1 / 68e3 - gGP, s.j01 = gGP, s.j02 = 0;
    s.j10 = -gm + gGP, s.j11 = -1e-5 - gp - gGP - gC, s.j12 = gm + gp, s.j13 = gC;
    s.j20 = gm, s.j21 = gp, s.j22 = -2 * (gm + gp) - 1 / 820.0 - gK, s.j24 = gp;
    s.j31 = gC, s.j33 = -gC - 1e-6;
    s.j42 = gm + gp, s.j44 = -1e-5 - gp - gGP - gC, s.j45 = gC;
    s.j54 = gC, s.j55 = -gC - 1e-6;
    const double f[6] = {1e-6, -2e-5, 3e-5, 1e-7, -4e-6, 2e-7};
    for (int k = 0; k < 6; ++k)
        s.F[k] = f[k];
    s.inverse33 = 1 / s.j33;
    s.inverse55 = 1 / s.j55;
    return s;
}

void BM_NewtonStepStructured (benchmark::State& state)
{
    auto system = typicalSystem();
    double dx[6];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (system);
        Stage::solveNewtonStep (system, dx);
        benchmark::DoNotOptimize (dx);
    }
}

void BM_NewtonStepDenseReference (benchmark::State& state)
{
    const auto s = typicalSystem();
    for (auto _ : state)
    {
        double J[6][6] = {
            {s.j00, s.j01, s.j02, 0, 0, 0},     {s.j10, s.j11, s.j12, s.j13, 0, 0},
            {s.j20, s.j21, s.j22, 0, s.j24, 0}, {0, s.j31, 0, s.j33, 0, 0},
            {0, 0, s.j42, 0, s.j44, s.j45},     {0, 0, 0, 0, s.j54, s.j55},
        };
        double F[6] = {s.F[0], s.F[1], s.F[2], s.F[3], s.F[4], s.F[5]};
        double dx[6];
        benchmark::DoNotOptimize (J);
        LinearSystem<6>::solve (J, F, dx);
        benchmark::DoNotOptimize (dx);
    }
}

/** A knob moves every block (steps of 0.01, wrapping), the normal channel on the driven guitar signal:
    the cost of following a knob (a new network set, the cascade's crossfade or the volume glide), with
    the worst block against the block's real-time budget. Argument: the row. */
void runMovingKnob (benchmark::State& state)
{
    ScopedFlushToZero flush;
    const int row = int (state.range (0));
    Bassman model (static_cast<float> (fs));
    model.setParameterValue (Bassman::gainRow, 0.8f);
    double knob = 0.0;
    const auto timing = Corvane::Testing::timeBlocks (
        model, Corvane::Testing::guitarSignal (fs, 1.0), blockSize, [&] { return state.KeepRunning(); }, [&] (long) {
            knob = knob >= 1.0 ? 0.0 : knob + 0.01;
            model.setParameterValue (row, static_cast<float> (knob));
        });
    state.counters["ns_per_sample"] = timing.meanNanosecondsPerSample;
    state.counters["worst_block_us"] = timing.worstBlockNanoseconds / 1000.0;
    state.counters["block_budget_us"] = 1e6 * blockSize / fs;
}

/** A preset change before every block: all tone, volume and power-amplifier knobs move at once (each
    network recomputes once for them), with the worst block against the block's real-time budget. */
void BM_BassmanPresetSwitchEveryBlock (benchmark::State& state)
{
    ScopedFlushToZero flush;
    Bassman model (static_cast<float> (fs));
    const auto timing = Corvane::Testing::timePresetSwitches (
        model, fs,
        {Bassman::gainRow, Bassman::bassRow, Bassman::midsRow, Bassman::trebleRow, Bassman::presenceRow,
         Bassman::volumeRow},
        blockSize, [&] { return state.KeepRunning(); });
    state.counters["ns_per_sample"] = timing.meanNanosecondsPerSample;
    state.counters["worst_block_us"] = timing.worstBlockNanoseconds / 1000.0;
    state.counters["block_budget_us"] = 1e6 * blockSize / fs;
}

void BM_BassmanNormal (benchmark::State& state) { runModel (state, 0); }
void BM_BassmanBright (benchmark::State& state) { runModel (state, 1); }
} // namespace

// Argument: input peak in tenths of a volt (0.1 V clean, 1 V driven, 5 V hard).
BENCHMARK (BM_BassmanNormal)->Arg (1)->Arg (10)->Arg (50);
BENCHMARK (BM_BassmanBright)->Arg (1)->Arg (10)->Arg (50);
BENCHMARK (runMovingKnob)
    ->Name ("BM_BassmanKnobMovesEveryBlock")
    ->Arg (Bassman::trebleRow)
    ->Arg (Bassman::volumeRow)
    ->Arg (Bassman::gainRow)
    ->ArgName ("row");
BENCHMARK (BM_BassmanPresetSwitchEveryBlock);
BENCHMARK (runInputStage)->Name ("BM_BassmanInputStage")->Arg (1)->Arg (10)->Arg (50);
BENCHMARK (BM_NewtonStepStructured);
BENCHMARK (BM_NewtonStepDenseReference);
