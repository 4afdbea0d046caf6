/*
 * Compares the CorvaneLib copies of the core types with their Corvane counterparts. Compile-time
 * checks keep the two sets of types distinct, and run-time checks cover where the copy agrees with
 * the core (text bytes, lengths) and where it differs (number formatting). The remaining test pins
 * how the copy's containers and owning pointer move their contents. The tests share no state of
 * their own, so their order does not matter.
 */
#include <corvane_core/containers/Array.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/text/String.h>
#include <corvane_core/values/Variant.h>
#include <corvanelib_core/containers/Array.h>
#include <corvanelib_core/containers/PointersArray.h>
#include <corvanelib_core/files/File.h>
#include <corvanelib_core/memory/AutoPointer.h>
#include <corvanelib_core/memory/HeapBlock.h>
#include <corvanelib_core/text/String.h>
#include <corvanelib_core/values/NamedVariant.h>
#include <corvanelib_core/values/Result.h>
#include <corvanelib_core/values/Variant.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

namespace
{

// Were one class an alias of the other, the build would stop here.
static_assert (! std::is_same_v<CorvaneLib::String, Corvane::String>);
static_assert (! std::is_same_v<CorvaneLib::Variant, Corvane::Variant>);
static_assert (! std::is_same_v<CorvaneLib::Array<int>, Corvane::Array<int>>);
static_assert (! std::is_same_v<CorvaneLib::HeapBlock<unsigned char>, Corvane::HeapBlock<unsigned char>>);
static_assert (! std::is_convertible_v<CorvaneLib::String, Corvane::String>);

// Expected texts for the large value and NaN come from the C library, so they follow the
// platform's own spelling. The buffer suffices: 1.0e20 under %f takes 21 digits, a point and 6
// decimals, 28 characters.
std::string printed (const char* format, double v)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, v);
    return text;
}

// The copy prints doubles as %f would, whatever format is passed: 0.5 with "%.2f" gives 0.500000.
// Zero of either sign is the exception and gives a bare 0.
TEST (CorvaneLibCore, NumberTextsIgnoreTheFormat)
{
    struct Case
    {
        double value;
        const char* format;
        std::string expected;
    };
    const Case doubles[] = {
        { 0.0, "%.2f", "0" },
        { -0.0, "%.2f", "0" },
        { 0.5, "%.2f", "0.500000" },
        { -1234.56789, "%g", "-1234.567890" },
        { 1.0e20, "%e", printed ("%f", 1.0e20) },
        { std::nan (""), "%.1f", printed ("%f", std::nan ("")) },
    };
    for (auto const& c : doubles)
        EXPECT_EQ (CorvaneLib::String::valueOf (c.value, c.format).toStdString(), c.expected) << c.format;

    EXPECT_EQ (CorvaneLib::String::valueOf (42, "%x").toStdString(), "42");
    EXPECT_EQ (CorvaneLib::String::valueOf (-7, "%05i").toStdString(), "-7");

    // The core itself keeps honouring its callers' formats.
    EXPECT_EQ (Corvane::String::valueOf (0.5, "%.2f").toStdString(), "0.50");
    // 42 is 2 * 16 + 10, hence 2a here, where the copy above printed 42.
    EXPECT_EQ (Corvane::String::valueOf (42, "%x").toStdString(), "2a");
}

TEST (CorvaneLibCore, SameTextSameBytesAndConstants)
{
    // The escapes are multi-byte UTF-8 sequences, so a class that counted or copied characters
    // differently would show up below.
    const char* text = "Gain \xc3\xa9tage \xe2\x86\x92 8 dB";
    CorvaneLib::String copy (text);
    Corvane::String core (text);
    EXPECT_EQ (copy.toStdString(), core.toStdString());
    EXPECT_EQ (copy.length(), core.length());
    // A null string is not treated as empty when appended: it adds the literal text <null>.
    EXPECT_EQ ((copy + CorvaneLib::String::null).toStdString(), std::string (text) + "<null>");
    EXPECT_EQ (copy.concat (" x").toStdString(), std::string (text) + " x");

    EXPECT_TRUE (CorvaneLib::String::null.isNull());
    EXPECT_FALSE (CorvaneLib::String::empty.isNull());
    EXPECT_TRUE (CorvaneLib::String::empty.isEmpty());
    EXPECT_TRUE (CorvaneLib::Variant::null.isNull());
    EXPECT_TRUE (CorvaneLib::Result::OK.isOK());
    EXPECT_EQ (CorvaneLib::Result::OK.getCode(), 0);
    EXPECT_EQ (CorvaneLib::File::separatorString.toStdString(), "/");
    EXPECT_FALSE (CorvaneLib::File::null.exists());
}

struct Listener
{
    int id;
};

TEST (CorvaneLibCore, ContainersOfTheCopy)
{
    CorvaneLib::Array<CorvaneLib::Variant> values (16);
    values.add (CorvaneLib::Variant::null);
    EXPECT_TRUE (values[0].isNull());
    EXPECT_EQ (values.getCapacity(), 16);

    Listener a { 1 }, b { 2 };
    CorvaneLib::PointersArray<Listener> listeners;
    listeners.add (&a);
    listeners.add (nullptr);
    listeners.add (&b);
    // Moving index 2 to 0 shifts the others up: a, null, b becomes b, a, null. A swap would have
    // given b, null, a.
    listeners.move (2, 0, true);
    EXPECT_EQ (listeners[0], &b);
    EXPECT_EQ (listeners[1], &a);
    EXPECT_EQ (listeners[2], nullptr);

    int deleted = 0;
    struct Counted
    {
        int* deleted;
        ~Counted() { ++*deleted; }
    };
    {
        CorvaneLib::AutoPointer<Counted> source (new Counted { &deleted });
        // Copying hands the object over and leaves the source null, so the end of the scope
        // deletes it once, not twice.
        CorvaneLib::AutoPointer<Counted> target (source);
        EXPECT_TRUE (source.isNull());
    }
    EXPECT_EQ (deleted, 1);
}

} // namespace
