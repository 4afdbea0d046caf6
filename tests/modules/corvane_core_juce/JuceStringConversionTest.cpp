/*
 * Converts text between juce::String and Corvane::String in both directions, through member and
 * free functions, and checks that non-ASCII characters survive.
 */
#include <corvane_core/text/JuceStringConversion.h>

#include <gtest/gtest.h>

using Corvane::String;

TEST (JuceStringConversionTest, BothDirectionsKeepTheText)
{
    const juce::String juceText = juce::String::fromUTF8 ("Gain \xE2\x82\xAC \xC3\xA9");
    String fromJuce (juceText);
    EXPECT_STREQ (fromJuce.getCharPointer(), "Gain \xE2\x82\xAC \xC3\xA9");
    // Length counts characters, not bytes: the text has 8 characters but takes 11 bytes in UTF-8.
    EXPECT_EQ (fromJuce.length(), 8);
    EXPECT_TRUE (Corvane::juce_ext::fromJuceString (juceText).equals (fromJuce));

    EXPECT_EQ (fromJuce.toJuceString(), juceText);
    EXPECT_EQ (Corvane::juce_ext::toJuceString (fromJuce), juceText);
    EXPECT_TRUE (String().toJuceString().isEmpty());

    // An empty juce string gives the empty string, not the null one.
    String empty{juce::String()};
    EXPECT_FALSE (empty.isNull());
    EXPECT_TRUE (empty.isEmpty());
}
