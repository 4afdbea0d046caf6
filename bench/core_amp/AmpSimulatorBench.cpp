// The amplifier block's own overhead per block at the oversampled rate (hand-over drain, overdrive
// dispatch, the holder's equaliser chains and trim around the selected model), next to the same stages
// run sample by sample as bare filter records (the reference).

#include <core/amp/AmpSimulator.h>
#include <framework/ScopedFlushToZero.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<double> signal()
{
    std::vector<double> x (blockSize);
    for (int i = 0; i < blockSize; ++i)
        x[(size_t) i] = 0.25 * std::sin (0.02 * i);
    return x;
}

void BM_AmpSimulatorBlock (benchmark::State& state)
{
    CorvaneLib::ScopedFlushToZero flush;
    AmpSimulator block (44100.0f);
    block.setSampleRate (176400.0f);
    block.setParameterValue (AmpSimulator::AmpModel, (float) state.range (0) / 6.0f);
    const auto in = signal();
    std::vector<double> out (blockSize);
    for (auto _ : state)
    {
        block.processMono (const_cast<double*> (in.data()), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_AmpSimulatorBlock)->Arg (0)->Arg (5);

void BM_AmpSimulatorBlockWithParameterChanges (benchmark::State& state)
{
    CorvaneLib::ScopedFlushToZero flush;
    AmpSimulator block (44100.0f);
    block.setSampleRate (176400.0f);
    const auto in = signal();
    std::vector<double> out (blockSize);
    int k = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i, ++k)
            block.setParameterValue (7 + k % 44, 0.001f * (float) (k % 1000));
        block.processMono (const_cast<double*> (in.data()), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_AmpSimulatorBlockWithParameterChanges);

// Reference: the SVT holder's four stages as bare records, one sample at a time through each.
void BM_ReferenceStagesPerSample (benchmark::State& state)
{
    CorvaneLib::ScopedFlushToZero flush;
    AmpSimulator block (44100.0f);
    block.setSampleRate (176400.0f);
    auto& holder = block.getAmplifierModel (5);
    std::vector<Corvane::VicanekFilter<double>> stages;
    for (auto* chain : {&holder.getInputFilters(), &holder.getOutputFilters()})
        for (int s = 0; s < chain->size(); ++s)
            stages.push_back ((*chain)[s]);
    const auto in = signal();
    std::vector<double> out (blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            double x = in[(size_t) i];
            for (auto& f : stages)
                x = f.processSample (x);
            out[(size_t) i] = x;
        }
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_ReferenceStagesPerSample);
} // namespace
