#include "api/ServiceJson.h"

#include <gtest/gtest.h>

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
