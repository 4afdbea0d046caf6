#include "api/HttpTransport.h"
#include "api/ServiceJson.h"

#include <support/ShortNames.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

using Corvane::Testing::shortName;

TEST (ServiceJson, ReadsStandardJsonExactly)
{
    juce::var v;
    ASSERT_TRUE (ServiceJson::parse (R"( {"a":[1,-2,3.5,1e3,true,false,null],"s":"q\"\\\/\b\f\n\r\t\u00e9\ud83c\udfb8",
                                         "big":4102444800123,"huge":123456789012345678901234,"n":{}} )", v).wasOk());
    const auto& a = *v["a"].getArray();
    ASSERT_EQ (a.size(), 7);
    EXPECT_TRUE (a[0].isInt());
    EXPECT_EQ (static_cast<int> (a[1]), -2);
    EXPECT_TRUE (a[2].isDouble());
    EXPECT_TRUE (a[3].isDouble()) << "an exponent makes a double";
    EXPECT_TRUE (a[4].isBool() && static_cast<bool> (a[4]));
    EXPECT_TRUE (a[6].isVoid());
    EXPECT_EQ (v["s"].toString(), juce::String::fromUTF8 ("q\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x8e\xb8"));
    EXPECT_TRUE (v["big"].isInt64());
    EXPECT_EQ (static_cast<juce::int64> (v["big"]), 4102444800123LL);
    EXPECT_TRUE (v["huge"].isDouble());
    EXPECT_TRUE (v["n"].isObject());
}

TEST (ServiceJson, RefusesWhatIsNotStrictJsonOrTooDeep)
{
    const std::string ok64 = std::string (64, '[') + std::string (64, ']');
    juce::var v;
    EXPECT_TRUE (ServiceJson::parse (ok64, v).wasOk());

    const char* refused[] = {
        "", "  ", "42", "\"text\"", "{", "[1,]", "{\"a\":1,}", "{'a':1}", "['a']", "[01]", "[1.]", "[.5]",
        "[+1]", "[1e]", "[1e999]", "[tru]", "[nul]", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\ud800\"]",
        "[\"\\udc00\"]", "[\"\\u0000\"]", "[\"a\tb\"]", "{\"\":1}", "{} x", "[1] [2]", "[\"\xff\"]",
    };
    for (const auto* text : refused)
    {
        v = 7;
        EXPECT_TRUE (ServiceJson::parse (text, v).failed()) << text;
        EXPECT_TRUE (v.isVoid()) << text;
    }
    EXPECT_TRUE (ServiceJson::parse (std::string ("[\"a\0b\"]", 7), v).failed()) << "a zero byte";
    EXPECT_TRUE (ServiceJson::parse (std::string (65, '[') + std::string (65, ']'), v).failed());
    // The stack-exhausting answer: refused at the depth bound, long before the stack is in danger.
    EXPECT_TRUE (ServiceJson::parse (std::string (60000, '['), v).failed());
    std::string objects;
    for (int i = 0; i < 60000; ++i)
        objects += "{\"a\":";
    EXPECT_TRUE (ServiceJson::parse (objects, v).failed());
}

// Only UTF-8 in its shortest form is text: an overlong zero would end a name early ("admin" from
// "admin\xC0\x80xyz") or pass for an empty member name.
TEST (ServiceJson, RefusesWhatIsNotShortestFormUtf8)
{
    const struct
    {
        const char* bytes;
        bool utf8;
    } cases[] = {
        { "\xC0\x80", false },         { "\xC1\xBF", false },         { "\xE0\x80\xAF", false },
        { "\xE0\x9F\xBF", false },     { "\xF0\x80\x80\x80", false }, { "\xF0\x8F\xBF\xBF", false },
        { "\xED\xA0\x80", false },     { "\xED\xBF\xBF", false },     { "\xF4\x90\x80\x80", false },
        { "\xF5\x80\x80\x80", false }, { "\xF8\x88\x80\x80\x80", false }, { "\xFF", false },
        { "\x80", false },             { "\xC3", false },             { "\xE2\x82", false },
        { "\xE2\x28\xA1", false },     { "\xF0\x9F\x8E", false },
        { "\xC2\x80", true },          { "\xDF\xBF", true },          { "\xE0\xA0\x80", true },
        { "\xED\x9F\xBF", true },      { "\xEE\x80\x80", true },      { "\xEF\xBF\xBF", true },
        { "\xF0\x90\x80\x80", true },  { "\xF4\x8F\xBF\xBF", true },
    };
    for (const auto& c : cases)
    {
        const std::string bytes (c.bytes);
        for (const auto& text : { "{\"username\":\"admin" + bytes + "xyz\"}", "{\"" + bytes + "\":1}" })
        {
            SCOPED_TRACE (juce::String::toHexString (bytes.data(), static_cast<int> (bytes.size())) + " in " + text);
            juce::var v;
            const auto result = ServiceJson::parse (text, v);
            EXPECT_EQ (result.wasOk(), c.utf8);
            if (c.utf8)
                EXPECT_TRUE (v.isObject());
            else
            {
                EXPECT_EQ (result.getErrorMessage(), "Not UTF-8 text");
                EXPECT_TRUE (v.isVoid());
            }
        }
    }
    juce::var v;
    ASSERT_TRUE (ServiceJson::parse ("{\"username\":\"admin\xC3\xA9xyz\"}", v).wasOk());
    EXPECT_EQ (v["username"].toString(), juce::String::fromUTF8 ("admin\xC3\xA9xyz"));
}

namespace
{
/** An object of `count` members with distinct names, or of as many as fit into `maxBytes`. */
std::string manyNames (int count, size_t maxBytes = std::string::npos)
{
    std::string text = "{";
    for (int i = 0; i < count; ++i)
    {
        const auto member = (i > 0 ? ",\"" : "\"") + shortName (i) + "\":" + std::to_string (i % 10);
        if (text.size() + member.size() + 1 > maxBytes)
            break;
        text += member;
    }
    return text + "}";
}
} // namespace

// A name given twice keeps its first place with the last value; texts up to the bounds read.
TEST (ServiceJson, KeepsOrderAndTakesDuplicatesUpToTheBounds)
{
    juce::var v;
    ASSERT_TRUE (ServiceJson::parse (R"({"b":1,"a":2,"b":3,"c":{"b":4,"b":5}})", v).wasOk());
    const auto& members = v.getDynamicObject()->getProperties();
    ASSERT_EQ (members.size(), 3);
    EXPECT_EQ (members.getName (0).toString(), "b");
    EXPECT_EQ (static_cast<int> (members.getValueAt (0)), 3);
    EXPECT_EQ (members.getName (1).toString(), "a");
    EXPECT_EQ (static_cast<int> (v["c"]["b"]), 5);
    EXPECT_EQ (v["c"].getDynamicObject()->getProperties().size(), 1);

    ASSERT_TRUE (ServiceJson::parse (manyNames (ServiceJson::maxMembers), v).wasOk());
    EXPECT_EQ (v.getDynamicObject()->getProperties().size(), ServiceJson::maxMembers);
    EXPECT_EQ (ServiceJson::parse (manyNames (ServiceJson::maxMembers + 1), v).getErrorMessage(),
               "Too many members in an object");

    // maxNames distinct names spread over small objects read; one more does not.
    const auto spread = [] (int names) {
        std::string text = "[";
        for (int i = 0; i < names; ++i)
            text += (i > 0 ? ",{\"n" : "{\"n") + std::to_string (i) + "\":[]}";
        return text + "]";
    };
    EXPECT_TRUE (ServiceJson::parse (spread (ServiceJson::maxNames), v).wasOk());
    EXPECT_EQ (ServiceJson::parse (spread (ServiceJson::maxNames + 1), v).getErrorMessage(), "Too many member names");

    const auto zeros = [] (int count) {
        std::string text = "[0";
        for (int i = 1; i < count; ++i)
            text += ",0";
        return text + "]";
    };
    EXPECT_TRUE (ServiceJson::parse (zeros (ServiceJson::maxValues - 1), v).wasOk()) << "the array is a value too";
    EXPECT_EQ (ServiceJson::parse (zeros (ServiceJson::maxValues), v).getErrorMessage(), "Too many values");
}

// No answer within the transport's 1 MB bound keeps the reader busy: each shape below is read or refused well
// within a second (a generous bound: a few milliseconds here; the object of distinct names took seconds when
// every name was searched for among all earlier ones).
TEST (ServiceJson, EveryAnswerWithinTheSizeBoundReadsQuickly)
{
    const auto fill = [] (std::string head, const std::string& element, const char* tail) {
        while (head.size() + element.size() + 1 < HttpTransport::maxAnswerBytes)
            head += element;
        return head + tail;
    };
    std::string wide = "{";
    for (int i = 0; i < ServiceJson::maxMembers; ++i)
        wide += (i > 0 ? ",\"" : "\"") + shortName (i) + "\":0";
    wide += "},";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "distinct names", manyNames (1 << 30, HttpTransport::maxAnswerBytes) },
        { "one name again and again", fill ("{\"a\":0", ",\"a\":0", "}") },
        { "objects of the most members", fill ("[", wide, "{}]") },
        { "small objects of distinct names", [] {
              std::string text = "[";
              for (int i = 0; text.size() < HttpTransport::maxAnswerBytes - 32; ++i)
                  text += "{\"" + shortName (i) + "\":0},";
              return text + "{}]";
          }() },
        { "numbers", fill ("[0", ",0", "]") },
        { "strings", fill ("[\"\"", ",\"\"", "]") },
        { "empty objects", fill ("[{}", ",{}", "]") },
    };
    EXPECT_GT (std::count (cases[0].text.begin(), cases[0].text.end(), ':'), 130000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_LE (c.text.size(), HttpTransport::maxAnswerBytes);
        juce::var v;
        const auto started = std::chrono::steady_clock::now();
        ServiceJson::parse (c.text, v);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT (std::chrono::duration<double> (took).count(), 1.0);
    }
}

// Member names chosen so that the standard library's hash, the same in every process, puts them all into one
// bucket of a table of maxNames names: an answer of that many names, met again and again up to the bound on
// values, reads about as fast as the same answer with ordinary names, where a table of names indexed by that hash
// walked a chain of up to a thousand names for each member (0.2 s against a few milliseconds). The bound is
// relative to the ordinary answer read in the same run; a busy machine gets three tries.
TEST (ServiceJson, NamesChosenToMeetReadAsFastAsOrdinaryOnes)
{
    std::unordered_map<std::string, int> ofAsManyNames;
    for (int i = 0; i < ServiceJson::maxNames; ++i)
        ofAsManyNames.emplace (shortName (i), i);
    const size_t buckets = ofAsManyNames.bucket_count();
    std::vector<std::string> ordinary, crafted;
    for (int i = 0; i < ServiceJson::maxNames; ++i)
        ordinary.push_back (shortName (i));
    for (int candidate = 0; static_cast<int> (crafted.size()) < ServiceJson::maxNames; ++candidate)
        if (std::hash<std::string>() (shortName (candidate)) % buckets == 0)
            crafted.push_back (shortName (candidate));

    // Objects of the most members, taking the names in turn, up to the bound on values.
    const auto answerOf = [] (std::vector<std::string> const& names) {
        std::string text = "[";
        size_t next = 0;
        for (int values = 1; values + 1 + ServiceJson::maxMembers <= ServiceJson::maxValues;
             values += 1 + ServiceJson::maxMembers)
        {
            text += values > 1 ? ",{" : "{";
            for (int m = 0; m < ServiceJson::maxMembers; ++m, next = (next + 1) % names.size())
                text += (m > 0 ? ",\"" : "\"") + names[next] + "\":" + std::to_string (m % 10);
            text += "}";
        }
        return text + "]";
    };
    const auto secondsToRead = [] (std::string const& text) {
        juce::var v;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE (ServiceJson::parse (text, v).wasOk());
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    };
    const std::string ordinaryAnswer = answerOf (ordinary), craftedAnswer = answerOf (crafted);
    ASSERT_LE (craftedAnswer.size(), HttpTransport::maxAnswerBytes);
    const double ordinarySeconds = std::min (secondsToRead (ordinaryAnswer), secondsToRead (ordinaryAnswer));
    const double bound = 2 * ordinarySeconds + 0.02;
    double craftedSeconds = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((craftedSeconds = secondsToRead (craftedAnswer)) < bound)
            break;
    EXPECT_LT (craftedSeconds, bound) << "ordinary names: " << ordinarySeconds << " s";
}

// A raised stop flag ends a parse at once (the application is quitting; the answer no longer matters).
TEST (ServiceJson, ARaisedStopFlagEndsTheParse)
{
    std::atomic<bool> stop { false };
    const auto text = manyNames (200);
    juce::var v;
    EXPECT_TRUE (ServiceJson::parse (text, v, &stop).wasOk());
    stop = true;
    EXPECT_EQ (ServiceJson::parse (text, v, &stop).getErrorMessage(), "Cancelled");
    EXPECT_TRUE (v.isVoid());
}
