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
