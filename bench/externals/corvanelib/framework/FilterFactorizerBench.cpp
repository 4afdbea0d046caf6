// Cost of a factorised circuit filter per order: steady processing against the circuit's own
// direct form (the reference), and the single sample that takes a new coefficient set and
// refactorises (its mean and its worst case), at four times 44.1 kHz.

#include <framework/FilterFactorizerWrapper.h>
#include <framework/ParametricIIRFilter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{

constexpr float benchRate = 176400.0f;

void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush to zero, denormals are zero
#endif
}

/** A network of order N from fixed random roots whose knob scales every root frequency by
    2^(2 knob - 1), so every knob position is stable and moves every root. */
template <int N>
class ScaledNetwork : public CorvaneLib::ParametricIIRFilter<double, N, 1>
{
public:
    explicit ScaledNetwork (float rate) : CorvaneLib::ParametricIIRFilter<double, N, 1> (rate)
    {
        std::mt19937 rng (1000 + N);
        std::uniform_real_distribution<double> logW (std::log (2 * M_PI * 60.0), std::log (2 * M_PI * 8000.0));
        std::vector<std::complex<double>> poles, zeros;
        while (int (poles.size()) < N)
        {
            const double w = std::exp (logW (rng));
            if (int (poles.size()) + 2 <= N && poles.size() % 3 == 0)
                poles.emplace_back (-0.4 * w, 0.9 * w), poles.emplace_back (-0.4 * w, -0.9 * w);
            else
                poles.emplace_back (-w, 0.0);
        }
        while (int (zeros.size()) < N - 1)
            zeros.emplace_back (-std::exp (logW (rng)), 0.0);
        den = expand (poles);
        num = expand (zeros);
        for (auto& c : num)
            c *= den[0] / num[0];
        num.resize (N + 1, 0.0);
        this->onParameterValueChange();
    }

    void onParameterValueChange() override
    {
        const double c = std::exp2 (2.0 * double (this->parameters[0]) - 1.0);
        for (int k = 0; k <= N; ++k)
        {
            this->laplaceDenominator[k] = den[size_t (k)] * std::pow (c, N - k);
            this->laplaceNumerator[k] = num[size_t (k)] * std::pow (c, N - k);
        }
        this->updateDigitalCoefficients();
    }

private:
    static std::vector<double> expand (const std::vector<std::complex<double>>& roots)
    {
        std::vector<std::complex<double>> p { 1.0 };
        for (auto r : roots)
        {
            std::vector<std::complex<double>> next (p.size() + 1, 0.0);
            for (size_t k = 0; k < p.size(); ++k)
                next[k] -= r * p[k], next[k + 1] += p[k];
            p = next;
        }
        std::vector<double> out;
        for (auto c : p)
            out.push_back (c.real());
        return out;
    }

    std::vector<double> den, num;
};

template <int N>
using Wrapper = CorvaneLib::FilterFactorizerWrapper<double, ScaledNetwork<N>, N>;

constexpr int blockSize = 512;

template <int N>
void BM_CascadeSteady (benchmark::State& state)
{
    flushDenormals();
    Wrapper<N> wrapper (std::make_unique<ScaledNetwork<N>> (benchRate));
    std::vector<double> block (blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[size_t (i)] = std::sin (0.01 * i);
    for (auto _ : state)
    {
        for (auto& x : block)
            x = wrapper.process (x) * 0.5 + 0.1;
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/sample"] = benchmark::Counter (double (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The cascade over 64-sample blocks (what the models run): up to three sections fused per loop. */
template <int N>
void BM_CascadeBlocks (benchmark::State& state)
{
    flushDenormals();
    Wrapper<N> wrapper (std::make_unique<ScaledNetwork<N>> (benchRate));
    std::vector<double> block (blockSize), input (blockSize);
    for (int i = 0; i < blockSize; ++i)
        input[size_t (i)] = std::sin (0.01 * i);
    for (auto _ : state)
    {
        block = input;
        for (int start = 0; start < blockSize; start += 64)
            wrapper.process (block.data() + start, block.data() + start, 64);
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/sample"] = benchmark::Counter (double (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Reference: the circuit's own transposed direct form II (the form the cascade replaces). */
template <int N>
void BM_DirectFormSteady_Reference (benchmark::State& state)
{
    flushDenormals();
    ScaledNetwork<N> direct (benchRate);
    std::vector<double> block (blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[size_t (i)] = std::sin (0.01 * i);
    for (auto _ : state)
    {
        for (auto& x : block)
            x = direct.process (x) * 0.5 + 0.1;
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/sample"] = benchmark::Counter (double (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The sample that takes a new set: root finding, pairing, section build, gain normalisation,
    state transfer and the switch (the crossfade that may follow is the steady cost doubled). The
    knob alternates between far positions, so every refactorisation starts a crossfade; the
    crossfade samples run untimed between two measurements. */
template <int N>
void BM_RefactorisationSample (benchmark::State& state)
{
    flushDenormals();
    Wrapper<N> wrapper (std::make_unique<ScaledNetwork<N>> (benchRate));
    std::vector<double> times;
    times.reserve (size_t (state.max_iterations));
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        while (wrapper.isCrossfading())
            wrapper.process (0.1);
        wrapper.setParameter (0, float (step++ % 11) / 10.0f);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (wrapper.process (0.1));
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        times.push_back (ns);
    }
    if (times.empty())
        return;
    std::sort (times.begin(), times.end());
    double total = 0;
    for (double t : times)
        total += t;
    // The worst case includes whatever the machine did meanwhile; the 99th percentile shows the
    // refactorisation's own tail.
    state.counters["mean_ns"] = total / double (times.size());
    state.counters["p99_ns"] = times[times.size() * 99 / 100];
    state.counters["worst_ns"] = times.back();
}

} // namespace

#define CORVANE_FACTORISER_BENCH(N)                                                                                   \
    BENCHMARK_TEMPLATE (BM_CascadeSteady, N);                                                                         \
    BENCHMARK_TEMPLATE (BM_CascadeBlocks, N);                                                                         \
    BENCHMARK_TEMPLATE (BM_DirectFormSteady_Reference, N);                                                            \
    BENCHMARK_TEMPLATE (BM_RefactorisationSample, N)->Iterations (5000);

CORVANE_FACTORISER_BENCH (3)
CORVANE_FACTORISER_BENCH (4)
CORVANE_FACTORISER_BENCH (5)
CORVANE_FACTORISER_BENCH (6)
CORVANE_FACTORISER_BENCH (7)
