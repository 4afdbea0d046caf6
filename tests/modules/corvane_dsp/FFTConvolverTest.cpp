// Partitioned convolution against a direct linear convolution, for any sequence of call sizes.
#include <corvane_dsp/FFTConvolver.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using Convolver = Corvane::FFTConvolver<float>;

namespace
{
// The same length, seed and scale draw the same samples on every run, so a failing case can be
// repeated. Callers give the kernel and the signal different seeds, which keeps the two from being
// the same sequence.
std::vector<float> noise (size_t n, unsigned seed, float scale = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-scale, scale);
    std::vector<float> x (n);
    for (auto& v : x)
        v = d (rng);
    return x;
}

// The oracle: direct linear convolution in double.
std::vector<double> directConvolution (const std::vector<float>& x, const float* h, int hLength)
{
    std::vector<double> y (x.size(), 0.0);
    // Samples before the start count as zero, so k stops at n and y[0] is h[0] * x[0] alone. The
    // output has the length of the input: the tail that would ring on after the last sample is not
    // computed.
    for (size_t n = 0; n < x.size(); ++n)
        for (int k = 0; k < hLength && (size_t)k <= n; ++k)
            y[n] += (double)h[k] * (double)x[n - (size_t)k];
    return y;
}

// Runs the convolver over the input in calls whose sizes cycle through the pattern.
std::vector<float> runInCalls (Convolver& c, const std::vector<float>& x, const std::vector<int>& pattern, bool inPlace)
{
    std::vector<float> y (x.size());
    // In place, y starts as a copy of the input and process() gets the same pointer for source and
    // destination, so it must have read a sample before it overwrites it.
    if (inPlace)
        y = x;
    size_t pos = 0, p = 0;
    while (pos < x.size())
    {
        // The last call is cut to what is left. With 1000 samples and the pattern 1, 7, 64, 300,
        // two full cycles reach 744, the next three calls reach 816, and the final one gets 184
        // instead of 300.
        const int n = (int)std::min<size_t> ((size_t)pattern[p++ % pattern.size()], x.size() - pos);
        c.process (inPlace ? y.data() + pos : x.data() + pos, y.data() + pos, n);
        pos += (size_t)n;
    }
    return y;
}

// ASSERT_ macros return only from this helper, at the first bad sample, so the calling test still
// goes on to its next case.
void expectClose (const std::vector<float>& y, const std::vector<double>& ref, double tolerance)
{
    ASSERT_EQ (y.size(), ref.size());
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR (y[i], ref[i], tolerance) << "sample " << i;
}
} // namespace

TEST (FFTConvolver, EqualsDirectConvolutionForAnyMixOfCallSizes)
{
    struct Case
    {
        int kernelLength, blockSize;
        std::vector<int> pattern;
        bool inPlace;
    };
    // In the first case the call of 64 starts at sample 8, so it has the length of a block yet
    // crosses the boundary at 64; the calls of 1 and 7 stay inside a block and the 300 crosses
    // several ends.
    const Case cases[] = {
        {300, 64, {1, 7, 64, 300}, false},      {300, 64, {300}, true}, {2048, 128, {7, 1, 300, 64, 129}, false},
        {1000, 500, {1000, 1, 511, 513}, true}, // 500 -> 512; calls span block ends
        {40, 64, {3, 64, 65}, false},           // kernel shorter than a block
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.kernelLength << "/" << c.blockSize);
        const auto h = noise ((size_t)c.kernelLength, 1, 0.1f);
        const auto x = noise (5000, 2);
        Convolver convolver;
        // Threshold 0 keeps every tap, so the convolver and the oracle work with the same kernel.
        // With 2048 taps within 0.1 and input within 1, the output is around sqrt(2048) * 0.058 *
        // 0.58 = 1.5 rms, which gives the absolute tolerance its scale.
        convolver.setKernelAndBlockSize (h.data(), c.kernelLength, c.blockSize, 0.0f);
        expectClose (runInCalls (convolver, x, c.pattern, c.inPlace), directConvolution (x, h.data(), c.kernelLength),
                     2e-5);
    }
}

TEST (FFTConvolver, DiracPassesInputUnchangedWithZeroLatency)
{
    Convolver convolver; // starts with the unit impulse at block size 64
    EXPECT_EQ (convolver.getBlockSize(), 64);
    EXPECT_EQ (convolver.getKernelLength(), 64);
    const auto x = noise (1000, 3);
    // The first call carries a single sample, so a match at y[0] means the output does not wait
    // for a block to fill.
    const auto y = runInCalls (convolver, x, {1, 7, 64, 300}, false);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], x[i], 1e-6f) << i;

    // An empty kernel stands in as the unit impulse rather than leaving no partitions.
    convolver.setKernelAndBlockSize (nullptr, 0, 64, 0.0f);
    EXPECT_EQ (convolver.getSegmentCount(), 1);
    float s = 0.5f;
    convolver.process (&s, &s, 1);
    EXPECT_NEAR (s, 0.5f, 1e-6f);
}

TEST (FFTConvolver, BlockRoundingPartitionsAndTrimming)
{
    Convolver c;
    // One buffer serves the whole table: 100 taps far above the 1e-6 threshold, then 900 below it.
    // The length of a case decides how much of it is read.
    std::vector<float> k (1000, 0.0f);
    for (int i = 0; i < 100; ++i)
        k[(size_t)i] = 0.5f;
    for (int i = 100; i < 1000; ++i)
        k[(size_t)i] = 1e-7f;

    struct Case
    {
        int length, blockSize;
        float threshold;
        int expectedLength, expectedBlock, expectedSegments;
    };
    // Segments are the trimmed length divided by the rounded block, rounded up: 100 / 64 gives 2,
    // 1000 / 64 gives 16, 100 / 512 gives 1.
    const Case cases[] = {
        {100, 64, 0.0f, 100, 64, 2},      {64, 64, 0.0f, 64, 64, 1},
        {1000, 64, 1e-6f, 100, 64, 2},    // trailing 900 tiny samples dropped
        {1000, 64, 0.0f, 1000, 64, 16},   // threshold 0 drops nothing
        {1000, 500, -1e-6f, 100, 512, 1}, // magnitude of the threshold; 500 -> 512
        {1000, 1, 1e-6f, 100, 1, 100},
    };
    for (const auto& t : cases)
    {
        // The same convolver is set up again for each case, so sizes left from the case before
        // would show as wrong counts here.
        c.setKernelAndBlockSize (k.data(), t.length, t.blockSize, t.threshold);
        EXPECT_EQ (c.getKernelLength(), t.expectedLength);
        EXPECT_EQ (c.getBlockSize(), t.expectedBlock);
        EXPECT_EQ (c.getSegmentCount(), t.expectedSegments);
    }

    // Only the last tap is below the threshold. Dropping it brings 65 taps down to 64, which fit
    // one block.
    std::vector<float> k65 (65, 0.25f);
    k65[64] = 1e-9f;
    c.setKernelAndBlockSize (k65.data(), 65, 64, 1e-6f);
    EXPECT_EQ (c.getKernelLength(), 64);

    // Each tap is below the threshold, but a kernel already shorter than 64 keeps its length.
    std::vector<float> tiny (50, 1e-9f);
    c.setKernelAndBlockSize (tiny.data(), 50, 64, 1e-6f);
    EXPECT_EQ (c.getKernelLength(), 50);

    // The floor of 64 is not the block size: the case above with block 512 was trimmed to 100
    // taps.
    std::vector<float> allTiny (200, 1e-9f);
    c.setKernelAndBlockSize (allTiny.data(), 200, 64, 1e-6f);
    EXPECT_EQ (c.getKernelLength(), 64); // never below 64
}

TEST (FFTConvolver, NewKernelDropsTheOldTailAndResetClearsHistory)
{
    const auto h = noise (500, 4);
    Convolver c;
    c.setKernelAndBlockSize (h.data(), 500, 64, 0.0f);
    auto x = noise (700, 5);
    std::vector<float> y (700);
    // Leaves a full history and a ringing tail behind, which the next kernel must not let through.
    c.process (x.data(), y.data(), 700);

    c.setKernelAndBlockSize (Convolver::dirac, 64, 64, 0.0f);
    // The output starts at 1, so a sample that process() failed to write would not pass as
    // silence.
    std::vector<float> silence (700, 0.0f), out (700, 1.0f);
    c.process (silence.data(), out.data(), 700);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);

    c.setKernelAndBlockSize (h.data(), 500, 64, 0.0f);
    // 333 samples are five blocks of 64 and 13 more, so the reset has to clear a partly filled
    // block as well as the completed ones.
    c.process (x.data(), y.data(), 333);
    c.resetMemory();
    c.process (silence.data(), out.data(), 700);
    for (float v : out)
        ASSERT_NEAR (v, 0.0f, 1e-7f);
}

TEST (FFTConvolver, ProcessingAllocatesNothing)
{
    const auto h = noise (2048, 6, 0.1f);
    Convolver c;
    c.setKernelAndBlockSize (h.data(), 2048, 128, 1e-6f);
    auto x = noise (4096, 7);
    std::vector<float> y (4096);
    // Created after the buffers and the kernel set-up, so that only processing and the reset are
    // counted.
    Corvane::Testing::AllocationCounter counter;
    c.process (x.data(), y.data(), 1);
    c.process (x.data(), y.data(), 7);
    c.process (x.data(), y.data(), 300);
    // The earlier calls add up to 308 samples, two blocks of 128 and 52 over, so this long
    // in-place call begins in the middle of a block.
    c.process (x.data(), x.data(), 4096);
    c.resetMemory();
    EXPECT_EQ (counter.heapOperations(), 0u);
}

// The scalar loops, the baseline vector loops and the AVX2 ones are separate code for the same operations
// in the same order: all three give the same bits (bin counts 65, 129 and 513 leave a remainder after
// whole vectors; 2048 taps at block 64 sum 31 partitions).
TEST (FFTConvolver, ScalarVectorAndAvx2PathsGiveIdenticalResults)
{
    const auto h = noise (2048, 4, 0.1f);
    const auto x = noise (6000, 5);
    for (int block : {64, 128, 512})
    {
        SCOPED_TRACE (block);
        // One cycle is 4 * block + 43 samples, so each new cycle starts 43 samples further into a
        // block. Whole-block calls therefore occur both on a boundary and off it.
        const std::vector<int> calls {block, 1, 37, 3 * block + 5};
        Corvane::FFTConvolver<float, Corvane::InstructionSetScalar> scalar (h.data(), 2048, block, 0.0f);
        std::vector<float> scalarOut (x.size());
        // runInCalls() takes the default convolver type, so the scalar one needs its own loop. Its
        // call sizes must follow the same cycle for the bits to be comparable.
        size_t pos = 0, p = 0;
        while (pos < x.size())
        {
            const int n = (int)std::min<size_t> ((size_t)calls[p++ % calls.size()], x.size() - pos);
            scalar.process (x.data() + pos, scalarOut.data() + pos, n);
            pos += (size_t)n;
        }

        Convolver vectorised (h.data(), 2048, block, 0.0f);
        const auto fast = runInCalls (vectorised, x, calls, false);
        // Comparing bytes is stricter than comparing values: even 0.0 against -0.0 would fail.
        EXPECT_EQ (std::memcmp (fast.data(), scalarOut.data(), x.size() * sizeof (float)), 0);

        // The switch belongs to the class, not to one object. The baseline convolver is both built
        // and run while it is off, and it goes back on before the comparison so that later tests
        // get the AVX2 path again.
        Corvane::OouraFFTProcessor::setAvx2Allowed (false);
        Convolver baseline (h.data(), 2048, block, 0.0f);
        const auto slow = runInCalls (baseline, x, calls, false);
        Corvane::OouraFFTProcessor::setAvx2Allowed (true);
        EXPECT_EQ (std::memcmp (slow.data(), scalarOut.data(), x.size() * sizeof (float)), 0);
    }
}
