/*
 * Checks how a smoother that owns a two-knob filter moves the knobs gradually towards new targets
 * while it processes samples. The tests obtain the pair, set targets, run samples and then compare
 * knob values, output and the filter's recomputation counter with worked numbers or with a second
 * filter. Each glide update shows up as one recomputation, so updates are counted as the
 * difference from a counter value read beforehand. Resets, rate changes, new targets and block
 * processing must all leave the course of a glide intact.
 */
#include "TestCircuits.h"

#include <framework/FilterParameterChangeSmoother.h>

#include <corvanelib_core/memory/AutoPointer.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using CorvaneLibTests::TwoKnobNetwork;
using Smoother = CorvaneLib::FilterParameterChangeSmoother<double, TwoKnobNetwork>;

namespace
{

// Both knobs are set before the smoother takes the filter, because its targets start from the
// positions it finds. The last two constructor arguments are the tolerance at which a glide ends
// and the share of the remaining distance that each update covers.
std::unique_ptr<Smoother> makeSmoother (float rate, float knob0 = 0.5f, float knob1 = 0.5f)
{
    auto filter = std::make_unique<TwoKnobNetwork> (rate);
    filter->setParameter (0, knob0, true);
    filter->setParameter (1, knob1, true);
    return std::make_unique<Smoother> (std::move (filter), 0.001f, 0.01f);
}

/** Runs until the glide ends; returns the number of samples processed. */
int runUntilIdle (Smoother& s, int limit = 1 << 20)
{
    int n = 0;
    // The cap of 1048576 samples keeps a glide that never settles from hanging the test; a caller
    // that checks the count then sees a wrong length.
    while (s.isSmoothing() && n < limit)
    {
        s.process (0.0);
        ++n;
    }
    return n;
}

} // namespace

TEST (FilterParameterChangeSmoother, TakesTheFilterOverFromAnAutoPointer)
{
    CorvaneLib::AutoPointer<TwoKnobNetwork> owner (new TwoKnobNetwork (48000.0f));
    Smoother s (owner, 0.001f, 0.01f);
    EXPECT_TRUE (owner.isNull());
    // The rate is not passed to the smoother, so it has to come from the filter it took over.
    EXPECT_EQ (s.getSampleRate(), 48000.0f);
    EXPECT_EQ (s.getTargetValue (1), 0.5f); // targets start at the knobs' positions
}

TEST (FilterParameterChangeSmoother, IdleSmootherIsTheFilter)
{
    auto s = makeSmoother (44100);
    // The reference keeps the knobs it was built with, which match the helper's defaults of 0.5,
    // so the outputs can be compared exactly.
    TwoKnobNetwork reference (44100);
    const int before = s->getFilter().recomputations;
    for (int i = 0; i < 200; ++i)
    {
        const double x = (i % 7) * 0.3 - 1.0;
        EXPECT_EQ (s->process (x), reference.process (x));
    }
    EXPECT_EQ (s->getFilter().recomputations, before);
    EXPECT_FALSE (s->isSmoothing());
}

// Glide lengths of the single-precision law x <- 0.99 x + 0.01 t with tolerance 0.001.
TEST (FilterParameterChangeSmoother, GlideLengths)
{
    // After n updates 0.99^n of the starting distance is left. From 0 to 1 that falls below 0.001
    // once n > ln 1000 / 0.01005 = 687.3, hence 688 updates and a last value of 0.99901; from 0 to
    // 0.5 the bound is 618.3, hence 619. A target equal to the present value still costs one
    // update. A negative last skips the check of the final value.
    struct Case
    {
        float rate, from, to;
        int updates, interval;
        float last;
    } cases[] = {
        { 44100, 0.0f, 1.0f, 688, 1, 0.99901f }, { 44100, 1.0f, 0.0f, 688, 1, 0.00099f },
        { 44100, 0.0f, 0.5f, 619, 1, -1 },       { 48000, 0.25f, 0.25f, 1, 1, 0.25f },
        { 4 * 44100, 0.0f, 1.0f, 688, 4, 0.99901f }, { 22050, 0.0f, 1.0f, 688, 1, 0.99901f },
        { 8 * 48000, 0.0f, 1.0f, 688, 8, 0.99901f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.from << " -> " << c.to);
        auto s = makeSmoother (c.rate, c.from);
        // At 176400 Hz an interval of 4 gives 44100 updates per second, so the glide lasts as long
        // as at 44100 Hz. At 22050 Hz the interval cannot go below 1, and the same 688 updates
        // take 31 ms instead of 16 ms.
        EXPECT_EQ (s->getUpdateInterval(), c.interval);
        const int before = s->getFilter().recomputations;
        s->setTargetValue (0, c.to);
        const int samples = runUntilIdle (*s);
        EXPECT_EQ (s->getFilter().recomputations - before, c.updates);
        // The first update falls on the first sample, and smoothing ends with the sample that
        // carries the last one: 688 updates at interval 4 take 687 * 4 + 1 = 2749 samples.
        EXPECT_EQ (samples, (c.updates - 1) * c.interval + 1);
        if (c.last >= 0)
        {
            EXPECT_NEAR (s->getFilter().getParameter (0), c.last, 1e-5f);
        }
        if (c.from != c.to)
        {
            EXPECT_NE (s->getFilter().getParameter (0), c.to); // the last glide value stays; no snap
        }
    }
}

TEST (FilterParameterChangeSmoother, TwoKnobsShareEachUpdateAndCoefficientsFollow)
{
    auto s = makeSmoother (44100, 0.0f, 1.0f);
    const int before = s->getFilter().recomputations;
    s->setTargetValue (0, 0.5f);  // 619 updates alone
    s->setTargetValue (1, 0.0f);  // 688 updates alone
    runUntilIdle (*s);
    // One recomputation serves both knobs, so the longer glide sets the count, not the sum 619 +
    // 688 = 1307.
    EXPECT_EQ (s->getFilter().recomputations - before, 688);
    EXPECT_NEAR (s->getFilter().getParameter (0), 0.5f, 0.001f);
    EXPECT_NEAR (s->getFilter().getParameter (1), 0.0f, 0.001f);

    // The coefficients are those of the parameters reached.
    TwoKnobNetwork reference (44100);
    // The flag is true only on the second call, when both values are in place, so the coefficients
    // compared below belong to the final pair.
    reference.setParameter (0, s->getFilter().getParameter (0), false);
    reference.setParameter (1, s->getFilter().getParameter (1), true);
    for (int k = 0; k <= 2; ++k)
        EXPECT_EQ (s->getFilter().getZetaNumerator()[k], reference.getZetaNumerator()[k]);
}

TEST (FilterParameterChangeSmoother, ResetAndRateChangeKeepTheGlide)
{
    auto s = makeSmoother (44100, 0.0f);
    s->setTargetValue (0, 1.0f);
    for (int i = 0; i < 100; ++i)
        s->process (1.0);
    s->resetMemory();
    EXPECT_TRUE (s->isSmoothing());
    // This sample also carries update 101 of the glide, which the count at the end has to allow
    // for.
    EXPECT_EQ (s->process (0.0), 0.0 * s->getFilter().getZetaNumerator()[0]); // memory cleared

    s->setSampleRate (2 * 44100);
    EXPECT_EQ (s->getUpdateInterval(), 2);
    EXPECT_EQ (s->getSampleRate(), 2 * 44100.0f);
    EXPECT_TRUE (s->isSmoothing());
    // Read after the rate change, so that any recomputation it causes stays out of the count. Of
    // the 688 updates 101 are spent, which leaves 587.
    const int before = s->getFilter().recomputations;
    runUntilIdle (*s);
    EXPECT_EQ (s->getFilter().recomputations - before, 688 - 101);
}

TEST (FilterParameterChangeSmoother, NewTargetDuringGlideContinuesFromPresentValue)
{
    auto s = makeSmoother (44100, 0.0f);
    s->setTargetValue (0, 1.0f);
    for (int i = 0; i < 50; ++i)
        s->process (0.0);
    const float reached = s->getFilter().getParameter (0);
    s->setTargetValue (0, 0.0f);
    s->process (0.0);
    // With target 0 the law reduces to 0.99 times the present value: about 0.395 after 50 updates
    // becomes 0.391. Starting again from 0 or jumping to the old target 1 first would give 0 or
    // 0.99.
    EXPECT_FLOAT_EQ (s->getFilter().getParameter (0), 0.99f * reached);
    runUntilIdle (*s);
    EXPECT_NEAR (s->getFilter().getParameter (0), 0.0f, 0.001f);
}

TEST (FilterParameterChangeSmoother, GlidingAllocatesNothing)
{
    auto s = makeSmoother (4 * 48000, 0.0f);
    // Created after the smoother, whose construction allocates; the buffers below live on the
    // stack. The 20 blocks hold 10240 samples, more than the glide needs, so idle blocks are
    // covered too.
    Corvane::Testing::AllocationCounter counter;
    s->setTargetValue (0, 1.0f);
    double out[512];
    double in[512] = {};
    in[0] = 1.0;
    for (int block = 0; block < 20; ++block)
        s->process (in, out, 512);
    EXPECT_EQ (counter.heapOperations(), 0u);
}

// Blocks give the samples of the one-by-one run to the bit: a glide that starts before a block, one that
// ends inside a block, and idle blocks (run by the filter's own block code).
TEST (FilterParameterChangeSmoother, BlocksGiveTheSameSamplesAsOneByOne)
{
    auto blockWise = makeSmoother (176400.0f), sampleWise = makeSmoother (176400.0f);
    // At interval 4, moving a knob by 0.3 takes 568 updates or 2269 samples. The glides started in
    // rounds 0 and 4 therefore both run into the 4096-sample block of round 4 and end inside it.
    const int sizes[] = {64, 1, 500, 37, 4096, 64};
    std::vector<double> a, b;
    int t = 0;
    bool glideEndedInsideABlock = false;
    for (int round = 0; round < 12; ++round)
    {
        if (round % 4 == 0)
        {
            const float knob = 0.2f + 0.15f * float (round);
            blockWise->setTargetValue (round % 8 == 0 ? 0 : 1, knob);
            sampleWise->setTargetValue (round % 8 == 0 ? 0 : 1, knob);
        }
        const int n = sizes[round % 6];
        a.resize (size_t (n));
        for (int i = 0; i < n; ++i, ++t)
            a[size_t (i)] = std::sin (0.013 * t);
        b = a;
        // True before the block and false after it means that the glide ended within it; the check
        // after the loop makes sure this case really occurred. The block call uses one buffer for
        // input and output, so in-place processing is covered as well.
        const bool smoothingBefore = sampleWise->isSmoothing();
        blockWise->process (a.data(), a.data(), n);
        for (auto& x : b)
            x = sampleWise->process (x);
        glideEndedInsideABlock = glideEndedInsideABlock || (smoothingBefore && ! sampleWise->isSmoothing());
        ASSERT_EQ (a, b) << "round " << round;
        ASSERT_EQ (blockWise->isSmoothing(), sampleWise->isSmoothing());
    }
    EXPECT_TRUE (glideEndedInsideABlock);
}
