#pragma once

#include <support/GuitarSignal.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

/** A preset switch moves many knobs between two blocks. Two copies of a circuit model play the same
    guitar-like signal in 256-sample blocks; before some blocks both get the same new knob positions, the
    first copy directly, the second after every one of those knobs went through other positions first,
    knob by knob in the opposite order. Each block runs with the positions in force at its first sample,
    so both copies give the same samples, to the bit. `makeModel` builds a model in the state to test. */
template <typename MakeModel>
void expectKnobBatchesMatchKnobByKnob (MakeModel makeModel, const std::vector<int>& rows)
{
    ScopedFlushDenormals flush;
    auto batch = makeModel();
    auto oneByOne = makeModel();
    const auto signal = guitarSignal (176400.0, 2.0, 0.2);
    constexpr int blockSize = 256;
    std::vector<double> a (blockSize), b (blockSize);
    int switches = 0;
    for (size_t start = 0; start + blockSize <= signal.size(); start += blockSize)
    {
        const int block = int (start / blockSize);
        if (block % 9 == 2)
        {
            ++switches;
            for (size_t k = 0; k < rows.size(); ++k)
            {
                const float target = float ((switches * 5 + int (k) * 3) % 11) / 10.0f;
                batch->setParameterValue (rows[k], target);
            }
            for (size_t k = rows.size(); k-- > 0;)
                oneByOne->setParameterValue (rows[k], float ((switches + int (k)) % 4) / 3.0f);
            for (size_t k = rows.size(); k-- > 0;)
                oneByOne->setParameterValue (rows[k], float ((switches * 5 + int (k) * 3) % 11) / 10.0f);
        }
        std::copy_n (signal.begin() + long (start), blockSize, a.begin());
        b = a;
        batch->processMono (a.data(), a.data(), blockSize);
        oneByOne->processMono (b.data(), b.data(), blockSize);
        ASSERT_EQ (a, b) << "block " << block;
    }
    EXPECT_GE (switches, 10);
}

} // namespace Corvane::Testing
