#include <corvane_audio/parameters/HostParameterText.h>

#include <gtest/gtest.h>

using Corvane::HostParameterText;
using Corvane::String;

TEST (HostParameterTextTest, NumberBlankUnitAndCutting)
{
    struct Case
    {
        float value;
        int decimals;
        const char* unit;
        int maximumLength;
        const char* expected;
    };
    const Case cases[] = {
        { -6.5f, 2, "dB", 0, "-6.50 dB" },
        { -6.5f, 0, "dB", 0, "-6 dB" },
        { -6.9f, 0, "dB", 0, "-6 dB" },        // truncated toward zero, not rounded
        { -0.4f, 0, "dB", 0, "0 dB" },         // no negative zero
        { 3.0f, 1, "", 0, "3.0 " },            // the blank stays with an empty unit
        { 1234.5678f, 2, "ms", 6, "123ms" },   // L - 1 characters in all
        { 1234.5678f, 2, "ms", 100, "1234.57 ms" },
        { 1.0f, 2, "Hz", 2, "Hz" },            // nothing left of the number
    };
    for (const auto& c : cases)
        EXPECT_EQ (HostParameterText::format (c.value, c.decimals, c.unit, c.maximumLength), String (c.expected))
            << c.value << " " << c.decimals << " " << c.unit << " " << c.maximumLength;
}
