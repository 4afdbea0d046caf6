#include <corvane_dsp/DelayLine.h>
#include <corvane_dsp/FractionalTappedDelayLine.h>

#include <gtest/gtest.h>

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
