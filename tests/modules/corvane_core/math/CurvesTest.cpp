/*
 * Checks the curve functions against a table of fixed points, then the code that relies on them:
 * the reverse curves, the crossfade and the value range. The table anchors the rest, because the
 * reverse and curved crossfade tests mostly compare with applyCurve itself, so an error in a
 * formula shows first in the table. Curves map a position in 0 to 1 to a weight in 0 to 1 and
 * follow their formula outside that span too, while a range limits the normalised positions it
 * returns. The tests share no state.
 */
#include <corvane_core/math/Crossfade.h>
#include <corvane_core/math/Curves.h>
#include <corvane_core/math/Range.h>

#include <gtest/gtest.h>
#include <support/AllocationCounter.h>

#include <vector>

using Corvane::ScaleType;
using namespace Corvane::Math::Curves;

namespace
{
// What p1 means depends on the type: the skew for types 1 to 4, the knee's position for 5 and 6,
// the number of steps for 7. p2 is the knee's height and matters only for 5 and 6.
struct CurvePoint
{
    int type;
    float p1, p2, x, y;
};

ScaleType st (int t)
{
    return static_cast<ScaleType> (t);
}
} // namespace

TEST (Curves, ReferencePoints)
{
    // Skew s gives x / (s - (s - 1) * x) for type 1: 0.5 / (9 - 4) = 0.1. Types 3 and 4 join two
    // half-size curves at 0.5, so type 3 at 0.25 is half of 0.1. A knee is two straight lines: at
    // 0.75 the upper one gives 0.1 + 0.9 * 0.5 = 0.55. Steps return the centre of their step: 0.3
    // * 4 = 1.2 falls in step 1, hence 1.5 / 4 = 0.375, and x = 1 stays in the last step.
    const CurvePoint points[] = {
        // skew 9
        {1, 9, 0, 0.5f, 0.1f},     {2, 9, 0, 0.5f, 0.9f},
        {3, 9, 0, 0.25f, 0.05f},   {3, 9, 0, 0.75f, 0.95f},   {3, 9, 0, 0.5f, 0.5f},
        {4, 9, 0, 0.25f, 0.45f},   {4, 9, 0, 0.75f, 0.55f},   {4, 9, 0, 0.5f, 0.5f},
        {1, 9, 0, 0, 0},           {1, 9, 0, 1, 1},           {2, 9, 0, 0, 0},           {2, 9, 0, 1, 1},
        {3, 9, 0, 0, 0},           {3, 9, 0, 1, 1},           {4, 9, 0, 0, 0},           {4, 9, 0, 1, 1},
        // knees through (0.5, 0.1) and its mirror image; p1 >= 1 puts the knee at 0.5
        {5, 0.5f, 0.1f, 0.25f, 0.05f}, {5, 0.5f, 0.1f, 0.5f, 0.1f}, {5, 0.5f, 0.1f, 0.75f, 0.55f},
        {5, 9, 0.1f, 0.25f, 0.05f},    {5, 9, 0.1f, 0.75f, 0.55f},
        {5, 0.5f, 1, 0.3f, 0.3f},      {5, 0.5f, 0, 0.3f, 0.3f},   {6, 0, 0.1f, 0.3f, 0.3f},
        {6, 0.5f, 0.1f, 0.05f, 0.25f}, {6, 0.5f, 0.1f, 0.55f, 0.75f},
        // knee at 0.3 through 0.6: lower segment at the knee itself
        {5, 0.3f, 0.6f, 0.3f, 0.6f},   {5, 0.3f, 0.6f, 0.65f, 0.8f},
        // four steps
        {7, 4, 0, 0, 0.125f},      {7, 4, 0, 0.3f, 0.375f},   {7, 4, 0, 1, 0.875f},      {7, 4, 0, 0.5f, 0.625f},
        {7, 2.5f, 0, 0.9f, 0.75f}, // 2.5 rounds to the even 2
        // linear and unknown types
        {0, 9, 0, 0.3f, 0.3f},     {42, 9, 0.1f, 0.3f, 0.3f}, {-1, 9, 0.1f, 1.7f, 1.7f},
        // nothing is clamped
        {1, 9, 0, 2, 2.0f / (9 - 8 * 2)},
    };
    for (const auto& p : points)
    {
        SCOPED_TRACE (testing::Message() << "type " << p.type << " p1 " << p.p1 << " p2 " << p.p2 << " x " << p.x);
        EXPECT_NEAR (applyCurve (p.x, st (p.type), p.p1, p.p2), p.y, 1e-6f);
    }
}

TEST (Curves, ReverseUndoesForward)
{
    struct Params
    {
        int type;
        float p1, p2;
    };
    const Params params[] = {{1, 9, 0}, {2, 9, 0}, {3, 9, 0}, {4, 9, 0}, {1, 3.5f, 0}, {4, 0.2f, 0},
                             {5, 0.5f, 0.1f}, {6, 0.5f, 0.1f}, {5, 0.3f, 0.8f}, {6, 0.7f, 0.2f}};
    // The sweep includes both ends and the knee positions themselves, where the reverse has to
    // choose the matching segment. The tolerance covers the rounding of two float passes, forward
    // and back.
    for (const auto& p : params)
        for (int i = 0; i <= 100; ++i)
        {
            const float x = static_cast<float> (i) / 100.0f;
            const float y = applyCurve (x, st (p.type), p.p1, p.p2);
            SCOPED_TRACE (testing::Message() << "type " << p.type << " x " << x);
            EXPECT_NEAR (applyReverseCurve (y, st (p.type), p.p1, p.p2), x, 2e-6f);
            EXPECT_EQ (linearizeFromCurve (y, st (p.type), p.p1, p.p2), applyReverseCurve (y, st (p.type), p.p1, p.p2));
        }
    // The stepped curve has no inverse: its reverse returns the input.
    EXPECT_EQ (applyReverseCurve (0.3f, ScaleType::stepped, 4.0f, 0.0f), 0.3f);
    // Double instance follows the same formulas.
    EXPECT_NEAR (applyCurve (0.5, ScaleType::skewSlowStart, 9.0, 0.0), 0.1, 1e-15);
}

TEST (Crossfade, LinearRampReachesAndHoldsTheSource)
{
    std::vector<float> target (8, 0.0f), source (8, 1.0f);
    // The position starts at the last argument and grows by 0.25 a sample, so the weight reaches 1
    // at sample 4 and must stay there instead of running past the source.
    Corvane::Arrays::crossfade (target.data(), source.data(), 8, 0.25f, ScaleType::linear, 0.0f);
    const float expected[] = {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (target[size_t (i)], expected[i]) << i;

    std::vector<double> t2 (3, 2.0), s2 (3, 4.0);
    Corvane::Arrays::crossfade (t2.data(), s2.data(), 0, 0.5, ScaleType::linear, 0.0);
    EXPECT_EQ (t2[0], 2.0); // count 0: untouched
    Corvane::Arrays::crossfade (t2.data(), s2.data(), -3, 0.5, ScaleType::linear, 0.0);
    EXPECT_EQ (t2[0], 2.0);
}

TEST (Crossfade, CurvedWeightsUseDefaultParameters)
{
    // f = curve (position) with skew 9, knee (0.5, 0.1) and 9 steps; target 0 towards 1 shows f itself.
    for (int type : {1, 2, 3, 4, 5, 6, 7})
    {
        std::vector<float> target (5, 0.0f), source (5, 1.0f);
        Corvane::Arrays::crossfade (target.data(), source.data(), 5, 0.25f, st (type), 0.0f);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ (target[size_t (i)], applyCurve (0.25f * float (i), st (type), 9.0f, 0.1f))
                << "type " << type << " i " << i;
    }
    // The double instance uses the single-precision knee value 0.1f widened.
    std::vector<double> target (1, 0.0), source (1, 1.0);
    Corvane::Arrays::crossfade (target.data(), source.data(), 1, 0.0, ScaleType::knee, 0.5);
    EXPECT_EQ (target[0], static_cast<double> (0.1f));
    // Steps: 9 steps, position 0.5 is in step 4, centre 4.5 / 9.
    Corvane::Arrays::crossfade (target.data(), source.data(), 1, 0.0, ScaleType::stepped, 0.5);
    // The target still holds 0.1f from the knee call, so this blend starts from 0.1 and not from
    // 0: 0.5 * 1 + 0.5 * 0.1 = 0.55.
    EXPECT_DOUBLE_EQ (target[0], static_cast<double> (4.5f / 9.0f) * 1.0 + (1.0 - static_cast<double> (4.5f / 9.0f)) * 0.1f);
}

TEST (Crossfade, AllocatesNothing)
{
    std::vector<float> target (512, 0.0f), source (512, 1.0f);
    std::vector<double> targetD (512, 0.0), sourceD (512, 1.0);
    // Created after the vectors so that their own allocations are not counted; keep assertions out
    // of the loop below for the same reason.
    Corvane::Testing::AllocationCounter counter;
    for (int type = 0; type <= 8; ++type)
    {
        // At 1/256 a sample the position reaches 1 halfway through the 512 samples, so both the
        // moving and the held part of the fade are run.
        Corvane::Arrays::crossfade (target.data(), source.data(), 512, 1.0f / 256, st (type), 0.0f);
        Corvane::Arrays::crossfade (targetD.data(), sourceD.data(), 512, 1.0 / 256, st (type), 0.0);
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
}

TEST (Range, MapsThroughItsCurveAndTestsMembership)
{
    const Corvane::Range<float> dB {-12.0f, 12.0f, ScaleType::linear, 0, 0, true, true};
    EXPECT_FLOAT_EQ (dB.getValueFor (0.75f), 6.0f);
    EXPECT_FLOAT_EQ (dB.getNormalizedFor (6.0f), 0.75f);
    EXPECT_EQ (dB.getNormalizedFor (20.0f), 1.0f);
    EXPECT_EQ (dB.getNormalizedFor (-20.0f), 0.0f);

    const Corvane::Range<float> ms {0.0f, 20.0f, ScaleType::skewSlowStart, 9, 0, true, false};
    // The curve is applied before scaling: 0.5 becomes 0.1 with skew 9, and 0.1 * 20 = 2. The last
    // two flags of a range say whether its minimum and maximum belong to it, which is why 20 is
    // refused below.
    EXPECT_FLOAT_EQ (ms.getValueFor (0.5f), 2.0f);
    EXPECT_NEAR (ms.getNormalizedFor (2.0f), 0.5f, 1e-6f);
    EXPECT_TRUE (ms.contains (0.0f));
    EXPECT_FALSE (ms.contains (20.0f));
    EXPECT_TRUE (ms.contains (19.9f));
    EXPECT_FALSE (ms.contains (-0.1f));
    EXPECT_TRUE (ms == ms);
    EXPECT_TRUE (ms != dB);
}
