// Cost of the two-channel amplifier model at the oversampled rate (176.4 kHz): nanoseconds per sample
// of each channel, the stereo cost per host sample at 48 kHz with four-times oversampling, and the
// worst 64-sample block while a tone-stack knob moves every block (each move refactorises the stack), and
// the blocks that follow a preset switch (all channel knobs at once).

#include <uberschall/Uberschall.h>

#include <support/ScopedFlushDenormals.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float benchRate = 176400.0f;
constexpr int blockSize = 64;

/** CPU time of the calling thread: a block's cost without the time the scheduler gave to others. */
double threadNanoseconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) * 1e9 + double (t.tv_nsec);
}

std::vector<double> guitarLikeInput (int n, double level)
{
    std::vector<double> x (static_cast<size_t> (n));
    std::mt19937 random (7);
    std::normal_distribution<double> noise (0.0, 0.02);
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = level * (std::sin (0.0147 * i) + 0.5 * std::sin (0.0371 * i)) + level * noise (random);
    return x;
}

std::unique_ptr<CorvaneLib::Uberschall> makeModel (float channel)
{
    auto model = std::make_unique<CorvaneLib::Uberschall> (benchRate);
    model->setParameterValue (CorvaneLib::Uberschall::channelRow, channel);
    model->setParameterValue (CorvaneLib::Uberschall::leadGainRow, 0.7f);
    return model;
}

void perSample (benchmark::State& state, float channel)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto model = makeModel (channel);
    const auto input = guitarLikeInput (4096, 0.3);
    std::vector<double> buffer (blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (input.begin() + static_cast<long> (position), blockSize, buffer.begin());
        position = (position + blockSize) % (input.size() - blockSize);
        model->processMono (buffer.data(), buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] =
        benchmark::Counter (double (state.iterations()) * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Two channels, four oversampled samples per host sample at 48 kHz.
    state.counters["stereo_ns_per_host_sample_48k"] = benchmark::Counter (
        double (state.iterations()) * blockSize / 8.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CleanChannelPerOversampledSample (benchmark::State& state)
{
    perSample (state, 0.0f);
}

void BM_LeadChannelPerOversampledSample (benchmark::State& state)
{
    perSample (state, 1.0f);
}

/** Blocks of 64 with a lead tone-stack knob (treble) moving before every block: mean and worst block
    in thread CPU time (a preempted block on a shared machine would otherwise show the scheduler's tick). */
void BM_LeadBlocksWhileTrebleMoves (benchmark::State& state)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto model = makeModel (1.0f);
    const auto input = guitarLikeInput (4096, 0.3);
    std::vector<double> buffer (blockSize);
    double worst = 0.0, total = 0.0;
    long blocks = 0;
    std::vector<double> times;
    times.reserve (static_cast<size_t> (state.max_iterations));
    size_t position = 0;
    float knob = 0.0f;
    for (auto _ : state)
    {
        knob = knob >= 1.0f ? 0.0f : knob + 0.01f;
        std::copy_n (input.begin() + static_cast<long> (position), blockSize, buffer.begin());
        position = (position + blockSize) % (input.size() - blockSize);
        const double start = threadNanoseconds();
        model->setParameterValue (CorvaneLib::Uberschall::leadTrebleRow, knob);
        model->processMono (buffer.data(), buffer.data(), blockSize);
        const double ns = threadNanoseconds() - start;
        benchmark::DoNotOptimize (buffer.data());
        worst = std::max (worst, ns);
        total += ns;
        times.push_back (ns);
        ++blocks;
    }
    state.counters["mean_block_ns"] = total / double (std::max (1L, blocks));
    state.counters["worst_block_ns"] = worst;
    // Thread CPU time per block; the percentile shows the common worst case apart from one-off misses.
    if (! times.empty())
    {
        std::sort (times.begin(), times.end());
        state.counters["p999_block_ns"] = times[std::min (times.size() - 1, times.size() * 999 / 1000)];
    }
    state.counters["worst_ns_per_sample"] = worst / blockSize;
    // A 64-sample block at 176.4 kHz lasts 362.8 us.
    state.counters["worst_block_share_of_realtime"] = worst / (blockSize * 1e9 / benchRate);
}

/** A preset switch: all thirteen channel knobs take new positions before one 64-sample block, every
    tenth block, alternating between two presets, on the channel the range argument names (0 clean,
    1 lead). Mean block cost of the switch blocks and of the blocks between, in thread CPU time. */
void BM_PresetSwitchBlocks (benchmark::State& state)
{
    using U = CorvaneLib::Uberschall;
    Corvane::Testing::ScopedFlushDenormals flush;
    auto model = makeModel (float (state.range (0)));
    const auto input = guitarLikeInput (4096, 0.3);
    std::vector<double> buffer (blockSize);
    const int rows[] = {U::cleanGainRow, U::cleanBassRow,   U::cleanMidsRow,     U::cleanTrebleRow, U::cleanPresenceRow,
                        U::cleanVolumeRow, U::leadGainRow,  U::leadBassRow,      U::leadMidsRow,    U::leadTrebleRow,
                        U::leadPresenceRow, U::leadVolumeRow, U::leadShapeRow};
    double switchTotal = 0.0, otherTotal = 0.0, worst = 0.0;
    long switches = 0, others = 0, block = 0;
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (input.begin() + static_cast<long> (position), blockSize, buffer.begin());
        position = (position + blockSize) % (input.size() - blockSize);
        const bool presetSwitch = block % 10 == 0;
        const double start = threadNanoseconds();
        if (presetSwitch)
        {
            const bool second = (block / 10) % 2 == 1;
            int k = 0;
            for (int row : rows)
                model->setParameterValue (row, second ? 0.2f + 0.05f * float (k++) : 0.8f - 0.05f * float (k++));
        }
        model->processMono (buffer.data(), buffer.data(), blockSize);
        const double ns = threadNanoseconds() - start;
        benchmark::DoNotOptimize (buffer.data());
        if (presetSwitch)
        {
            switchTotal += ns;
            worst = std::max (worst, ns);
            ++switches;
        }
        else
        {
            otherTotal += ns;
            ++others;
        }
        ++block;
    }
    state.counters["switch_block_mean_ns"] = switchTotal / double (std::max (1L, switches));
    state.counters["switch_block_worst_ns"] = worst;
    state.counters["other_block_mean_ns"] = otherTotal / double (std::max (1L, others));
}
} // namespace

BENCHMARK (BM_CleanChannelPerOversampledSample);
BENCHMARK (BM_LeadChannelPerOversampledSample);
BENCHMARK (BM_LeadBlocksWhileTrebleMoves)->Iterations (20000);
BENCHMARK (BM_PresetSwitchBlocks)->Arg (0)->Arg (1)->Iterations (20000);
