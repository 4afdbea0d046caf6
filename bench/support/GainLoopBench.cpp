// Wiring check for the benchmark build: a gain loop written by hand against std::transform.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

static void BM_GainLoop (benchmark::State& state)
{
    // Allocated once, outside the timing. The loop scales it in place, so each iteration starts
    // from the values the last one left.
    std::vector<float> buffer (static_cast<size_t> (state.range (0)), 0.25f);
    for (auto _ : state)
    {
        for (auto& x : buffer)
            x *= 0.999f;
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_GainLoop)->Arg (64)->Arg (512);

// Same start value, factor, sizes and in-place update as the loop above, so only the way the loop
// is written differs.
static void BM_GainTransform_Reference (benchmark::State& state)
{
    std::vector<float> buffer (static_cast<size_t> (state.range (0)), 0.25f);
    for (auto _ : state)
    {
        std::transform (buffer.begin(), buffer.end(), buffer.begin(), [] (float x) { return x * 0.999f; });
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_GainTransform_Reference)->Arg (64)->Arg (512);
