// The cost of the processor's dispatch: a block through processMono (one atomic load, one indirect call and
// the virtual hook) against the same gain loop called directly, and the other-precision adapter against a
// plain conversion loop around the direct call. The ratios show what the framework adds per block.

#include <corvane_audio/processors/SpecializedAudioProcessor.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// The benchmarks time one shared gain loop in two pairs, so within a pair only the route to the
// loop differs: float blocks reach it through a processor or directly, double blocks through the
// processor's conversion or a hand-written one. The range argument sets the block length, and
// items are counted as iterations times that length, which makes rates comparable per sample.
// Blocks are not refilled, so each iteration halves the samples again.
void gainLoop (const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i] * 0.5f;
}

class Gain : public Corvane::SpecializedAudioProcessor<float>
{
public:
    // The largest block run below is 512 samples, well within this 4096.
    Gain() : SpecializedAudioProcessor<float> (1, 1, 48000.0f) { setBlockSize (4096); }

protected:
    void onProcessMono (float* in, float* out, int n) override { gainLoop (in, out, n); }
};

void BM_Dispatch (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    Gain gain;
    std::vector<float> buffer (static_cast<size_t> (n), 0.25f);
    for (auto _ : state)
    {
        // Input and output may be the same buffer because the gain loop reads each sample before
        // writing it.
        gain.processMono (buffer.data(), buffer.data(), n);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

void BM_DirectCallReference (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    std::vector<float> buffer (static_cast<size_t> (n), 0.25f);
    for (auto _ : state)
    {
        gainLoop (buffer.data(), buffer.data(), n);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

void BM_OtherPrecisionAdapter (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    Gain gain;
    std::vector<double> buffer (static_cast<size_t> (n), 0.25);
    for (auto _ : state)
    {
        // The double buffer selects the overload for the other sample type, while the hook still
        // works on floats.
        gain.processMono (buffer.data(), buffer.data(), n);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

void BM_PlainConversionReference (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    std::vector<double> buffer (static_cast<size_t> (n), 0.25);
    // Allocated before the timed loop, so the reference pays for conversion and gain only.
    std::vector<float> in (static_cast<size_t> (n)), out (static_cast<size_t> (n));
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = static_cast<float> (buffer[(size_t) i]);
        gainLoop (in.data(), out.data(), n);
        for (int i = 0; i < n; ++i)
            buffer[(size_t) i] = out[(size_t) i];
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}
} // namespace

// A fixed cost per block weighs 16 times more per sample at 32 samples than at 512.
BENCHMARK (BM_Dispatch)->Arg (32)->Arg (512);
BENCHMARK (BM_DirectCallReference)->Arg (32)->Arg (512);
BENCHMARK (BM_OtherPrecisionAdapter)->Arg (32)->Arg (512);
BENCHMARK (BM_PlainConversionReference)->Arg (32)->Arg (512);
