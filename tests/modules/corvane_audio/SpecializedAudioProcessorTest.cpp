/*
 * Checks how a processor that works in float handles blocks given in double. Such blocks are
 * converted into internal buffers, run through the float hooks in the current mode and converted
 * back, so the tests look at buffer growth, alignment and clearing, at rounding, and at outputs
 * that share memory with inputs. setBlockSize has to come first, because it sizes those buffers; a
 * block they cannot hold must give silence. Heap operations are counted around the calls that must
 * not allocate.
 */
#include <corvane_audio/processors/SpecializedAudioProcessor.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Corvane::AudioProcessor;
using Corvane::SpecializedAudioProcessor;
using Corvane::Testing::AllocationCounter;
using Mode = AudioProcessor::ProcessingMode;

namespace
{
/** A float processor with a gain of two on its Mono and Stereo hooks that logs block-size changes. */
class FloatDoubler : public SpecializedAudioProcessor<float>
{
public:
    // Reserving keeps push_back from reallocating when onBlockSizeChange runs under an
    // AllocationCounter. The logged texts are short, such as the 11 characters of "600 -> 1000",
    // and rely on the string's inline storage.
    FloatDoubler (int ins, int outs) : SpecializedAudioProcessor<float> (ins, outs, 44100.0f) { events.reserve (16); }

    std::vector<std::string> events;

    using BaseSpecializedAudioProcessor<float>::getCastedInputBuffer;
    using BaseSpecializedAudioProcessor<float>::getCastedOutputBuffer;

protected:
    void onProcessMono (float* in, float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * 2.0f;
    }
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        onProcessMono (inL, outL, n);
        onProcessMono (inR, outR, n);
    }
    void onBlockSizeChange (int oldSize, int newSize) override
    {
        events.push_back (std::to_string (oldSize) + " -> " + std::to_string (newSize));
    }
};

/** Values that do not survive a round trip through float. */
std::vector<double> awkwardDoubles (int n)
{
    std::vector<double> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = std::sin (0.37 * i + 0.1) / 3.0 + 1.0e-9 * i;
    return v;
}

bool allZero (const float* data, int n)
{
    for (int i = 0; i < n; ++i)
        if (data[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (SpecializedAudioProcessor, BlockSizesBelowOneChangeNothing)
{
    FloatDoubler p (2, 2);
    for (int size : { 0, -5 })
    {
        // The size is still 0 from construction, and a rejected size must neither change it nor
        // send a notice.
        p.setBlockSize (size);
        EXPECT_EQ (p.getBlockSize(), 0);
        EXPECT_EQ (p.getCastedBuffersSize(), 0);
    }
    EXPECT_TRUE (p.events.empty());
}

TEST (SpecializedAudioProcessor, ConversionBuffersGrowInPowersOfTwo)
{
    FloatDoubler p (2, 2);
    p.setBlockSize (600);
    EXPECT_EQ (p.getCastedBuffersSize(), 1024);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (float* b : { p.getCastedInputBuffer (ch), p.getCastedOutputBuffer (ch) })
        {
            ASSERT_NE (b, nullptr);
            // Aligned SSE loads and stores need addresses that are multiples of 16.
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (b) % 16, 0u);
            // The whole capacity of 1024 must be zero, not only the 600 samples asked for.
            EXPECT_TRUE (allZero (b, 1024));
        }
    }

    // Dirty the buffers, then ask for a size that still fits: no allocation, but a notification.
    std::vector<double> in (600, 0.5), out (600);
    p.processMono (in.data(), out.data(), 600);
    {
        AllocationCounter counter;
        p.setBlockSize (1000);
        EXPECT_EQ (counter.heapOperations(), 0u);
    }
    EXPECT_EQ (p.getCastedBuffersSize(), 1024);
    // The hook receives the old block size, 600, and not the buffer capacity of 1024.
    EXPECT_EQ (p.events, (std::vector<std::string> { "0 -> 600", "600 -> 1000" }));

    // The current size with enough room does nothing at all.
    {
        AllocationCounter counter;
        p.setBlockSize (1000);
        EXPECT_EQ (counter.heapOperations(), 0u);
    }
    EXPECT_EQ (p.events.size(), 2u);

    // One sample more than 1024 forces the next power of two, and the grown buffers must be zero
    // again although the block above left samples in them.
    p.setBlockSize (1025);
    EXPECT_EQ (p.getCastedBuffersSize(), 2048);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (allZero (p.getCastedInputBuffer (ch), 2048));
        EXPECT_TRUE (allZero (p.getCastedOutputBuffer (ch), 2048));
    }

    // Smaller sizes never shrink the buffers.
    p.setBlockSize (1);
    EXPECT_EQ (p.getCastedBuffersSize(), 2048);
    EXPECT_EQ (p.getBlockSize(), 1);
}

TEST (SpecializedAudioProcessor, OtherPrecisionRunsTheModeOfTheWorkingPrecision)
{
    FloatDoubler p (1, 1);
    p.setBlockSize (64);
    const auto in = awkwardDoubles (64);

    struct Case
    {
        Mode::Value mode;
        double gain;
    };
    for (const auto c : { Case { Mode::Active, 2.0 }, Case { Mode::Bypass, 1.0 }, Case { Mode::Mute, 0.0 } })
    {
        p.setProcessingMode (c.mode);
        auto buffer = in;
        p.processMono (buffer.data(), buffer.data(), 64);
        // The expected value is rounded to float first, so even Bypass returns the float-rounded
        // input and not the original double. In Mute a negative sample times zero gives -0.0,
        // which still compares equal to 0.0.
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ (buffer[i], (double) (float) (static_cast<float> (in[i]) * (float) c.gain)) << c.mode;
    }
}

TEST (SpecializedAudioProcessor, InPlaceStereoMatchesSeparateBuffers)
{
    FloatDoubler p (2, 2);
    p.setBlockSize (48);
    const auto l = awkwardDoubles (48);
    auto r = l;
    for (auto& x : r)
        x = -x;

    std::vector<double> outL (48), outR (48);
    // The cast only satisfies the non-const parameter; l must stay unchanged, because it is copied
    // again below.
    p.processStereo (const_cast<double*> (l.data()), r.data(), outL.data(), outR.data(), 48);

    auto inPlaceL = l, inPlaceR = r;
    p.processStereo (inPlaceL.data(), inPlaceR.data(), inPlaceL.data(), inPlaceR.data(), 48);
    EXPECT_EQ (inPlaceL, outL);
    EXPECT_EQ (inPlaceR, outR);

    // Swapped in place: the left output lands in the right input's memory.
    auto swapL = l, swapR = r;
    // The hook finishes the left channel before it reads the right one, so this holds only if both
    // inputs are converted before either output is written back.
    p.processStereo (swapL.data(), swapR.data(), swapR.data(), swapL.data(), 48);
    EXPECT_EQ (swapR, outL);
    EXPECT_EQ (swapL, outR);
}

TEST (SpecializedAudioProcessor, MultichannelInTheOtherPrecisionConverts)
{
    FloatDoubler p (2, 2);
    p.setBlockSize (8);
    p.setRoutingMode (AudioProcessor::RoutingMode::Stereo);
    std::vector<double> a (8, 0.25), b (8, 1.0 / 3.0), oa (8), ob (8);
    double* ins[] = { a.data(), b.data() };
    double* outs[] = { oa.data(), ob.data() };
    p.processMultichannel (ins, outs, 2, 2, 8);
    // 0.25 is exact in float, whereas 1/3 is not, so the second expectation rounds before
    // doubling.
    EXPECT_EQ (oa[0], 0.5);
    EXPECT_EQ (ob[0], (double) (2.0f * (float) (1.0 / 3.0)));
}

TEST (SpecializedAudioProcessor, BlocksBeyondTheBuffersGiveSilence)
{
    FloatDoubler p (1, 2);
    p.setBlockSize (16);
    // The outputs start at 7 so that one left untouched cannot pass for silence.
    std::vector<double> in (32, 1.0), out (32, 7.0), out2 (32, 7.0);
    // 32 samples exceed the buffers sized for 16, and the whole output must be cleared, not just
    // the part beyond 16.
    p.processMono (in.data(), out.data(), 32);
    EXPECT_EQ (out, std::vector<double> (32, 0.0));
    // A stereo routing on a one-input processor has no second conversion buffer.
    p.processStereo (in.data(), in.data(), out.data(), out2.data(), 8);
    EXPECT_EQ (out2[0], 0.0);
}

TEST (SpecializedAudioProcessor, SteadyStateProcessingAllocatesNothing)
{
    FloatDoubler p (2, 2);
    p.setBlockSize (256);
    std::vector<float> fl (256, 0.1f), fr (256, 0.2f);
    std::vector<double> dl (256, 0.1), dr (256, 0.2);
    float* fins[] = { fl.data(), fr.data() };
    double* dins[] = { dl.data(), dr.data() };

    // Created after the vectors and setBlockSize, whose allocations are permitted.
    AllocationCounter counter;
    for (const auto mode : { Mode::Active, Mode::Bypass, Mode::Mute, Mode::TemporaryPostMute, Mode::TemporaryTail })
    {
        p.setProcessingMode (mode);
        for (int routing = 0; routing <= 4; ++routing)
        {
            p.setRoutingMode (static_cast<AudioProcessor::RoutingMode::Value> (routing));
            for (int block = 0; block < 4; ++block)
            {
                // Input and output arrays are the same, so every routing runs in place, first in
                // the working precision and then through the conversion buffers.
                p.processMultichannel (fins, fins, 2, 2, 256);
                p.processMultichannel (dins, dins, 2, 2, 256);
                // 200 samples is less than the block size of 256; shorter blocks must work without
                // resizing.
                p.processStereo (fl.data(), fr.data(), fl.data(), fr.data(), 200);
                p.processStereo (dl.data(), dr.data(), dl.data(), dr.data(), 200);
                p.processMonoToStereo (dl.data(), dl.data(), dr.data(), 100);
            }
        }
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
}
