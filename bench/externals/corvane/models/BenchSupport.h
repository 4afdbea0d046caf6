#pragma once

// Helpers shared by the effect benchmarks of this folder.

#include <benchmark/benchmark.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace EffectBench
{
inline void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush to zero, denormals are zero
#endif
}

/** "per_sample": the time per sample frame (seconds; shown as ns), for blocks of blockSize frames. */
inline void reportPerSample (benchmark::State& state, int blockSize)
{
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace EffectBench
