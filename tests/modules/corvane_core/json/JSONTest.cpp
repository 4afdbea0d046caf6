#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/json/JSONUtils.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <support/ShortNames.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using Corvane::JSONParser;
using Corvane::JSONSerializer;
using Corvane::JSONUtils;
using Corvane::NamedVariantSet;
using Corvane::String;
using Corvane::Variant;
using Corvane::Testing::shortName;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double instrumentedSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr double instrumentedSlowdown = 10;
#else
constexpr double instrumentedSlowdown = 1;
#endif
#else
constexpr double instrumentedSlowdown = 1;
#endif

std::string bytesOf (String const& s)
{
    return s.isNull() ? std::string ("<no buffer>") : std::string (s.getCharPointer());
}

Corvane::Result parse (std::string const& text, Variant& out)
{
    return JSONParser::parse (String (text), out);
}

/** The text the writer makes of what the reader made of a text (or the failure message). */
std::string readAndWrite (std::string const& text)
{
    Variant v;
    auto r = parse (text, v);
    if (!r.isOK())
        return "failed: " + bytesOf (r.getMessage());
    return bytesOf (JSONSerializer::serialize (v));
}

/** An object of the names, in turn, with the values 0 to 9, then the first name again with "again". */
std::string objectOf (std::vector<std::string> const& names)
{
    std::string text = "{";
    for (size_t i = 0; i < names.size(); ++i)
        text += "\"" + names[i] + "\":" + std::to_string (i % 10) + ",";
    return text + "\"" + names[0] + "\":\"again\"}";
}

/** Seconds the reader takes over the text, which must read. */
double secondsToRead (std::string const& text, Variant& out)
{
    const String document (text);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE (JSONParser::parse (document, out).isOK());
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
}
} // namespace

TEST (JSONReaderTest, FailureMessages)
{
    struct Case
    {
        char const* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"number root", "12", "Not a valid JSON root."},
        {"string root", "\"a\"", "Not a valid JSON root."},
        {"literal root", "true", "Not a valid JSON root."},
        {"lone brace", "{", "Unexpected end-of-input in object declaration"},
        {"end after member comma", "{ \"a\" : 1,", "Unexpected end-of-input in object declaration"},
        {"name cut", "{ \"abc", "Expected terminating \" char."},
        {"no colon", "{ \"a\" 1 }", "Expected ':' char."},
        {"empty name", "{ \"\" : 1 }", "Expected object member declaration."},
        {"unquoted name", "{ a : 1 }", "Expected object member declaration."},
        {"missing separator", "{ \"a\" : 1 \"b\" : 2 }", "Expected object member declaration."},
        {"object ends after value", "{ \"a\" : 1", "Expected object member declaration."},
        {"cut literal fals", "{ \"a\" : fals }", "Expected object member declaration."},
        {"array ends after comma", "[ 1,", "Unexpected end-of-input in object declaration."},
        {"lone bracket", "[", "Unexpected end-of-input in object declaration."},
        {"two integers", "[ 1 2 ]", "Expected end of array character ']'."},
        {"cut literal tru", "[ tru ]", "Expected end of array character ']'."},
        {"cut literal nul", "[ nul ]", "Expected end of array character ']'."},
        {"array ends after value", "[ 1", "Expected end of array character ']'."},
        {"leading full stop", "[ .5 ]", "Unexpected value."},
        {"end after colon", "{ \"a\" :", "Unexpected value."},
        {"bare word", "[ x ]", "Unexpected value."},
        {"escape n", "[ \"a\\nb\" ]", "Invalid character escaping sequence."},
        {"escape u", "[ \"\\u00e9\" ]", "Invalid character escaping sequence."},
        {"escape slash", "[ \"\\/\" ]", "Invalid character escaping sequence."},
        {"string cut", "[ \"abc", "Expected end of string character '\"'."},
        {"number with two points", "[ 1.2.3 ]", "Number format not valid: 1.2.3"},
        {"number with letters", "{ \"a\" : 12ab }", "Number format not valid: 12ab"},
        {"number with colon", "[ 1:2 ]", "Number format not valid: 1:2"},
        {"lone minus", "[ - ]", "Number format not valid: -"},
        {"overflowing double with letters", "[ 1e999x ]", "Number format not valid: 1e999x"},
    };
    for (auto const& c : cases)
    {
        Variant v (7);
        auto r = parse (c.text, v);
        EXPECT_FALSE (r.isOK()) << c.name;
        EXPECT_EQ (r.getCode(), 0) << c.name;
        EXPECT_EQ (bytesOf (r.getMessage()), c.message) << c.name;
    }

    // A failed root keeps the output untouched; a failing container sets its own variant to null.
    Variant untouched (7);
    parse ("12", untouched);
    EXPECT_EQ (untouched.intValue(), 7);
    Variant failed;
    parse ("[ 1 2 ]", failed);
    EXPECT_TRUE (failed.isNull());
    // Containers around the failure keep what they read before it.
    Variant partial;
    parse ("{ \"a\" : 1, \"b\" : [ 2 3 ] }", partial);
    ASSERT_TRUE (partial.isObject());
    EXPECT_EQ (partial.objectValue().size(), 1);
    EXPECT_EQ (partial.objectValue().get (String ("a")).intValue(), 1);
}

TEST (JSONReaderTest, LeniencesAndShapes)
{
    struct Case
    {
        char const* name;
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"empty text", "", "null"},
        {"blank text", "  \n\t\r\n ", "null"},
        {"blanks before root", "  \n { \"a\" : 1 }", "{ \"a\" : 1 }"},
        {"word after root", "{ \"a\" : 1 } trailing", "{ \"a\" : 1 }"},
        {"empty object", "{}", "{  }"},
        {"empty object with blanks", "{ \n }", "{  }"},
        {"empty array", "[]", "[  ]"},
        {"empty array with blanks", "[   ]", "[  ]"},
        {"trailing comma in object", "{ \"a\" : 1, }", "{ \"a\" : 1 }"},
        {"trailing comma in array", "[ 1, 2, ]", "[ 1, 2 ]"},
        {"duplicate names", "{ \"a\" : 1, \"b\" : 2, \"a\" : 3 }", "{ \"a\" : 3, \"b\" : 2 }"},
        {"junk before colon", "{ \"a\" junk : 1 }", "{ \"a\" : 1 }"},
        {"second name before colon", "{ \"a\" x, \"b\" : 3 }", "{ \"a\" : 3 }"},
        {"backslash in name", "{ \"k\\\"x\" : 1 }", "{ \"k\\\" : 1 }"},
        {"literals", "[ true, false, null ]", "[ true, false, null ]"},
        {"numbers", "[ 1, -2, +3, 1.5, 2e2, 1E-2 ]", "[ 1, -2, 3, 1.500000, 200.000000, 0.010000 ]"},
        {"clamped integer", "[ 99999999999, -99999999999 ]", "[ 2147483647, -2147483648 ]"},
        {"zero doubles", "[ 0.0, -0.0, 0e5 ]", "[ 0, 0, 0 ]"},
        {"raw control characters", "[ \"a\tb\nc\" ]", "[ \"a\tb\nc\" ]"},
        {"escapes", "[ \"a\\\"b\\\\c\" ]", "[ \"a\\\"b\\\\c\" ]"},
        {"multi-byte text", "{ \"n\xC3\xA4me\" : \"\xE2\x82\xAC\" }", "{ \"n\xC3\xA4me\" : \"\xE2\x82\xAC\" }"},
        {"nested", "{\"a\":{\"b\":[1,{\"c\":\"d\"}]}}", "{ \"a\" : { \"b\" : [ 1, { \"c\" : \"d\" } ] } }"},
    };
    for (auto const& c : cases)
        EXPECT_EQ (readAndWrite (c.text), c.written) << c.name;

    Variant v;
    ASSERT_TRUE (parse ("[ 1, -2, +3, 1.5, 2e2, 1E-2 ]", v).isOK());
    const Variant::Type types[] = {Variant::integerType, Variant::integerType, Variant::integerType,
                                   Variant::doubleType,  Variant::doubleType,  Variant::doubleType};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (v.arrayValue()[i].getType(), types[i]) << i;

    // An escaped string comes back as its characters: a, quote, b, backslash, c.
    ASSERT_TRUE (parse ("[ \"a\\\"b\\\\c\" ]", v).isOK());
    EXPECT_EQ (bytesOf (v.arrayValue()[0].stringValue()), "a\"b\\c");
    // A member name ends at the first double quote, backslash or not.
    ASSERT_TRUE (parse ("{ \"k\\\"x\" : 1 }", v).isOK());
    EXPECT_EQ (bytesOf (v.objectValue().getNameAt (0)), "k\\");
    EXPECT_TRUE (parse ("{ \"a\" : null }", v).isOK());
    EXPECT_TRUE (v.objectValue().get (String ("a")).isNull());
    EXPECT_TRUE (v.objectValue().contains (String ("a")));
}

// A number beyond the range of a double is read as the nearest finite value, so that one damaged value leaves the
// rest of its document readable and the reader of the document limits it; the writer's text of it reads back.
TEST (JSONReaderTest, NumbersBeyondTheDoubleRangeReadAsTheNearestFiniteValue)
{
    const double largest = std::numeric_limits<double>::max();
    Variant v;
    ASSERT_TRUE (parse ("[ 1e999, -1e999, 1.5E400, +1e999, 1e-999, " + std::string (400, '9') + " ]", v).isOK());
    const auto& a = v.arrayValue();
    ASSERT_EQ (a.size(), 6);
    for (int i : {0, 2, 3})
    {
        EXPECT_TRUE (a[i].isDouble()) << i;
        EXPECT_EQ (a[i].doubleValue(), largest) << i;
    }
    EXPECT_EQ (a[1].doubleValue(), -largest);
    EXPECT_TRUE (a[4].isDouble());
    EXPECT_EQ (a[4].doubleValue(), 0.0);
    EXPECT_TRUE (a[5].isInteger()) << "no point or exponent: an integer, clamped";
    EXPECT_EQ (a[5].intValue(), std::numeric_limits<int>::max());

    // Written back with six decimals, it reads back as the same value, and writes the same text again.
    const String written = JSONSerializer::serialize (v);
    Variant back;
    ASSERT_TRUE (JSONParser::parse (written, back).isOK());
    EXPECT_EQ (back.arrayValue()[0].doubleValue(), largest);
    EXPECT_EQ (back.arrayValue()[1].doubleValue(), -largest);
    EXPECT_EQ (bytesOf (JSONSerializer::serialize (back)), bytesOf (written));

    for (char const* text : {"[ 1e999x ]", "[ 1e999e ]", "[ 1e ]"})
        EXPECT_EQ (readAndWrite (text),
                   "failed: Number format not valid: " + std::string (text + 2, std::strlen (text) - 4))
            << text;
}

// Reading an object takes time in proportion to its size: 1 MB of distinct member names (about 130,000) reads
// well within five seconds (a generous bound for a busy two-core machine: a few hundred milliseconds at most
// here, where searching for every name among all earlier ones took close to a minute; ten times as long in a
// sanitizer's build), with the
// members in their order and a name given again keeping its first place.
TEST (JSONReaderTest, LargeObjectsReadInLinearTime)
{
    std::string text = "{";
    int count = 0;
    for (; text.size() < 1024 * 1024 - 32; ++count)
        text += "\"" + shortName (count) + "\":" + std::to_string (count % 10) + ",";
    text += "\"" + shortName (0) + "\":\"again\", \"new name\":1, \"" + shortName (100) + "\":\"later\" }";
    ASSERT_GT (count, 130000);

    Variant v;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE (parse (text, v).isOK());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_LT (took.count(), 5.0 * instrumentedSlowdown);

    const auto& members = v.objectValue();
    ASSERT_EQ (members.size(), count + 1);
    for (int i = 0; i < count; i += 997)
        ASSERT_EQ (bytesOf (members.getNameAt (i)), shortName (i)) << i;
    EXPECT_EQ (bytesOf (members.getVariantAt (0).stringValue()), "again");
    EXPECT_EQ (bytesOf (members.getVariantAt (100).stringValue()), "later");
    EXPECT_EQ (bytesOf (members.getNameAt (count)), "new name");
    EXPECT_EQ (members.get (String ("new name")).intValue(), 1);
}

// Member names chosen so that an unkeyed hash (the standard library's, the same in every process) puts them all
// on the first 16,384 slots of the tables of 65,536 and 262,144 slots that hold them as they grow: 100,000 of them
// (1.5 MB, the size of a bank file) read about as fast as as many ordinary names, where a table indexed by that
// hash probed along one run of all the names before them (4 to 7 s against 0.08 s, growing with the square). The
// bound, twice the time of the ordinary names and 50 ms, is relative to a reading in the same run, so a slow or
// instrumented build moves both alike; a busy machine gets three tries.
TEST (JSONReaderTest, CraftedNamesReadAsFastAsOrdinaryOnes)
{
    const int count = 100000;
    std::vector<std::string> ordinary, crafted;
    for (int i = 0; i < count; ++i)
        ordinary.push_back ("member " + shortName (static_cast<std::uint64_t> (i)));
    for (std::uint64_t candidate = 0; static_cast<int> (crafted.size()) < count; ++candidate)
    {
        std::string name = "member " + shortName (candidate);
        if ((std::hash<std::string_view>() (name) & (262144 - 1)) < 262144 / 16)
            crafted.push_back (std::move (name));
    }

    Variant v;
    const std::string ordinaryText = objectOf (ordinary);
    const double ordinarySeconds = std::min (secondsToRead (ordinaryText, v), secondsToRead (ordinaryText, v));
    const double bound = 2 * ordinarySeconds + 0.05;
    const std::string craftedText = objectOf (crafted);
    ASSERT_GT (craftedText.size(), 1500000u);
    double craftedSeconds = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((craftedSeconds = secondsToRead (craftedText, v)) < bound)
            break;
    EXPECT_LT (craftedSeconds, bound) << "ordinary names: " << ordinarySeconds << " s";

    const auto& members = v.objectValue();
    ASSERT_EQ (members.size(), count);
    for (int i = 1; i < count; i += 997)
        ASSERT_EQ (bytesOf (members.getNameAt (i)), crafted[static_cast<size_t> (i)]) << i;
    EXPECT_EQ (bytesOf (members.getVariantAt (0).stringValue()), "again");
}

TEST (JSONReaderTest, NestingDepthIsLimited)
{
    auto nested = [] (int depth, char open, char close)
    { return std::string (static_cast<size_t> (depth), open) + std::string (static_cast<size_t> (depth), close); };
    Variant v;
    EXPECT_TRUE (parse (nested (JSONParser::maxNestingDepth, '[', ']'), v).isOK());
    auto r = parse (nested (JSONParser::maxNestingDepth + 1, '[', ']'), v);
    EXPECT_FALSE (r.isOK());
    EXPECT_EQ (bytesOf (r.getMessage()), "Nesting deeper than 512 levels of objects and arrays.");

    std::string deepObject;
    for (int i = 0; i < 100000; ++i)
        deepObject += "{\"a\":";
    r = parse (deepObject, v);
    EXPECT_FALSE (r.isOK());
    EXPECT_EQ (bytesOf (r.getMessage()), "Nesting deeper than 512 levels of objects and arrays.");
}

TEST (JSONReaderTest, PositionFunctionsAdvanceInPlace)
{
    std::string text = "\"ab\" , 12 ]";
    Corvane::CharPointer position (text.c_str());
    Variant v;
    ASSERT_TRUE (JSONParser::parseValue (position, v).isOK());
    EXPECT_EQ (bytesOf (v.stringValue()), "ab");
    EXPECT_EQ (position.getData(), text.c_str() + 4);
    Corvane::CharPointer number (text.c_str() + 7);
    ASSERT_TRUE (JSONParser::parseNumber (number, v).isOK());
    EXPECT_EQ (v.intValue(), 12);
    EXPECT_EQ (number.getData(), text.c_str() + 9);
    Corvane::CharPointer bad ("1x,");
    EXPECT_FALSE (JSONParser::parseNumber (bad, v).isOK());
    EXPECT_STREQ (bad.getData(), "1x,"); // a refused number does not move the position
}

TEST (JSONWriterTest, GoldenTexts)
{
    NamedVariantSet set;
    set.set (String ("Version"), 2020);
    set.set (String ("Gain"), 0.5);
    set.set (String ("List"), Variant (Variant::arrayType));
    EXPECT_EQ (bytesOf (JSONSerializer::serialize (Variant (set))),
               "{ \"Version\" : 2020, \"Gain\" : 0.500000, \"List\" : [  ] }");

    struct Case
    {
        char const* name;
        Variant value;
        std::string text;
    };
    const Case cases[] = {
        {"null", Variant(), "null"},
        {"true", Variant (true), "true"},
        {"false", Variant (false), "false"},
        {"integer", Variant (-7), "-7"},
        {"double", Variant (-2.0), "-2.000000"},
        {"zero", Variant (0.0), "0"},
        {"negative zero", Variant (-0.0), "0"},
        {"nan written as zero", Variant (std::nan ("")), "0"},
        {"infinity written as zero", Variant (HUGE_VAL), "0"},
        {"null string", Variant (Variant::stringType), "null"},
        {"escaped string", Variant ("q\"b\\n\nl"), "\"q\\\"b\\\\n\nl\""},
        {"empty object", Variant (Variant::objectType), "{  }"},
    };
    for (auto const& c : cases)
        EXPECT_EQ (bytesOf (JSONSerializer::serialize (c.value)), c.text) << c.name;

    NamedVariantSet quoted;
    quoted.set (String ("a\"b"), 1);
    EXPECT_EQ (bytesOf (JSONSerializer::serializeJSONObject (Variant (quoted))), "{ \"a\"b\" : 1 }");

    // A member without a name would make the whole document unreadable: it is left out.
    NamedVariantSet unnamed;
    unnamed.set (String(), 1);
    unnamed.set (String ("a"), 2);
    unnamed.set (String (""), 3);
    unnamed.set (String ("b"), 4);
    const String written = JSONSerializer::serialize (Variant (unnamed));
    EXPECT_EQ (bytesOf (written), "{ \"a\" : 2, \"b\" : 4 }");
    Variant back;
    EXPECT_TRUE (JSONParser::parse (written, back).isOK());
    Variant array (Variant::arrayType);
    array.arrayValue().add (Variant (1));
    array.arrayValue().add (Variant ("x"));
    EXPECT_EQ (bytesOf (JSONSerializer::serializeJSONArray (array)), "[ 1, \"x\" ]");
}

TEST (JSONWriterTest, RoundTrips)
{
    auto roundTrip = [] (Variant const& value)
    {
        Variant array (Variant::arrayType);
        array.arrayValue().add (value);
        Variant back;
        EXPECT_TRUE (JSONParser::parse (JSONSerializer::serialize (array), back).isOK());
        return back.arrayValue()[0];
    };
    Variant zero = roundTrip (Variant (0.0));
    EXPECT_TRUE (zero.isInteger());
    EXPECT_EQ (zero.intValue(), 0);
    Variant half = roundTrip (Variant (2.5));
    EXPECT_TRUE (half.isDouble());
    EXPECT_EQ (half.doubleValue(), 2.5);
    Variant nan = roundTrip (Variant (std::nan ("")));
    EXPECT_TRUE (nan.isInteger());
    for (char const* text : {"say \"hi\"", "back\\slash", "line\nfeed", "\\\"", "\\\\u0041", "tab\there"})
    {
        Variant back = roundTrip (Variant (text));
        EXPECT_EQ (bytesOf (back.stringValue()), text) << text;
    }

    // A member name holding a double quote does not come back.
    NamedVariantSet quoted;
    quoted.set (String ("a\"b"), 1);
    Variant back;
    JSONParser::parse (JSONSerializer::serialize (Variant (quoted)), back);
    EXPECT_FALSE (back.isObject() && back.objectValue().contains (String ("a\"b")));
}

TEST (JSONUtilsTest, EscapesAndCodePoints)
{
    struct Case
    {
        std::string text;
        std::string unescaped;
    };
    const Case cases[] = {
        {"\\u00e9", "\xC3\xA9"},
        {"\\\\u0041", "\\u0041"},
        {"\\u12", "\\u12"},
        {"\\u0041\\u0041x\\u0042", "AAxB"},
        {"\\u00zz\\u0041", "\\u00zz\\u0041"},
        {"\\uD83D", "\xED\xA0\xBD"},
        {"a\\\"b\\\\c", "a\"b\\c"},
        {"\\u20AC\\\\\\u20ac", "\xE2\x82\xAC\\\xE2\x82\xAC"},
    };
    for (auto const& c : cases)
        EXPECT_EQ (bytesOf (JSONUtils::unescape (String (c.text))), c.unescaped) << c.text;

    EXPECT_EQ (bytesOf (JSONUtils::escape (String ("a\\b\"c"))), "a\\\\b\\\"c");
    EXPECT_EQ (bytesOf (JSONUtils::parseCodepoint (0x110000)), "?");
    EXPECT_EQ (bytesOf (JSONUtils::parseCodepoint (0x41)), "A");
    EXPECT_EQ (bytesOf (JSONUtils::parseCodepoint (0x7FF)), "\xDF\xBF");
    EXPECT_EQ (bytesOf (JSONUtils::parseCodepoint (0x10FFFF)), "\xF4\x8F\xBF\xBF");
}
