/*
 * Checks how a two-slot merger weights, solos and configures its processors. One test drives a
 * single merger through a table of gain pairs and compares the output level with the number of
 * samples each processor handled. The other changes rate and block size, swaps in a new processor
 * and then counts heap operations during one block.
 */
#include "ConstantProcessor.h"

#include <corvane_audio/dsp/SpecializedAudioProcessorSplitterMerger.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <vector>

using Merger = Corvane::SpecializedAudioProcessorSplitterMerger<float, 2>;

TEST (SpecializedAudioProcessorSplitterMerger, WeightsSumsAndSolosTheSlots)
{
    ConstantProcessor a (1.0f), b (2.0f);
    Merger merger (2, 2, 44100.0f);
    merger.setProcessor (0, &a);
    merger.setProcessor (1, &b);
    struct Case
    {
        float g0, g1, expected;
        bool merging;
        long aRuns, bRuns;
    };
    // The rows share one merger, so their order matters: the first needs gains that were never
    // set, and the last needs slot 1 to have played solo just before. With input 0.5 the slots
    // give 1.5 and 2.5, so gains 0.3 and 0.7 make 2.2.
    const Case cases[] = {
        { 0.5f, 0.5f, 0.5f * 1.5f + 0.5f * 2.5f, true, 1, 1 }, // a fresh merger averages
        { 0.3f, 0.7f, 0.3f * 1.5f + 0.7f * 2.5f, true, 1, 1 },
        { 1.0f, 0.0f, 1.5f, false, 1, 0 },
        { 0.0f, 1.0f, 2.5f, false, 0, 1 },
        { 0.0f, 0.0f, 0.0f, false, 0, 1 }, // both silent: the last solo slot runs, scaled by 0
    };
    for (const auto& c : cases)
    {
        if (! (c.g0 == 0.5f && c.g1 == 0.5f))
            merger.setGains (c.g0, c.g1);
        const long beforeA = a.processed, beforeB = b.processed;
        std::vector<float> buffer (700, 0.5f); // in place, longer than the scratch buffers
        merger.processMono (buffer.data(), buffer.data(), 700);
        EXPECT_FLOAT_EQ (buffer[0], c.expected) << c.g0 << " " << c.g1;
        EXPECT_FLOAT_EQ (buffer[699], c.expected);
        EXPECT_EQ (merger.isMerging(), c.merging);
        EXPECT_EQ ((a.processed - beforeA) / 700, c.aRuns);
        EXPECT_EQ ((b.processed - beforeB) / 700, c.bRuns);
    }
}

TEST (SpecializedAudioProcessorSplitterMerger, ConfiguresAProcessorBeforeInstallingIt)
{
    ConstantProcessor a (0.0f), b (0.0f), c (0.0f, 22050.0f);
    Merger merger (2, 2, 44100.0f);
    merger.setProcessor (0, &a);
    merger.setProcessor (1, &b);
    merger.setSampleRate (48000.0f);
    merger.setBlockSize (1024);
    EXPECT_EQ (a.getSampleRate(), 48000.0f);
    EXPECT_EQ (b.getBlockSize(), 1024);
    // c arrives with a rate of 22050 and must take over the merger's 48000 and 1024.
    merger.setProcessor (1, &c);
    EXPECT_EQ (c.getSampleRate(), 48000.0f);
    EXPECT_EQ (c.getBlockSize(), 1024);
    EXPECT_EQ (merger.getProcessor (1), &c);

    std::vector<float> buffer (1024, 1.0f);
    Corvane::Testing::AllocationCounter counter;
    merger.processMono (buffer.data(), buffer.data(), 1024);
    EXPECT_EQ (counter.heapOperations(), 0u);
}
