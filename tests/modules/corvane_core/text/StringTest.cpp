/*
 * Pins how String stores, compares, searches and transforms UTF-8 text, together with the
 * character pointer, case mapper and encoding helpers. Text from ordinary constructors is
 * normalised on the way in, whereas parseRawData keeps its bytes, and lengths and indexes count
 * code points rather than bytes. Many checks compare getBuffer() results instead of text, because
 * an operation that changes nothing has to hand back the shared buffer and not a copy. Null,
 * meaning no buffer, is kept apart from empty throughout.
 */
#include <corvane_core/text/CharCaseMapper.h>
#include <corvane_core/text/CharPointer.h>
#include <corvane_core/text/Encoding.h>
#include <corvane_core/text/EncodingConverter.h>
#include <corvane_core/text/String.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

using Corvane::String;

namespace
{
// Gives null a visible marker, so a result that is null by mistake cannot pass for an empty one.
// The std::string is built from a plain pointer and therefore stops at the first zero byte.
std::string bytesOf (String const& s)
{
    return s.isNull() ? std::string ("<no buffer>") : std::string (s.getCharPointer());
}
} // namespace

TEST (StringTest, NullAndEmptyAreDifferentStates)
{
    String null;
    String empty ("");
    EXPECT_TRUE (null.isNull());
    EXPECT_FALSE (empty.isNull());
    EXPECT_EQ (null.length(), 0);
    EXPECT_EQ (empty.length(), 0);
    EXPECT_TRUE (null.isEmpty());
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_TRUE (String::null.isNull());
    EXPECT_FALSE (String::empty.isNull());
    EXPECT_EQ (null.getCharPointer(), nullptr);

    // A null string equals nothing, not even another null, so isNull() is the way to test for it.
    EXPECT_FALSE (null.equals (String()));
    EXPECT_FALSE (null.equals (empty));
    EXPECT_FALSE (empty.equals (null));
    EXPECT_TRUE (empty.equals (String ("")));

    std::ostringstream out;
    out << null << "|" << String ("x");
    EXPECT_EQ (out.str(), "<null>|x");
}

// One malformed or unusual input with the bytes and the code point count it must have after
// construction.
struct NormalisationCase
{
    char const* name;
    std::string input;
    std::string expectedBytes;
    long long expectedLength;
};

TEST (StringTest, NormalisesMalformedUtf8)
{
    // Malformed input is repaired by fixed rules, not rejected. A stray 0x93 is read as U+0093 and
    // stored as C2 93. C1 81 decodes to (1 << 6) | 1 = 0x41, the letter A, while C0 80 decodes to
    // zero and so ends the text before the 0x41 behind it. F4 90 80 80 is 0x110000, one past the
    // last code point: it is dropped and reading goes on, whereas F8 or FF stops the text there.
    const NormalisationCase cases[] = {
        {"valid ascii", "abc", "abc", 3},
        {"valid two-byte", "\xC3\xA9", "\xC3\xA9", 1},
        {"valid four-byte", "\xF0\x9F\x8E\xB8", "\xF0\x9F\x8E\xB8", 1},
        {"stray continuation", "a\x93", "a\xC2\x93", 2},
        {"over-long NUL ends text", "\xC0\x80\x41", "", 0},
        {"over-long A", "\xC1\x81", "A", 1},
        {"short sequence swallows", "\xE2\x41\x42", "\x02", 1},
        {"F8 ends text", "A\xF8\x80\x80\x80\x80", "A", 1},
        {"FF ends text",
         "ab\xFF"
         "cd",
         "ab", 2},
        {"above 0x10FFFF dropped",
         "a\xF4\x90\x80\x80"
         "b",
         "ab", 2},
        {"lead byte cut by terminator", "a\xE2\x82", "a\xC2\x82", 2},
        {"surrogate kept", "\xED\xA0\x80", "\xED\xA0\x80", 1},
    };
    for (auto const& c : cases)
    {
        String s (c.input.c_str());
        EXPECT_EQ (bytesOf (s), c.expectedBytes) << c.name;
        EXPECT_EQ (s.length(), c.expectedLength) << c.name;
        // The std::string constructor must normalise in the same way as the pointer constructor.
        EXPECT_EQ (String (c.input).length(), c.expectedLength) << c.name;
    }
}

TEST (StringTest, CharactersAndHashes)
{
    String e ("\xC3\xA9");
    EXPECT_EQ (e.length(), 1);
    EXPECT_EQ (e.getSizeInBytes (false), 2);
    EXPECT_EQ (e.getSizeInBytes (true), 3);
    EXPECT_EQ (e.charAt (0), 0xE9);
    EXPECT_EQ (e.charAt (1), 0);
    // The hash is h * 31 + byte with the bytes taken as signed: C3 is -61 and A9 is -87, so -61 *
    // 31 - 87 = -1978. Unsigned bytes would change the hash of non-ASCII text.
    EXPECT_EQ (e.hashCode(), -1978);
    EXPECT_EQ (String ("abc").hashCode(), 96354);
    EXPECT_EQ (String ("").hashCode(), 0);
    // Wraps around in 32 bits.
    EXPECT_EQ (String ("the quick brown fox").hashCode(), static_cast<int> (
                                                              []
                                                              {
                                                                  // The reference sum runs in unsigned because signed
                                                                  // overflow is undefined, and is cast to int only at
                                                                  // the end.
                                                                  unsigned h = 0;
                                                                  for (char c : std::string ("the quick brown fox"))
                                                                      h = h * 31u + static_cast<unsigned> (c);
                                                                  return h;
                                                              }()));

    // Raw bytes are taken as they are; charAt gives a lone continuation byte as a signed byte.
    String raw = String::parseRawData ("x\x93y\0z", 0, 5);
    // The range covers five bytes, but the text ends at the embedded zero. The lone 0x93 stays a
    // single byte here, where the normalising constructor would store two.
    EXPECT_EQ (raw.length(), 3);
    EXPECT_EQ (raw.getSizeInBytes (false), 3);
    EXPECT_EQ (raw.charAt (1), -109);
    EXPECT_EQ (raw.charAt (0), 'x');
    // The last argument is an end index, not a count: 1 to 3 takes two bytes, and a count of 3
    // would give "ell".
    EXPECT_EQ (bytesOf (String::parseRawData (reinterpret_cast<unsigned char const*> ("hello"), 1, 3)), "el");

    EXPECT_EQ (bytesOf (String::parseChar (0xE9)), "\xC3\xA9");
    EXPECT_EQ (bytesOf (String::parseChar (0x1F3B8)), "\xF0\x9F\x8E\xB8");
    EXPECT_TRUE (String::parseChar (0).isEmpty());
    EXPECT_FALSE (String::parseChar (0).isNull());
}

TEST (StringTest, ConcatenationAndNullArguments)
{
    String a ("a");
    // The operator spells out a null operand as <null>, whereas concat ignores it and returns the
    // same buffer.
    EXPECT_EQ (bytesOf (a + String()), "a<null>");
    String same = a.concat (String());
    EXPECT_EQ (same.getBuffer(), a.getBuffer());
    EXPECT_EQ (a.concat (String ("")).getBuffer(), a.getBuffer());
    EXPECT_TRUE (String().concat (String ("")).isNull());
    EXPECT_EQ (bytesOf (a + "b\xC3\xA9"), "ab\xC3\xA9");
    EXPECT_EQ ((a + "b\xC3\xA9").length(), 3);
    EXPECT_EQ (bytesOf (a.concat ("bc")), "abc");
}

TEST (StringTest, Searching)
{
    String abc ("abc");
    // An empty pattern is never found by indexOf or contains, yet startsWith and endsWith accept
    // it, even at offset 3, the very end of the text.
    EXPECT_EQ (abc.indexOf (String ("")), -1);
    EXPECT_FALSE (abc.contains (String ("")));
    EXPECT_TRUE (abc.startsWith (String (""), 3));
    EXPECT_TRUE (abc.endsWith (String ("")));
    EXPECT_FALSE (String ("").endsWithChar ('a'));
    EXPECT_FALSE (String ("").startsWithChar ('a'));
    EXPECT_TRUE (abc.startsWithChar ('a'));
    EXPECT_TRUE (abc.endsWithChar ('c'));
    EXPECT_TRUE (String ("x\xC3\xA9").endsWithChar (0xE9));
    EXPECT_TRUE (abc.startsWith (String ("bc"), 1));
    EXPECT_FALSE (abc.endsWith (String ("zabc")));

    EXPECT_EQ (String ("b").compareTo (String ("a")), 1);
    EXPECT_EQ (String ("a").compareTo (String ("b")), -1);
    EXPECT_EQ (abc.compareTo (String ("bc"), 1), 0);
    // C3 is 195 and z is 122, so the first text is the greater. As signed chars C3 would be -61
    // and the order would flip.
    EXPECT_EQ (String ("\xC3\xA9").compareTo (String ("z")), 1); // bytes compare unsigned
    EXPECT_EQ (String ("ABC").compareToIgnoreCase (String ("abc")), 0);

    String abcabc ("abcabc");
    EXPECT_EQ (abcabc.indexOf (String ("bc")), 1);
    EXPECT_EQ (abcabc.indexOf (String ("bc"), 2), 4);
    EXPECT_EQ (abcabc.indexOf (String ("bc"), 6), -1);
    EXPECT_EQ (abcabc.indexOf (String ("abcabcx")), -1);
    EXPECT_EQ (abcabc.lastIndexOf (String ("bc")), 4);
    Corvane::CharPointer text (abcabc.getCharPointer());
    Corvane::CharPointer pattern ("bc");
    // The pattern occurs at 1 and 4. The match at 1 covers indexes 1 and 2: a bound of 2 still
    // finds it and a bound of 1 does not, so a match that starts on the bound itself is left out.
    EXPECT_EQ (text.lastIndexOf (pattern, 3), 1);
    EXPECT_EQ (text.lastIndexOf (pattern, 2), 1);
    EXPECT_EQ (text.lastIndexOf (pattern, 1), -1);
    EXPECT_EQ (text.lastIndexOf (pattern), 4);
    EXPECT_EQ (text.indexOfLastChar(), 5);
    EXPECT_EQ (text.indexOf (pattern, 0), 1);

    // Indices count code points.
    String mixed ("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
    // The five code points take 2 + 1 + 2 + 1 + 3 = 9 bytes, so the last one has index 4 although
    // it starts at byte 6.
    EXPECT_EQ (mixed.length(), 5);
    EXPECT_EQ (mixed.indexOf (String ("\xE2\x82\xAC")), 4);
    EXPECT_EQ (mixed.indexOf (String ("\xC3\xA9"), 1), 2);
    EXPECT_TRUE (mixed.contains (static_cast<wchar_t> (0x20AC)));
    EXPECT_FALSE (mixed.contains (static_cast<wchar_t> (0x20AC), 5));
    EXPECT_EQ (bytesOf (mixed.substring (1, 3)), "t\xC3\xA9");
    EXPECT_EQ (bytesOf (mixed.substring (4)), "\xE2\x82\xAC");
    EXPECT_TRUE (mixed.substring (5).isEmpty());
    // A negative start acts as 0, and the end index is exclusive.
    EXPECT_EQ (bytesOf (mixed.substring (-3, 1)), "\xC3\xA9");

    EXPECT_EQ (bytesOf (String ("key=value").substringToFirstOccurrenceOf (String ("="), false)), "key");
    EXPECT_EQ (bytesOf (String ("key=value").substringToFirstOccurrenceOf (String ("="), true)), "key=");
    String none ("novalue");
    // Without the delimiter the whole text comes back in its own buffer, whatever the include flag
    // would have added.
    EXPECT_EQ (none.substringToFirstOccurrenceOf (String ("="), true).getBuffer(), none.getBuffer());
}

TEST (StringTest, TrimAndReplace)
{
    struct TrimCase
    {
        char const* input;
        wchar_t c;
        char const* expected;
    };
    // Only the given character is stripped, at both ends: trimming spaces leaves tabs alone, and
    // inner spaces survive.
    const TrimCase charCases[] = {
        {"xxx", 'x', ""},        {"xax", 'x', "a"},       {"", 'x', ""},       {"x", 'x', ""},
        {"  a b  ", ' ', "a b"}, {"\ta\t", ' ', "\ta\t"}, {"xxaxx", 'x', "a"},
    };
    for (auto const& c : charCases)
        EXPECT_EQ (bytesOf (String (c.input).trim (c.c)), c.expected) << c.input;

    // The pattern is removed as a whole and repeatedly: two leading "ab" and one trailing "ab" go,
    // leaving x.
    EXPECT_EQ (bytesOf (String ("ababxab").trim (String ("ab"))), "x");
    EXPECT_EQ (bytesOf (String ("abab").trim (String ("ab"))), "");
    EXPECT_EQ (bytesOf (String (",a,,b,").trim (String (","))), "a,,b");

    struct ReplaceCase
    {
        char const* input;
        char const* pattern;
        char const* replacement;
        char const* expected;
    };
    // Matching runs left to right, without overlaps, and does not search inserted text again. Thus
    // "aaa" with "aa" to "b" gives "ba", and replacing b with bb terminates.
    const ReplaceCase replaceCases[] = {
        {"aaaa", "aa", "a", "aa"},
        {"abcabc", "b", "bb", "abbcabbc"},
        {"aaa", "aa", "b", "ba"},
        {"a\\b\\", "\\", "\\\\", "a\\\\b\\\\"},
        {"x\xC3\xA9y\xC3\xA9", "\xC3\xA9", "e", "xeye"},
        {"abc", "abc", "", ""},
    };
    for (auto const& c : replaceCases)
    {
        String result = String (c.input).replaceAll (String (c.pattern), String (c.replacement));
        EXPECT_EQ (bytesOf (result), c.expected) << c.input;
        // The length must fit the new text as well as the bytes do: swapping a two-byte character
        // for e changes the size but keeps four code points.
        EXPECT_EQ (result.length(), String (c.expected).length()) << c.input;
    }

    String abc ("abc");
    // An empty pattern, a replacement equal to the pattern and a pattern that does not occur all
    // leave the text alone, so the buffer stays shared.
    EXPECT_EQ (abc.replaceAll (String (""), String ("x")).getBuffer(), abc.getBuffer());
    EXPECT_EQ (abc.replaceAll (String ("b"), String ("b")).getBuffer(), abc.getBuffer());
    EXPECT_EQ (abc.replaceAll (String ("z"), String ("y")).getBuffer(), abc.getBuffer());
}

TEST (StringTest, BufferReplaceInPlace)
{
    struct Case
    {
        char const* text;
        char const* pattern;
        char const* replacement;
        long long from;
        char const* expected;
    };
    // Only the first match at or after the start index is replaced. From index 2 the b at 1 is
    // passed over and the one at 4 changes.
    const Case cases[] = {
        {"abcabc", "b", "XYZ", 0, "aXYZcabc"}, {"abcabc", "b", "XYZ", 2, "abcaXYZc"}, {"abcabc", "bc", "", 0, "aabc"},
        {"abcabc", "c", "Z", 0, "abZabc"},     {"abc", "z", "Z", 0, "abc"},
    };
    for (auto const& c : cases)
    {
        // The text is modified in place, so it needs a writable copy from strdup; writing to a
        // string literal is undefined.
        Corvane::CharPointer block (strdup (c.text));
        Corvane::CharPointer pattern (c.pattern);
        Corvane::CharPointer replacement (c.replacement);
        block.replace (pattern, replacement, c.from);
        EXPECT_STREQ (block.getData(), c.expected);
        block.clear();
    }
}

TEST (StringTest, LowerCase)
{
    // The literal is split because a hex escape takes in as many hex digits as follow, and B is
    // one.
    EXPECT_EQ (bytesOf (String ("\xC3\x84"
                                "B")
                            .toLowerCase()),
               "\xC3\xA4"
               "b");
    struct Case
    {
        wchar_t upper;
        wchar_t lower;
    };
    // These pairs pin the mapper's own table, not the full Unicode mapping: U+1E9E, U+2126 and
    // U+212A come back unchanged. Negative values and values above 0x10FFFF also pass through.
    const Case cases[] = {
        {'A', 'a'},         {'z', 'z'},       {0x1E9E, 0x1E9E},     {0x2126, 0x2126}, {0x212A, 0x212A},
        {0x10A0, 0x10D0},   {0x10C5, 0x10F5}, {0x0130, 'i'},        {0x018E, 0x0258}, {0x0189, 0x0189},
        {0x01F7, 0x01F7},   {0x040D, 0x040D}, {0x0410, 0x0430},     {0x1FBA, 0x1FBA}, {0x1F08, 0x1F00},
        {0x24B6, 0x24D0},   {0xFF21, 0xFF41}, {0x2160, 0x2160},     {0x13A0, 0x13A0}, {0x2C00, 0x2C00},
        {0x10400, 0x10400}, {-5, -5},         {0x110000, 0x110000}, {0x00D7, 0x00D7}, {0x0531, 0x0561},
    };
    for (auto const& c : cases)
        EXPECT_EQ (Corvane::CharCaseMapper::toLowerCase (c.upper), c.lower) << std::hex << c.upper;
    EXPECT_EQ (Corvane::CharCaseMapper::getNumMappedCodePoints(), 669);

    // Counts the changed code points by brute force, so the reported number and the real mapping
    // cannot drift apart; a new mapping has to update both expectations. The loop needs a wchar_t
    // wider than 16 bits, since a 16-bit one would wrap and never pass the limit.
    int changed = 0;
    for (wchar_t c = 0; c <= 0x10FFFF; ++c)
        changed += Corvane::CharCaseMapper::toLowerCase (c) != c ? 1 : 0;
    EXPECT_EQ (changed, 669);

    EXPECT_TRUE (String ("Gain").equalsIgnoreCase (String ("gAIN")));
    EXPECT_FALSE (String ("Gain").equalsIgnoreCase (String()));
    // Lower-casing decodes and encodes again, so a raw 0x93 leaves as the two bytes C2 93.
    EXPECT_EQ (bytesOf (String::parseRawData ("A\x93", 0, 2).toLowerCase()), "a\xC2\x93");
}

TEST (StringTest, CopiesShareTheBuffer)
{
    String a ("shared");
    String b (a);
    String c;
    c = b;
    EXPECT_EQ (a.getBuffer(), b.getBuffer());
    EXPECT_EQ (a.getBuffer(), c.getBuffer());
    EXPECT_EQ (a.getBuffer()->getReferenceCount(), 3);
    String& alias = c;
    // Self-assignment, here through a reference, must neither raise nor lower the count.
    c = alias;
    EXPECT_EQ (a.getBuffer()->getReferenceCount(), 3);
    c = "other";
    EXPECT_EQ (a.getBuffer()->getReferenceCount(), 2);
    char const* own = c.getCharPointer();
    auto* before = c.getBuffer();
    // The source pointer lies inside the buffer that c holds. Releasing that buffer before reading
    // the text would leave the pointer dangling, so the assignment has to keep it.
    c = own;
    EXPECT_EQ (c.getBuffer(), before);
    String n;
    n = static_cast<char const*> (nullptr);
    EXPECT_TRUE (n.isNull());
    EXPECT_EQ (String (std::string ("ab\0cd", 5)).length(), 2);
    EXPECT_EQ (a.toStdString(), "shared");
}

TEST (EncodingTest, Validity)
{
    struct Case
    {
        std::string bytes;
        bool nulMustBeLast;
        bool valid;
    };
    // With nulMustBeLast set, a zero byte may stand only at the end. The check is looser than
    // strict UTF-8, as a stray 0x80 and the over-long C1 81 pass. Cut-off sequences, a lead byte
    // without a continuation byte and values above 0x10FFFF, the value of F4 8F BF BF, fail.
    const Case cases[] = {
        {std::string ("ab\0", 3), true, true},
        {std::string ("a\0b", 3), true, false},
        {std::string ("a\0b", 3), false, true},
        {"\xF4\x90\x80\x80", false, false},
        {"\xF4\x8F\xBF\xBF", false, true},
        {"\x80", false, true},
        {"\xE2\x82", false, false},
        {"\xE2\x82\xAC", false, true},
        {"\xC1\x81", false, true},
        {"\xF8\x80\x80\x80\x80", false, false},
        {"\xC3\x41", false, false},
        {"", true, true},
    };
    for (auto const& c : cases)
        EXPECT_EQ (Corvane::Encoding::isValid (c.bytes.data(), static_cast<int> (c.bytes.size()), c.nulMustBeLast),
                   c.valid)
            << testing::PrintToString (c.bytes);
}

TEST (EncodingTest, ConvertersRoundTrip)
{
    auto utf32 = Corvane::EncodingConverter<Corvane::UTF32>::convert ("a\xC3\xA9\xF0\x9F\x8E\xB8\x93");
    ASSERT_NE (utf32.data, nullptr);
    EXPECT_EQ (utf32.data[0], 'a');
    EXPECT_EQ (utf32.data[1], 0xE9);
    EXPECT_EQ (utf32.data[2], 0x1F3B8);
    EXPECT_EQ (utf32.data[3], 0x93);
    EXPECT_EQ (utf32.data[4], 0);
    auto utf8 = Corvane::EncodingConverter<Corvane::UTF8>::convert (utf32.data);
    // The trip does not restore malformed input: the stray 0x93 became code point 0x93 and returns
    // as C2 93.
    EXPECT_STREQ (utf8.data, "a\xC3\xA9\xF0\x9F\x8E\xB8\xC2\x93");
    // The converters return malloc-style memory that the caller has to free.
    std::free (utf32.data);
    std::free (utf8.data);

    auto single = Corvane::EncodingConverter<Corvane::UTF8>::convertSingleChar (0x20AC, true);
    EXPECT_STREQ (single.data, "\xE2\x82\xAC");
    std::free (single.data);
    // A value past 0x10FFFF yields null data, so there is nothing to free.
    EXPECT_EQ (Corvane::EncodingConverter<Corvane::UTF8>::convertSingleChar (0x110000, true).data, nullptr);
}
