// The conventions every circuit model shares: switch, bias and tube-type mappings, knob tapers and the
// triode model set's device values.

#include <framework/KnobTaper.h>
#include <framework/ModelParameterMapping.h>
#include <framework/TriodeModelSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace CorvaneLib;

namespace
{
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// The tube type splits the range into thirds and the switch splits it at one half, with 0.5 itself
// already giving position 1. Non-finite and huge inputs must be turned down before any conversion
// to int, which is undefined in C++ for values that do not fit.
TEST (ModelConventions, SwitchAndTubeTypeMappingsAreGuarded)
{
    const struct
    {
        float v;
        int twoWay;    // -1: no position
        int tubeType;  // -1: type unchanged
    } cases[] = {{0.0f, 0, EL34},    {0.33f, 0, EL34},    {0.34f, 0, SixL6GC}, {0.49f, 0, SixL6GC},
                 {0.5f, 1, SixL6GC}, {0.66f, 1, SixL6GC}, {0.67f, 1, KT88},    {1.0f, 1, KT88},
                 {nan, -1, -1},      {inf, -1, -1},       {-inf, -1, -1},      {1e30f, -1, -1},
                 {-1e30f, -1, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.v);
        EXPECT_EQ (ModelParameterMapping::twoWaySwitch (c.v), c.twoWay);
        PentodeType type = PentodeType3; // a value no mapping produces: shows "unchanged"
        // The return value says whether type was written, so a refused input leaves the caller's
        // present type in place.
        EXPECT_EQ (ModelParameterMapping::pentodeType (c.v, type), c.tubeType >= 0);
        EXPECT_EQ (type, c.tubeType >= 0 ? static_cast<PentodeType> (c.tubeType) : PentodeType3);
    }
}

TEST (ModelConventions, BiasMappings)
{
    // The bias is linear, -60 + 30 v: 0.27 gives -60 + 8.1 = -51.9. These two checks need a
    // tolerance because 0.27f and 0.33f are not exact in binary. The offset further down follows
    // -10 + 20 v.
    EXPECT_NEAR (ModelParameterMapping::mainBias (0.27f), -51.9, 1e-5);
    EXPECT_NEAR (ModelParameterMapping::mainBias (0.33f), -50.1, 1e-5);
    EXPECT_EQ (ModelParameterMapping::mainBias (0.5f), -45.0);
    EXPECT_EQ (ModelParameterMapping::mainBias (0.0f), -60.0);
    EXPECT_EQ (ModelParameterMapping::mainBias (1.0f), -30.0);
    EXPECT_EQ (ModelParameterMapping::biasOffset (0.0f), -10.0);
    EXPECT_EQ (ModelParameterMapping::biasOffset (0.5f), 0.0);
    EXPECT_EQ (ModelParameterMapping::biasOffset (1.0f), 10.0);
}

// The audio taper is p / (5.5 - 4.5 p), so 0.5 gives 0.5 / 3.25 = 0.154. The limits 0.005 and
// 0.995 act on the result, not on the input: limiting p = 0 to 0.005 first would give about
// 0.0009.
TEST (ModelConventions, TapersStayOffThePotEndsAndMapNaNToTheTop)
{
    const struct
    {
        float p, audio, linear;
    } cases[] = {{0.0f, 0.005f, 0.005f},
                 {0.5f, 0.5f / (5.5f - 2.25f), 0.5f},
                 {0.9f, 0.9f / (5.5f - 4.05f), 0.9f},
                 {1.0f, 0.995f, 0.995f},
                 {-3.0f, 0.005f, 0.005f},
                 {nan, 0.995f, 0.995f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        EXPECT_FLOAT_EQ (KnobTaper::audio (c.p), c.audio);
        EXPECT_EQ (KnobTaper::linear (c.p), c.linear);
    }
    EXPECT_EQ (KnobTaper::audioUnlimited (1.0f), 1.0f);
}

TEST (ModelConventions, TriodeSetGridCurrentAndComponents)
{
    static TriodeModelSet set;
    const auto& grid = set.quadraticToLinearTriodeGridCurrentModel;
    // zero at and below the cathode, a·v² up to 5 V, then the tangent line
    EXPECT_EQ (grid.calculateGridCurrent (0.0, 0.0, 200.0), 0.0);
    EXPECT_EQ (grid.calculateGridCurrent (-3.0, 0.0, 200.0), 0.0);
    EXPECT_NEAR (grid.calculateGridCurrent (2.0, 0.0, 200.0), 2.152147111422227e-4 * 4.0, 1e-18);
    EXPECT_NEAR (grid.calculateGridCurrent (5.0, 0.0, 200.0), 5.380367778555568e-3, 1e-17);
    // The slope of a·v² at 5 V is 10 a = 2.152e-3 per volt, so 7 V gives 25 a + 2 * 10 a =
    // 9.685e-3. Value and slope both join without a step there.
    EXPECT_NEAR (grid.calculateGridCurrent (7.0, 0.0, 200.0), 5.380367778555568e-3 + 2.0 * 2.152147111422227e-3,
                 1e-15);
    // With the cathode at 1 V the differences are 6 V and 5 V, so one volt along the line must add
    // exactly one slope; this shows that the law works on grid minus cathode.
    EXPECT_NEAR (grid.calculateGridCurrent (7.0, 1.0, 200.0) - grid.calculateGridCurrent (6.0, 1.0, 200.0),
                 2.152147111422227e-3, 1e-15);

    for (double c : {set.componentsNoCi.cgk, set.componentsNoCi.cgp, set.componentsNoCi.cpk})
        EXPECT_EQ (c, 1e-15);
    EXPECT_EQ (set.components.cgp, 2.4e-12);
    // Addresses are compared: both models must refer to one grid law object, not to two equal
    // copies.
    EXPECT_EQ (&set.hdModelNoCi.gridCurrentModel, &set.hdModel.gridCurrentModel);
}
} // namespace
