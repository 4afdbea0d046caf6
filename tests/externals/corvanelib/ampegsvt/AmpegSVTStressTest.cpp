#include <ampegsvt/AmpegSVT.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// A knob thread posts changes while the processing thread runs blocks: the hand-over never lets the two
// threads touch the model at once (ThreadSanitizer checks that) and the output stays finite.
TEST (AmpegSVTStress, KnobsTurnFromAnotherThreadWhileProcessing)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    CorvaneLib::AmpegSVT model (44100.0f);
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};

    std::thread knobs ([&] {
        for (int i = 0; i < 3000; ++i)
        {
            const int row = CorvaneLib::AmpegSVT::mode + i % 9;
            while (! model.postParameterChange (row, float (i % 17) / 16.0f))
            {
                refused.fetch_add (1, std::memory_order_relaxed);
                std::this_thread::yield();
            }
        }
        done.store (true, std::memory_order_release);
    });

    std::vector<double> block (128);
    bool finite = true;
    int n = 0;
    while (! done.load (std::memory_order_acquire) || n < 50)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.5 * std::sin (0.05 * double (n * 128 + int (i)));
        model.processMono (block.data(), block.data(), int (block.size()));
        for (double y : block)
            finite = finite && std::isfinite (y);
        ++n;
    }
    knobs.join();
    model.processMono (block.data(), block.data(), int (block.size())); // applies what is left
    EXPECT_TRUE (finite);
    // Every row ends on the last value posted for it.
    for (int i = 3000 - 9; i < 3000; ++i)
        EXPECT_EQ (model.getParameterValue (CorvaneLib::AmpegSVT::mode + i % 9), float (i % 17) / 16.0f) << i;
}
