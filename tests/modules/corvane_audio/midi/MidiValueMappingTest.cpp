/*
 * Checks the arithmetic that turns MIDI controller values, program changes and tap intervals into
 * parameter values, including reversed bounds, out-of-range input and NaN.
 */
#include <corvane_audio/midi/MidiValueMapping.h>

#include <gtest/gtest.h>

#include <cmath>

using Corvane::MidiValueMapping;

TEST (MidiValueMappingTest, ControllerScaling)
{
    struct Case
    {
        int controller;
        float min, max, expected;
    };
    // Reversed bounds invert the direction: with 0.8 to 0.2, controller 0 gives 0.8 and 127 gives
    // 0.2. Controllers outside 0 to 127 clamp to the nearer end.
    const Case cases[] = {
        { 0, 0.2f, 0.8f, 0.2f }, { 127, 0.2f, 0.8f, 0.8f }, { 64, 0.2f, 0.8f, 0.2f + 0.6f * 64.0f / 127.0f },
        { 0, 0.8f, 0.2f, 0.8f }, { 127, 0.8f, 0.2f, 0.2f }, { 64, 0.8f, 0.2f, 0.2f + 0.6f * (1.0f - 64.0f / 127.0f) },
        { 200, 0.0f, 1.0f, 1.0f }, { -5, 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (MidiValueMapping::controllerToValue (c.controller, c.min, c.max), c.expected, 1e-6f)
            << c.controller << " " << c.min << " " << c.max;
    EXPECT_NEAR (MidiValueMapping::controllerToValue (64, 0.2f, 0.8f), 0.502f, 1e-3f);
}

TEST (MidiValueMappingTest, ProgramChangeToggles)
{
    EXPECT_EQ (MidiValueMapping::programChangeToggle (1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ (MidiValueMapping::programChangeToggle (0.4f, 0.0f, 1.0f), 1.0f);
    // Reversing the bounds must not change the outcome: 1.0 sits at the larger bound and drops to
    // 0, while 0.4 lies below it and goes up to 1.
    EXPECT_EQ (MidiValueMapping::programChangeToggle (1.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ (MidiValueMapping::programChangeToggle (0.4f, 1.0f, 0.0f), 1.0f);
}

TEST (MidiValueMappingTest, TapRateBetweenMillisecondBounds)
{
    // (500 - 100) / (2100 - 100) = 0.2; rates beyond either bound clamp to 1 or 0.
    EXPECT_FLOAT_EQ (MidiValueMapping::tapRateToValue (500.0, 100.0f, 2100.0f), 0.2f);
    EXPECT_EQ (MidiValueMapping::tapRateToValue (2500.0, 100.0f, 2100.0f), 1.0f);
    EXPECT_EQ (MidiValueMapping::tapRateToValue (50.0, 100.0f, 2100.0f), 0.0f);
    // Equal bounds: no division by zero, no NaN reaching a parameter.
    for (double rate : { 499.0, 500.0, 501.0 })
        EXPECT_TRUE (std::isfinite (MidiValueMapping::tapRateToValue (rate, 500.0f, 500.0f))) << rate;
    // NaN compares false with both bounds, so a plain range check would let it through; the
    // expected result is 0.
    EXPECT_EQ (MidiValueMapping::tapRateToValue (NAN, 100.0f, 2100.0f), 0.0f);
}
