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
    std::atomic<long> blocksSeen { 0 };
    std::thread writer ([&] {
        // At least 200000 changes, and on until the audio side has run some blocks among them.
        for (int i = 0; (i < 200000 || blocksSeen.load() < 50) && ! done.load(); ++i)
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
        blocksSeen.store (++blocks);
    }
    writer.join();
    EXPECT_GT (blocks, 0);
}

// Two writers on the balance: a controller on the audio thread (between blocks, as MIDI does) and the
// window on its own thread. Every block still plays one whole balance, and once the controller has
// stopped the window's last balance is the one that plays.
TEST (SpecializedAudioProcessorSplitterMergerStress, TwoWritersLeaveTheLastBalanceInForce)
{
    ConstantProcessor a (1.0f), b (2.0f);
    Corvane::SpecializedAudioProcessorSplitterMerger<float, 2> merger (2, 2, 44100.0f);
    merger.setProcessor (0, &a);
    merger.setProcessor (1, &b);
    std::atomic<bool> controlling { true }, stopped { false }, done { false };

    std::thread window ([&] {
        for (int i = 0; i < 50000; ++i)
        {
            merger.setGains (1.0f, 0.0f);
            merger.setGain (1, 1.0f); // both at full level: 3 (2.5 when the controller set 0.5 between)
        }
        controlling.store (false);
        while (! stopped.load())
            std::this_thread::yield();
        merger.setGains (0.75f, 0.25f);
        done.store (true);
    });

    std::vector<float> block (64);
    bool torn = false;
    while (! done.load())
    {
        if (controlling.load())
            merger.setGains (0.5f, 0.5f); // 1.5
        else
            stopped.store (true);
        std::fill (block.begin(), block.end(), 0.0f);
        merger.processMono (block.data(), block.data(), 64);
        const float first = block[0];
        torn |= ! (first == 1.0f || first == 3.0f || first == 1.5f || first == 2.5f || first == 1.25f);
        for (float s : block)
            torn |= s != first;
    }
    window.join();
    std::fill (block.begin(), block.end(), 0.0f);
    merger.processMono (block.data(), block.data(), 64);
    EXPECT_FALSE (torn);
    EXPECT_EQ (block[63], 0.75f * 1.0f + 0.25f * 2.0f);
    EXPECT_EQ (merger.getGain (0), 0.75f);
    EXPECT_TRUE (merger.isMerging());
}
