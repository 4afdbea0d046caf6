// The JCM800 model at 176.4 kHz (4 x 44.1 kHz oversampling) in 64-sample blocks on a guitar-like
// signal: nanoseconds per sample per channel, the first triode's Newton work, and the worst block while
// a tone-stack knob moves every block (each move refactors the stack and starts a crossfade).
#include <jcm800/Jcm800.h>

#include <support/GuitarSignal.h>
#include <support/ScopedFlushDenormals.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using CorvaneLib::Jcm800;

constexpr float rate = 176400.0f;
constexpr int blockSize = 64;

enum class Knob
{
    still,
    bassMoving
};

// Measures two times: the benchmark's own clock covers the whole loop body and gives ns/sample,
// while a stopwatch around processMono alone gives the worst block.
void runModel (benchmark::State& state, float mode, Knob knob, double peak)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    const auto signal = Corvane::Testing::guitarSignal (rate, peak, 0.5);
    Jcm800 model (rate);
    model.setParameterValue (Jcm800::modeRow, mode);
    // Comes after construction and the mode change, so the Newton counters cover only the blocks
    // of the timed loop.
    model.clearNewtonStatistics();

    std::vector<double> block (blockSize);
    size_t position = 0;
    std::int64_t blocks = 0;
    double worstBlock = 0;
    for (auto _ : state)
    {
        // Sweeps the knob between 0.05 and 0.95, one cycle in about 628 blocks, by at most 0.0045
        // per block. The call lies before the stopwatch starts, so the worst block includes only
        // the work done inside processMono.
        if (knob == Knob::bassMoving)
            model.setParameterValue (Jcm800::bassRow, float (0.5 + 0.45 * std::sin (0.01 * double (blocks))));
        for (auto& x : block)
        {
            x = signal[position];
            position = position + 1 == signal.size() ? 0 : position + 1;
        }
        const auto start = std::chrono::steady_clock::now();
        model.processMono (block.data(), block.data(), blockSize);
        const double elapsed = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        // A running maximum, so a single interruption by the system is enough to raise it.
        worstBlock = std::max (worstBlock, elapsed);
        benchmark::DoNotOptimize (block.data());
        ++blocks;
    }

    const auto& newton = model.getNewtonStatistics();
    const double samples = double (blocks) * blockSize;
    state.counters["ns/sample"] =
        benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst block us"] = worstBlock * 1e-3;
    // The time one block lasts in real time: 1e6 * 64 / 176400 is about 363 us. A worst block
    // above this would miss a real-time deadline at this block size.
    state.counters["block budget us"] = 1e6 * blockSize / rate;
    state.counters["newton mean"] = newton.mean();
    state.counters["newton max"] = newton.maxIterations;
    state.counters["newton cap hits"] = double (newton.capHits);
    state.SetItemsProcessed (std::int64_t (samples));
}

void BM_Jcm800_HighInput_KnobStill (benchmark::State& state) { runModel (state, 1.0f, Knob::still, 0.5); }
void BM_Jcm800_HighInput_BassMovingEveryBlock (benchmark::State& state) { runModel (state, 1.0f, Knob::bassMoving, 0.5); }
// Six times the peak of the other runs, with the same knob movement as the run above.
void BM_Jcm800_HighInput_HotInput_BassMoving (benchmark::State& state) { runModel (state, 1.0f, Knob::bassMoving, 3.0); }
void BM_Jcm800_LowInput_BassMovingEveryBlock (benchmark::State& state) { runModel (state, 0.0f, Knob::bassMoving, 0.5); }

void BM_Jcm800_Construction (benchmark::State& state)
{
    for (auto _ : state)
    {
        // The model is destroyed at the end of each pass, so the measured time covers destruction
        // as well as construction.
        Jcm800 model (rate);
        benchmark::DoNotOptimize (&model);
        // Overwritten on every pass, so the report shows the last model's count.
        state.counters["warm-up iterations"] = double (model.getWarmUpIterations());
    }
}

BENCHMARK (BM_Jcm800_HighInput_KnobStill)->MinTime (1.0);
BENCHMARK (BM_Jcm800_HighInput_BassMovingEveryBlock)->MinTime (1.0);
BENCHMARK (BM_Jcm800_HighInput_HotInput_BassMoving)->MinTime (1.0);
BENCHMARK (BM_Jcm800_LowInput_BassMovingEveryBlock)->MinTime (1.0);
BENCHMARK (BM_Jcm800_Construction)->Unit (benchmark::kMillisecond);

} // namespace
