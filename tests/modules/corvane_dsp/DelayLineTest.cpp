#include <corvane_dsp/DelayLine.h>
#include <corvane_dsp/DelayMixer.h>
#include <corvane_dsp/FractionalTappedDelayLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Corvane::DelayLine;
using Corvane::FractionalTappedDelayLine;

namespace
{
void expectInvariant (const DelayLine<double>& line)
{
    const int c = line.getCapacity();
    EXPECT_LT (line.getDelaySamples(), c);
    EXPECT_EQ (((line.getWriteIndex() - line.getReadIndex()) % c + c) % c, line.getDelaySamples());
}
} // namespace

TEST (DelayLine, ResizeMovesTheReadIndexInsideTheRoomAndGrowsByDoublingBeyondIt)
{
    DelayLine<double> line (441, 44100.0f);
    EXPECT_EQ (line.getCapacity(), 882);
    EXPECT_EQ (line.getWriteIndex(), 441);
    EXPECT_EQ (line.getReadIndex(), 0);

    for (int i = 0; i < 100; ++i)
        line.tick (1.0 + i);
    line.resize (10); // inside the room: content stays, the sample written 10 ago comes out next
    expectInvariant (line);
    EXPECT_DOUBLE_EQ (line.readCurrent(), 91.0);

    line.resize (8820); // grows 882 -> 1764 -> 3528 -> 7056 -> 14112, content lost
    EXPECT_EQ (line.getCapacity(), 14112);
    expectInvariant (line);
    EXPECT_DOUBLE_EQ (line.readCurrent(), 0.0);

    // Reserving leaves the delay and makes later growth free of allocation.
    DelayLine<double> reserved (100, 48000.0f);
    reserved.reserve (5000);
    EXPECT_EQ (reserved.getDelaySamples(), 100);
    EXPECT_GT (reserved.getCapacity(), 5000);
    const int capacity = reserved.getCapacity();
    reserved.resize (5000);
    EXPECT_EQ (reserved.getCapacity(), capacity);
    expectInvariant (reserved);

    // A rate change keeps the delay in milliseconds.
    DelayLine<double> timed (441, 44100.0f);
    timed.setSampleRate (96000.0f);
    EXPECT_EQ (timed.getDelaySamples(), 960);
    expectInvariant (timed);
}

TEST (FractionalTappedDelayLine, TapsInterpolateLinearlyAtTheirFractionalDelay)
{
    FractionalTappedDelayLine<double> line (1000, 44100.0f);
    line.addTap (10.25, 0.5);
    std::vector<double> out;
    for (int i = 0; i < 20; ++i)
        out.push_back (line.process (i == 0 ? 1.0 : 0.0));
    // An impulse read 10.25 samples late: weight 0.75 at 10 and 0.25 at 11 (times the gain).
    for (int i = 0; i < 20; ++i)
        EXPECT_DOUBLE_EQ (out[size_t (i)], i == 10 ? 0.375 : i == 11 ? 0.125 : 0.0) << i;
}

TEST (DelayLine, ForgetReadsLikeAZeroedLineWhateverTheDelayBecomes)
{
    // Oracle: the same line cleared by zeroing its whole buffer. After either clear, a run of samples with
    // the delay changed part-way (shorter, longer inside the room, a fractional tap) must read the same.
    struct Case
    {
        int delayAtClear, delayLater, samplesBefore, changeAfter;
    };
    const Case cases[] = { { 100, 100, 300, 50 }, { 100, 180, 350, 40 }, { 150, 20, 500, 10 }, { 60, 0, 130, 25 } };
    for (const auto& c : cases)
    {
        Corvane::DelayLine<double> forgetting (c.delayAtClear, 44100.0f), zeroed (c.delayAtClear, 44100.0f);
        forgetting.reserve (200);
        zeroed.reserve (200);
        for (int i = 0; i < c.samplesBefore; ++i) // old content everywhere in the room
        {
            forgetting.tick (1.0 + i);
            zeroed.tick (1.0 + i);
        }
        forgetting.forget();
        zeroed.resetMemory();
        for (int i = 0; i < 400; ++i)
        {
            if (i == c.changeAfter)
            {
                forgetting.resize (c.delayLater);
                zeroed.resize (c.delayLater);
            }
            ASSERT_EQ (forgetting.readFractional (37.25), zeroed.readFractional (37.25)) << c.delayAtClear << " " << i;
            ASSERT_EQ (forgetting.tick (0.5 * i), zeroed.tick (0.5 * i)) << c.delayAtClear << " " << i;
        }
    }
}

TEST (DelayLine, BlockWritesAndReadsMatchTheSampleBySampleOnes)
{
    // Oracle: the same line driven one sample at a time, reading readFractional (t) before each write.
    // The cases put the block across the end of the buffer, right after a forget() (reads reaching past
    // what was written since read 0), part-way into refilling, and on a full line.
    struct Case
    {
        int delay, warmUp; // warm-up samples written before the block (after a forget() when forgetting)
        bool forgetting;
        double t;
        int n;
    };
    const Case cases[] = {
        { 100, 150, false, 37.25, 64 },  // full line, the block crosses the buffer's end (capacity 200)
        { 100, 0, true, 37.25, 64 },     // the tap reaches nothing written since the forget for 36 steps
        { 100, 30, true, 37.25, 16 },    // the newer sample readable from step 7, the older from step 8
        { 100, 37, true, 36.0, 64 },     // integer tap
        { 100, 190, true, 1.5, 5 },      // refilled, shortest tap
        { 64, 10, false, 60.75, 66 },    // capacity 128: t + n + 1 fills it exactly
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.delay << " " << c.warmUp << " " << c.t << " " << c.n);
        DelayLine<double> perSample (c.delay, 44100.0f), block (c.delay, 44100.0f);
        for (int i = 0; i < 333; ++i) // old content everywhere
        {
            perSample.tick (-1.0 - i);
            block.tick (-1.0 - i);
        }
        if (c.forgetting)
        {
            perSample.forget();
            block.forget();
        }
        for (int i = 0; i < c.warmUp; ++i)
        {
            perSample.tick (0.25 * i);
            block.tick (0.25 * i);
        }
        ASSERT_TRUE (block.canReadFractionalBlock (c.t, c.n));

        std::vector<double> x (size_t (c.n)), expected (size_t (c.n)), got (size_t (c.n), 99.0);
        for (int i = 0; i < c.n; ++i)
        {
            x[size_t (i)] = 1.0 + 0.5 * i;
            expected[size_t (i)] = perSample.readFractional (c.t);
            perSample.writeCurrent (x[size_t (i)]);
            perSample.advance();
        }
        const auto mark = block.getMark();
        block.writeBlock (x.data(), c.n);
        block.readFractionalBlock (mark, c.t, c.n, got.data(), [] (auto, auto v) { return v; });
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ (got[size_t (i)], expected[size_t (i)]) << i;

        EXPECT_EQ (block.getWriteIndex(), perSample.getWriteIndex());
        EXPECT_EQ (block.getReadIndex(), perSample.getReadIndex());
        EXPECT_EQ (block.getFreshCount(), perSample.getFreshCount());
        const auto after = block.markAfter (mark, c.n);
        EXPECT_EQ (after.writeIndex, block.getWriteIndex());
        EXPECT_EQ (after.fresh, block.getFreshCount());
        // advance (n) moves as n advance() calls do (the content aside).
        block.advance (c.n + 7);
        for (int i = 0; i < c.n + 7; ++i)
            perSample.advance();
        EXPECT_EQ (block.getWriteIndex(), perSample.getWriteIndex());
        EXPECT_EQ (block.getReadIndex(), perSample.getReadIndex());
        EXPECT_EQ (block.getFreshCount(), perSample.getFreshCount());
        expectInvariant (block);
    }

    // What a block may not read: a tap under one sample, or one the block's own writes would overwrite.
    DelayLine<double> line (100, 44100.0f);
    EXPECT_FALSE (line.canReadFractionalBlock (0.5, 8));
    EXPECT_FALSE (line.canReadFractionalBlock (150.0, 50));
    EXPECT_FALSE (line.canReadFractionalBlock (std::nan (""), 8));
}

TEST (FractionalTappedDelayLine, BlockProcessingMatchesSampleBySampleProcessing)
{
    // Taps a block may read over (several, one across the buffer's end) and one it may not (half a
    // sample back): each line must give what per-sample processing gives, also right after a forget().
    for (const double shortTap : { 3.5, 0.5 })
    {
        FractionalTappedDelayLine<double> perSample (40, 44100.0f), block (40, 44100.0f);
        for (auto* line : { &perSample, &block })
        {
            line->addTap (shortTap, 0.5);
            line->addTap (17.25, -0.3);
            line->addTap (20.0, 0.125);
        }
        std::vector<double> x (312), expected (312), got (312);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin (0.1 * double (i)) + (i % 50 == 0 ? 1.0 : 0.0);
        for (size_t i = 0; i < x.size(); ++i)
        {
            if (i == 120)
                perSample.getLine().forget();
            expected[i] = perSample.process (x[i]);
        }
        for (int done = 0; done < 312; done += 24) // 120 is a block boundary
        {
            if (done == 120)
                block.getLine().forget();
            block.process (x.data() + done, got.data() + done, 24);
        }
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (got[i], expected[i]) << shortTap << " " << i;
    }
}

TEST (DelayMixer, DryOnlyPassesTheInputAndKeepsFillingTheLineForALaterSwitchIn)
{
    // While the mix is 0 the output is the input; switched in afterwards, the mixer plays the input of
    // d samples earlier, the samples written while dry included (blocks longer than the line among them).
    using Mixer = Corvane::DelayMixer<float>;
    for (const auto mode : { Mixer::ReadMode::integer, Mixer::ReadMode::fractional })
    {
        SCOPED_TRACE (mode == Mixer::ReadMode::integer ? "integer" : "fractional");
        constexpr int d = 10;
        Mixer mixer (44100.0f);
        mixer.setReadMode (mode);
        mixer.setParameter (1, static_cast<float> (d));
        mixer.setParameter (2, 0.0f);
        const int capacity = mixer.getLine().getCapacity();
        std::vector<float> x;
        int k = 0;
        for (int n : { 64, capacity + 37, 5, 256 })
        {
            std::vector<float> in (static_cast<size_t> (n)), out (static_cast<size_t> (n), -1.0f);
            for (auto& v : in)
                v = static_cast<float> (++k);
            x.insert (x.end(), in.begin(), in.end());
            mixer.process (in.data(), out.data(), n);
            ASSERT_EQ (out, in);
        }
        mixer.setParameter (2, 1.0f);
        std::vector<float> in (64), out (64);
        for (auto& v : in)
            v = static_cast<float> (++k);
        x.insert (x.end(), in.begin(), in.end());
        mixer.process (in.data(), out.data(), 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR (out[size_t (i)], x[x.size() - 64 + size_t (i) - d], 1.0e-3) << i;
    }
}
