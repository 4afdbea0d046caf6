// Cost of the two-channel amplifier model per oversampled sample (one channel, 176.4 kHz), with the
// Newton work of its input stage; the worst 64-sample block while a tone-stack knob moves every block;
// and, as the reference in the same run, the bare Newton-solved input stage on the same input.


#include <plexi1987/Plexi1987.h>
#include <plexi1987/Plexi1987TriodeModels.h>

#include <framework/ScopedFlushToZero.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace CorvaneLib;

namespace
{

constexpr float benchRate = 176400.0f;
constexpr int blockSize = 64;

/** A guitar-like test signal: a decaying chord, repeated, at a level that drives the preamp. */
std::vector<double> makeInput (int n, double amplitude)
{
    std::vector<double> x (static_cast<size_t> (n));
    const double f[] = {82.4, 123.5, 164.8, 207.7, 246.9, 329.6};
    for (int i = 0; i < n; ++i)
    {
        const double t = double (i % 88200) / benchRate;
        double s = 0;
        for (double hz : f)
            s += std::sin (2.0 * 3.14159265358979323846 * hz * t);
        x[size_t (i)] = amplitude * std::exp (-2.0 * t) * s / 6.0;
    }
    return x;
}

std::unique_ptr<Plexi1987> makeModel (float gain, float channel)
{
    auto model = std::make_unique<Plexi1987> (benchRate);
    model->setParameterValue (Plexi1987::channelRow, channel);
    model->setParameterValue (Plexi1987::gainRow, gain);
    model->setParameterValue (Plexi1987::volumeRow, 0.7f);
    return model;
}

void reportNewton (benchmark::State& state, const Plexi1987::NewtonStatistics& s)
{
    state.counters["newton_mean"] = s.mean();
    state.counters["newton_max"] = s.maxIterations;
    state.counters["newton_cap_hits"] = double (s.capHits);
}

void setNsPerSample (benchmark::State& state, double samples)
{
    state.SetItemsProcessed (int64_t (samples));
    state.counters["ns/sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Steady processing in 64-sample blocks. Arguments: gain knob in percent, channel. */
void BM_Plexi1987 (benchmark::State& state)
{
    ScopedFlushToZero flushToZero;
    auto model = makeModel (float (state.range (0)) / 100.0f, float (state.range (1)));
    const auto input = makeInput (88200, 0.5);
    std::vector<double> buffer (blockSize);
    size_t position = 0;
    model->resetNewtonStatistics();
    for (auto _ : state)
    {
        std::copy_n (input.begin() + long (position), blockSize, buffer.begin());
        position = (position + blockSize) % (input.size() - blockSize);
        model->processMono (buffer.data(), buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
    }
    setNsPerSample (state, double (state.iterations()) * blockSize);
    reportNewton (state, model->getNewtonStatistics());
}
BENCHMARK (BM_Plexi1987)->ArgNames ({"gain%", "bright"})->Args ({20, 0})->Args ({50, 0})->Args ({100, 0})->Args ({100, 1});

/** Every block moves a tone-stack knob (bass, then treble), so the cascade refactorises and crossfades
    all the time; reports the mean and the worst block. */
void BM_Plexi1987_ToneKnobMovingEveryBlock (benchmark::State& state)
{
    ScopedFlushToZero flushToZero;
    auto model = makeModel (0.6f, 0.0f);
    const auto input = makeInput (88200, 0.5);
    std::vector<double> buffer (blockSize);
    size_t position = 0;
    int step = 0;
    double worst = 0, total = 0;
    int64_t blocks = 0;
    std::vector<double> times;
    times.reserve (1 << 20);
    model->resetNewtonStatistics();
    for (auto _ : state)
    {
        std::copy_n (input.begin() + long (position), blockSize, buffer.begin());
        position = (position + blockSize) % (input.size() - blockSize);
        const auto start = std::chrono::steady_clock::now();
        model->setParameterValue (step % 2 == 0 ? Plexi1987::bassRow : Plexi1987::trebleRow,
                                  0.5f + 0.45f * float (std::sin (0.05 * step)));
        model->processMono (buffer.data(), buffer.data(), blockSize);
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.data());
        worst = std::max (worst, ns);
        total += ns;
        if (times.size() < times.capacity())
            times.push_back (ns);
        ++blocks;
        ++step;
    }
    setNsPerSample (state, double (state.iterations()) * blockSize);
    // The single worst block includes whatever the OS did meanwhile; the 99.9th percentile shows the
    // model's own worst case (refactorisation plus crossfade) apart from preemption.
    std::sort (times.begin(), times.end());
    if (! times.empty())
        state.counters["p999_block_ns"] = times[size_t (double (times.size() - 1) * 0.999)];
    state.counters["worst_block_ns"] = worst;
    state.counters["worst_block_ns/sample"] = worst / blockSize;
    state.counters["mean_block_ns"] = blocks > 0 ? total / double (blocks) : 0.0;
    reportNewton (state, model->getNewtonStatistics());
}
BENCHMARK (BM_Plexi1987_ToneKnobMovingEveryBlock);

/** Reference: the normal channel's Newton-solved input stage alone on the same input. */
void BM_InputStageAlone_Reference (benchmark::State& state)
{
    ScopedFlushToZero flushToZero;
    HDFullyBypassedCathodeTriodeStage stage (Plexi1987TriodeModels::set.hdModel, benchRate, 225.0, 68e3, 100e3, 820.0,
                                             1e6, 3.2e-4, 1e-7);
    std::vector<double> silence (size_t (benchRate), 0.0);
    for (double x : silence)
        stage.process (x);
    const auto input = makeInput (88200, 0.5);
    std::vector<double> buffer (blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (input.begin() + long (position), blockSize, buffer.begin());
        position = (position + blockSize) % (input.size() - blockSize);
        for (auto& x : buffer)
            x = stage.process (x);
        benchmark::DoNotOptimize (buffer.data());
    }
    setNsPerSample (state, double (state.iterations()) * blockSize);
}
BENCHMARK (BM_InputStageAlone_Reference);

} // namespace
