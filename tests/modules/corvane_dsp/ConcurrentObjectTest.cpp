// Triple-buffer hand-over: only the latest published value is taken over, roles never collide.
#include <corvane_dsp/ConcurrentObject.h>
#include <corvane_dsp/FFTConvolver.h>

#include <gtest/gtest.h>

#include <set>

TEST (ConcurrentObject, DeliversOnlyTheLatestPublishedValue)
{
    Corvane::ConcurrentObject<int> holder (0);
    EXPECT_FALSE (holder.acquireLatest()); // nothing pending at construction
    EXPECT_EQ (holder.getInUse(), 0);

    holder.getSpare() = 1;
    holder.publish();
    holder.getSpare() = 2; // published again before the audio side took the first one over
    holder.publish();
    EXPECT_TRUE (holder.isPending());
    EXPECT_TRUE (holder.acquireLatest());
    EXPECT_EQ (holder.getInUse(), 2); // switched once, directly to the second value
    EXPECT_FALSE (holder.acquireLatest());
    EXPECT_EQ (holder.getInUse(), 2);

    // The three roles always name three different values.
    for (int round = 0; round < 10; ++round)
    {
        std::set<int*> distinct{&holder.getSpare(), &holder.getInUse()};
        EXPECT_EQ (distinct.size(), 2u);
        holder.getSpare() = 100 + round;
        holder.publish();
        if (round % 3 == 0)
        {
            holder.acquireLatest();
            EXPECT_EQ (holder.getInUse(), 100 + round);
        }
    }
}

TEST (ConcurrentObject, HandsOverConvolversBuiltOnTheWriterSide)
{
    Corvane::ConcurrentObject<Corvane::FFTConvolver<float>> convolvers;
    const float gain[1] = {0.5f};
    convolvers.getSpare().setKernelAndBlockSize (gain, 1, 64, 0.0f);
    convolvers.publish();

    float x = 1.0f;
    convolvers.getInUse().process (&x, &x, 1);
    EXPECT_NEAR (x, 1.0f, 1e-6f); // still the unit impulse until the next block start
    ASSERT_TRUE (convolvers.acquireLatest());
    x = 1.0f;
    convolvers.getInUse().process (&x, &x, 1);
    EXPECT_NEAR (x, 0.5f, 1e-6f);
}
