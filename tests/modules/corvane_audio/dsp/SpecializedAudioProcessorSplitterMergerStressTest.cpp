#include "ConstantProcessor.h"

#include <corvane_audio/dsp/SpecializedAudioProcessorSplitterMerger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The balance travels as one record: while another thread swings it between the two ends, no block may
// play both slots at full level (3) or neither (0), and every block is made of one record only.
TEST (SpecializedAudioProcessorSplitterMergerStress, BlocksNeverMixTwoBalances)
{
    ConstantProcessor a (1.0f), b (2.0f);
    Corvane::SpecializedAudioProcessorSplitterMerger<float, 2> merger (2, 2, 44100.0f);
    merger.setProcessor (0, &a);
    merger.setProcessor (1, &b);
    merger.setGains (1.0f, 0.0f);

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 200000 && ! done.load(); ++i)
        {
            const float balance = (i % 3 == 0) ? 0.0f : (i % 3 == 1 ? 1.0f : 0.25f);
            merger.setGains (1.0f - balance, balance);
        }
        done = true;
    });
    std::vector<float> block (64);
    long blocks = 0;
    while (! done.load())
    {
        std::fill (block.begin(), block.end(), 0.0f);
        merger.processMono (block.data(), block.data(), 64);
        const float first = block[0];
        ASSERT_TRUE (first == 1.0f || first == 2.0f || first == 0.75f * 1.0f + 0.25f * 2.0f) << first;
        for (float s : block)
            ASSERT_EQ (s, first);
        ++blocks;
    }
    writer.join();
    EXPECT_GT (blocks, 0);
}
