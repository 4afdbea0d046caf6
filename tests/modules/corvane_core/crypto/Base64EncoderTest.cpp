/*
 * Runs Base64Encoder::decode over accepted texts, in the standard and URL-safe alphabets, and over
 * texts that must throw std::runtime_error, first for their length and then for their characters.
 */
#include <corvane_core/crypto/Base64Encoder.h>

#include <gtest/gtest.h>

#include <stdexcept>

using Corvane::Base64Encoder;

TEST (Base64Encoder, DecodesStandardAndUrlSafeText)
{
    struct Case
    {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"YWJj", "abc"},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"Zm9vYmFy", "foobar"},
        {"Zm9vYg==", "foob"},
        {"+/+/", "\xfb\xff\xbf"},
        {"-_-_", "\xfb\xff\xbf"}, // URL-safe
        {"AA==", std::string (1, '\0')},
        {"YQ==YWJj", std::string ("a\0\0abc", 6)}, // "=" inside the text counts as zero and does not end it
        {"eyJhIjoxfQ==", "{\"a\":1}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Base64Encoder::decode (c.text), c.bytes) << c.text;
}

TEST (Base64Encoder, RejectsBadLengthAndForeignCharacters)
{
    const char* lengthErrors[] = {"YWJjZ", "YWJj\n", "Y", "YWJjZA="};
    for (const char* text : lengthErrors)
    {
        // Caught by hand because EXPECT_THROW would not check the message.
        try
        {
            Base64Encoder::decode (text);
            ADD_FAILURE() << "no exception for " << text;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "Base64::decode input data size is not a multiple of 4");
        }
    }
    // Each text is 4 bytes long, so the length check passes and the characters decide. The one
    // with a zero byte needs its explicit length, or it would end after YW.
    const std::string foreign[] = {"YW J", "YWJ\n", "YW.j", "YW*j", std::string ("YW\0j", 4), "YW\xc3\xa9"};
    for (const auto& text : foreign)
        EXPECT_THROW (Base64Encoder::decode (text), std::runtime_error) << text;
}
