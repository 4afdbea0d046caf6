// Cost of the cabinet block: two slots (built-in engines) merged, stereo, blocks of 512 samples at 44.1 kHz,
// next to the floor of the same work done with bare FFT convolvers (four 2048-tap kernels, one per slot and
// channel). "per_sample" is the time per stereo sample frame (seconds; shown as ns).
// The microphone benchmark moves "Cab Mic X" before every block at 44.1, 48, 88.2 and 96 kHz, in blocks of
// 64 and 256 samples; the rendering runs on the microphone worker, so a block only takes ready kernels and
// crossfades. "worst_block" is the longest block seen (seconds), "worst_ratio" that over the block's period;
// "worst_cpu_ratio" counts the thread's own CPU time only (what is left when a busy machine preempts it).

#include <core/cabinet/CabSimulator.h>

#include <corvane_dsp/FFTConvolver.h>

#include <benchmark/benchmark.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float rate = 44100.0f;
constexpr int blockSize = 512;

void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
}

struct Signal
{
    std::vector<float> left, right;
    Signal()
        : left (blockSize), right (blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[size_t (i)] = 0.3f * std::sin (0.0627f * float (i));
            right[size_t (i)] = 0.3f * std::sin (0.0491f * float (i));
        }
    }
};

std::unique_ptr<CabSimulator> makeBlock()
{
    auto block = std::make_unique<CabSimulator> (rate);
    block->setBlockSize (blockSize);
    block->setParameterValue (CabSimulator::Balance, 0.5f); // both slots run
    return block;
}

/** A block with both slots running that has played 40 blocks of the signal (denormals flushed). */
std::unique_ptr<CabSimulator> makeWarmBlock (Signal& signal)
{
    flushDenormals();
    auto block = makeBlock();
    for (int i = 0; i < 40; ++i)
        block->processStereo (signal.left.data(), signal.right.data(), signal.left.data(), signal.right.data(), blockSize);
    return block;
}

void BM_CabSimulatorTwoSlotsStereo (benchmark::State& state)
{
    Signal signal;
    auto block = makeWarmBlock (signal);
    for (auto _ : state)
    {
        block->processStereo (signal.left.data(), signal.right.data(), signal.left.data(), signal.right.data(), blockSize);
        benchmark::DoNotOptimize (signal.left.data());
    }
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_CabSimulatorTwoSlotsStereo);

// The same with both slots swapping between the built-in cabinet and the user file side every 8 blocks: a
// swap runs both sources of a slot for its prime and cross-fade (40 ms), about half of the blocks here.
// Beside the steady row above, it shows what a swap costs; "worst_block" is the longest block (seconds).
void BM_CabSimulatorTwoSlotsStereoSwappingSources (benchmark::State& state)
{
    Signal signal;
    auto block = makeWarmBlock (signal);
    long long blocks = 0;
    double worst = 0.0;
    for (auto _ : state)
    {
        if (blocks % 8 == 0)
        {
            const float side = (blocks / 8) % 2 == 0 ? 1.0f : 0.0f;
            block->setParameterValue (CabSimulator::CabModel, side);
            block->setParameterValue (CabSimulator::Cab2Model, side);
        }
        ++blocks;
        const auto start = std::chrono::steady_clock::now();
        block->processStereo (signal.left.data(), signal.right.data(), signal.left.data(), signal.right.data(), blockSize);
        worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (signal.left.data());
    }
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block"] = worst;
}
BENCHMARK (BM_CabSimulatorTwoSlotsStereoSwappingSources);

void BM_ReferenceFourBareConvolvers (benchmark::State& state)
{
    flushDenormals();
    std::vector<float> kernel (2048);
    for (size_t i = 0; i < kernel.size(); ++i)
        kernel[i] = std::exp (-0.003f * float (i)) * std::cos (0.2f * float (i));
    std::vector<std::unique_ptr<Corvane::FFTConvolver<float>>> convolvers;
    for (int i = 0; i < 4; ++i)
        convolvers.push_back (std::make_unique<Corvane::FFTConvolver<float>> (kernel.data(), 2048, blockSize, 0.0f));
    Signal signal;
    std::vector<float> a (blockSize), b (blockSize);
    for (auto _ : state)
    {
        convolvers[0]->process (signal.left.data(), a.data(), blockSize);
        convolvers[1]->process (signal.left.data(), b.data(), blockSize);
        for (int i = 0; i < blockSize; ++i)
            signal.left[size_t (i)] = 0.5f * (a[size_t (i)] + b[size_t (i)]);
        convolvers[2]->process (signal.right.data(), a.data(), blockSize);
        convolvers[3]->process (signal.right.data(), b.data(), blockSize);
        for (int i = 0; i < blockSize; ++i)
            signal.right[size_t (i)] = 0.5f * (a[size_t (i)] + b[size_t (i)]);
        benchmark::DoNotOptimize (signal.left.data());
    }
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ReferenceFourBareConvolvers);

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

void BM_CabSimulatorMicrophoneMovesEveryBlock (benchmark::State& state)
{
    flushDenormals();
    const float blockRate = static_cast<float> (state.range (0));
    const int n = static_cast<int> (state.range (1));
    auto block = makeBlock();
    block->setSampleRate (blockRate);
    block->setBlockSize (n);
    Signal signal;
    double worst = 0.0, worstCpu = 0.0;
    int step = 0;
    for (auto _ : state)
    {
        // A controller sweeping the microphone: the change arrives between blocks on the audio thread; the
        // microphone worker renders it meanwhile and the block takes the kernel when it is ready.
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadCpuSeconds();
        block->setParameterValue (CabSimulator::CabMicX, 0.25f + 0.5f * float (step % 64) / 64.0f);
        block->processStereo (signal.left.data(), signal.right.data(), signal.left.data(), signal.right.data(), n);
        const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, elapsed);
        worstCpu = std::max (worstCpu, threadCpuSeconds() - startCpu);
        ++step;
        benchmark::DoNotOptimize (signal.left.data());
    }
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block"] = worst;
    state.counters["worst_ratio"] = worst * double (blockRate) / double (n);
    state.counters["worst_cpu_ratio"] = worstCpu * double (blockRate) / double (n);
}
BENCHMARK (BM_CabSimulatorMicrophoneMovesEveryBlock)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000, 88200, 96000 }, { 64, 256 } });
} // namespace
