#pragma once

#include <support/GuitarSignal.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Corvane::Testing
{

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
