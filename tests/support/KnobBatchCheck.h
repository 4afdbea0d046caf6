#pragma once

#include <support/GuitarSignal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Corvane::Testing
{

/** Knob settings applied together before one block, as a preset change does: (row, value) pairs, and how
    many of the model's recomputed networks they touch. */
struct KnobBatch
{
    std::vector<std::pair<int, float>> knobs;
    long networksTouched;
};

/** Two models of the same kind play the same guitar notes. Before each batch's block, `together` gets the
    batch's knobs all at once; `oneByOne` gets them one at a time, each taken up by an empty block before
    the next is set (each network recomputes for every knob). Both must give the same samples to the bit,
    and `together` must recompute each touched network once for the batch. Model: any circuit model with
    setParameterValue(), processMono() and getNetworkRecomputations(). */
template <typename Model>
void expectKnobBatchesMatchOneByOne (Model& together, Model& oneByOne, double sampleRate,
                                     const std::vector<KnobBatch>& batches, int blockSize = 256)
{
    const auto input = guitarSignal (sampleRate, 1.0, double (blockSize * (batches.size() + 1)) / sampleRate + 0.01);
    std::vector<double> a (static_cast<size_t> (blockSize)), b (static_cast<size_t> (blockSize));
    double empty = 0.0;
    auto playBlock = [&] (size_t block) {
        std::vector<double> inA (input.begin() + long (block) * blockSize, input.begin() + long (block + 1) * blockSize);
        std::vector<double> inB = inA;
        together.processMono (inA.data(), a.data(), blockSize);
        oneByOne.processMono (inB.data(), b.data(), blockSize);
    };
    playBlock (0);
    for (size_t n = 0; n < batches.size(); ++n)
    {
        const long before = together.getNetworkRecomputations();
        for (const auto& [row, value] : batches[n].knobs)
            together.setParameterValue (row, value);
        for (const auto& [row, value] : batches[n].knobs)
        {
            oneByOne.setParameterValue (row, value);
            oneByOne.processMono (&empty, &empty, 0);
        }
        playBlock (n + 1);
        EXPECT_EQ (together.getNetworkRecomputations() - before, batches[n].networksTouched) << "batch " << n;
        EXPECT_EQ (a, b) << "batch " << n;
        EXPECT_TRUE (std::any_of (a.begin(), a.end(), [] (double y) { return y != 0.0; })) << "batch " << n; // notes came through
    }
}

} // namespace Corvane::Testing
