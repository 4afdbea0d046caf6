/*
 * Checks the way from numbers and booleans to text and back, then the string builder and the
 * tokenizer. Number texts must not depend on the process locale, and the quick read of plain
 * decimals has to match a stream-based read used as the reference. The builder tests pin exact
 * capacities, so they change with its growth rule. The tokenizer tests drain a tokenizer into a
 * list and compare the whole list.
 */
#include <corvane_core/text/CLocale.h>
#include <corvane_core/text/Conversion.h>
#include <corvane_core/text/String.h>
#include <corvane_core/text/StringBuilder.h>
#include <corvane_core/text/StringTokenizer.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

using Corvane::String;
namespace Conversion = Corvane::Characters::Conversion;

namespace
{
std::string bytesOf (String const& s)
{
    return s.isNull() ? std::string ("<no buffer>") : std::string (s.getCharPointer());
}
} // namespace

TEST (TextConversionTest, NumberAndBooleanTexts)
{
    struct Case
    {
        String text;
        char const* expected;
    };
    // Zero skips the format altogether: "%.3e" still gives 0, and negative zero loses its sign.
    // 0.25 is exact in binary and so a true tie, which "%.1f" rounds to the even digit, 0.2. The
    // second bool argument picks words or digits.
    const Case cases[] = {
        {String (0.0, "%f"), "0"},
        {String (-0.0, "%f"), "0"},
        {String (0.0, "%.3e"), "0"},
        {String (0.5, "%f"), "0.500000"},
        {String (-2.0, "%f"), "-2.000000"},
        {String (7, "%i"), "7"},
        {String (-12, "%d"), "-12"},
        {String (true, true), "true"},
        {String (false, true), "false"},
        {String (true, false), "1"},
        {String (false, false), "0"},
        {String::valueOf (4000000000u, "%u"), "4000000000"},
        {String::valueOf (0.25f, "%.1f"), "0.2"},
        {String::valueOf (0.0f, "%.1f"), "0"},
        {String::valueOf (42, "%d"), "42"},
        {String ("abc") + 12, "abc12"},
        {String (NAN, "%f"), "nan"},
        {String (INFINITY, "%f"), "inf"},
        {String (-INFINITY, "%f"), "-inf"},
    };
    for (auto const& c : cases)
        EXPECT_EQ (bytesOf (c.text), c.expected);
}

TEST (TextConversionTest, NumberTextsIgnoreTheProcessLocale)
{
    // A process locale with a decimal comma must not reach stored number texts.
    std::string previous = std::setlocale (LC_ALL, nullptr);
    ASSERT_NE (std::setlocale (LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup-debian.sh generates this locale";
    // Makes sure the comma is really in force; otherwise the checks below would prove nothing.
    ASSERT_STREQ (std::localeconv()->decimal_point, ",");
    EXPECT_EQ (bytesOf (String (0.5, "%f")), "0.500000");
    EXPECT_DOUBLE_EQ (String ("2.5").toDouble(), 2.5);
    EXPECT_TRUE (Conversion::isNumber ("1.5"));
    // The locale is process-wide and would affect later tests. Its name was copied into a
    // std::string because a later setlocale call may overwrite the text it returned.
    std::setlocale (LC_ALL, previous.c_str());
}

TEST (TextConversionTest, ReadingNumbers)
{
    struct IsNumberCase
    {
        char const* text;
        bool expected;
    };
    // The whole text must be a number: leading space is accepted, trailing space is not. Overflow
    // as in 1e999 fails, but underflow as in 1e-400 passes.
    const IsNumberCase isNumberCases[] = {
        {"12", true},     {"-1.5", true},   {"1e3", true},  {" 12", true},   {"12 ", false},
        {"1.2.3", false}, {"12abc", false}, {"", false},    {"+5", true},    {".5", true},
        {"1e", false},    {"1e999", false}, {"-", false},   {"0x10", false}, {"1.", true},
        {"1e-400", true}, {"inf", false},   {"nan", false}, {"00012", true}, {"1E+2", true},
    };
    for (auto const& c : isNumberCases)
        EXPECT_EQ (Conversion::isNumber (c.text), c.expected) << c.text;
    // The second argument limits how many characters are read: two give "12", three give "12a".
    EXPECT_TRUE (Conversion::isNumber ("12abc", 2));
    EXPECT_FALSE (Conversion::isNumber ("12abc", 3));

    // Reading takes the leading number and ignores the rest. Text without a number gives 0, and
    // values out of range stop at the int limits.
    EXPECT_EQ (String ("12abc").toInteger(), 12);
    EXPECT_EQ (String ("abc").toInteger(), 0);
    EXPECT_EQ (String ("99999999999").toInteger(), 2147483647);
    EXPECT_EQ (String ("-99999999999").toInteger(), -2147483647 - 1);
    EXPECT_EQ (String ("+5").toInteger(), 5);
    EXPECT_EQ (String (" 7").toInteger(), 7);
    EXPECT_EQ (String ("2147483647").toInteger(), 2147483647);
    EXPECT_DOUBLE_EQ (String ("2.5").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ (String ("abc").toDouble(), 0.0);
    EXPECT_FLOAT_EQ (Conversion::toNumber<float> ("0.1"), 0.1f);
    EXPECT_EQ (Conversion::toNumber<int> ("0734", 2), 7);
}

TEST (TextConversionTest, ShortcutReadsAgreeWithTheStream)
{
    // The plain-decimal shortcut must store what the stream extraction stores, bit for bit.
    const char* tokens[] = {"0",
                            "-0",
                            "12",
                            "-2147483648",
                            "2147483648",
                            "123456789",
                            "1234567890",
                            "0.1",
                            "-0.5",
                            "3.14159265358979323846",
                            "1e308",
                            "1e309",
                            "2.2250738585072014e-308",
                            "4.9e-324",
                            "1e-400",
                            "123456789012345678901234567890",
                            "7.000000",
                            "1E5",
                            "1e+5",
                            "12abc",
                            "1.5x",
                            "1e",
                            "00",
                            "-00.000"};
    for (auto const* t : tokens)
    {
        const size_t n = std::char_traits<char>::length (t);
        bool all = false;
        // The stream read is the reference, and its flag must agree with isNumber: both are false
        // for a token such as 12abc.
        const double viaStream = Conversion::Detail::streamRead<double> (t, n, &all);
        EXPECT_EQ (Conversion::isNumber (t), all) << t;
        const double viaShortcut = Conversion::toNumber<double> (t);
        // 0.0 and -0.0 compare equal, so the sign of "-0" and "-00.000" needs a check of its own.
        EXPECT_EQ (std::signbit (viaStream), std::signbit (viaShortcut)) << t;
        EXPECT_EQ (viaStream, viaShortcut) << t;
        EXPECT_EQ (Conversion::Detail::streamRead<int> (t, n, nullptr), Conversion::toNumber<int> (t)) << t;
        EXPECT_EQ (Conversion::Detail::streamRead<float> (t, n, nullptr), Conversion::toNumber<float> (t)) << t;
    }
}

TEST (TextConversionTest, BuilderGrowth)
{
    Corvane::StringBuilder builder;
    EXPECT_EQ (builder.getCapacity(), 128);
    EXPECT_FALSE (builder.toString().isNull());
    EXPECT_TRUE (builder.toString().isEmpty());

    builder.append (std::string (200, 'x').c_str());
    // One byte of the capacity is kept for the terminator, and the rest doubles: 128 - 1 = 127,
    // twice that is 254, plus one is 255. The next step is 254 * 2 + 1 = 509.
    EXPECT_EQ (builder.getCapacity(), 255);
    builder.append ("");
    EXPECT_EQ (builder.getNumBytesWritten(), 200);
    builder.append (String (std::string (55, 'y')));
    EXPECT_EQ (builder.getCapacity(), 509); // 255 bytes written must leave room for the terminator
    builder.append (std::string (2000, 'z').c_str());
    EXPECT_EQ (builder.getCapacity(), 4065); // 1016, 2032, 4064 are too small or just enough: 4064 + 1
    EXPECT_EQ (builder.getData()[builder.getNumBytesWritten()], 0);
    EXPECT_EQ (builder.toString().length(), 2255);

    Corvane::StringBuilder offsets;
    // The second argument is the index to start from, so "hello" from 2 adds "llo".
    offsets.append ("hello", 2).append (String ("\xC3\xA9"), 0);
    EXPECT_EQ (bytesOf (offsets.toString()), "llo\xC3\xA9");
}

namespace
{
// Takes the tokenizer by value, as the loop uses it up, and asks hasMoreTokens before each
// nextToken.
std::vector<std::string> tokens (Corvane::StringTokenizer tokenizer)
{
    std::vector<std::string> out;
    while (tokenizer.hasMoreTokens())
        out.push_back (bytesOf (tokenizer.nextToken()));
    return out;
}
using V = std::vector<std::string>;
} // namespace

TEST (TextConversionTest, Tokenizer)
{
    // Without returned delimiters, leading, trailing and repeated ones produce no empty tokens.
    // With the flag set, each delimiter becomes a token of its own, so "a,,b" gives four.
    EXPECT_EQ (tokens ({String (",a,,b,"), ',', false}), (V{"a", "b"}));
    EXPECT_EQ (tokens ({String ("a,,b"), ',', true}), (V{"a", ",", ",", "b"}));
    EXPECT_EQ (tokens ({String (",a"), ',', true}), (V{",", "a"}));
    EXPECT_EQ (tokens ({String (""), ',', false}), V{});
    EXPECT_EQ (tokens ({String (""), ',', true}), V{});
    EXPECT_EQ (tokens ({String(), ',', false}), V{});
    EXPECT_EQ (tokens ({String ("abc"), ',', false}), (V{"abc"}));
    // A null delimiter splits nothing, and the text comes back as one token.
    EXPECT_EQ (tokens ({String ("a,b"), String(), false}), (V{"a,b"}));
    EXPECT_EQ (tokens ({String ("x\\\\y"), String ("\\\\"), true}), (V{"x", "\\\\", "y"}));
    EXPECT_EQ (tokens ({String ("1.2.3"), String ("."), false}), (V{"1", "2", "3"}));
    // A longer delimiter matches as a unit, so "::::" counts as two in a row and adds no token.
    EXPECT_EQ (tokens ({String ("a::b::::c::"), String ("::"), false}), (V{"a", "b", "c"}));
    EXPECT_EQ (tokens ({String ("\xC3\xA9|\xE2\x82\xAC"), '|', false}), (V{"\xC3\xA9", "\xE2\x82\xAC"}));
}
