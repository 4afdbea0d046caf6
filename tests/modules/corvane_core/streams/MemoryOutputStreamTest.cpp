/*
 * Pins the exact bytes that a memory stream leaves in a heap block owned by the caller. The tests
 * write by three routes: raw write calls, << operators that turn values into text, and the String
 * form that emits sixteen-bit units. Each then compares the block's contents with an expected byte
 * list, mostly while the stream still exists, so written bytes must show in the block's size and
 * data without a flush or close.
 */
#include <corvane_core/streams/MemoryOutputStream.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Corvane;

namespace
{
std::vector<unsigned char> bytesOf (HeapBlock<unsigned char, StandardAllocator> const& block)
{
    return std::vector<unsigned char> (block.getData(), block.getData() + block.getSize());
}

std::vector<unsigned char> bytes (std::string const& s)
{
    return std::vector<unsigned char> (s.begin(), s.end());
}
} // namespace

TEST (MemoryOutputStreamTest, GrowsTheCallersBlock)
{
    HeapBlock<unsigned char, StandardAllocator> block;
    {
        MemoryOutputStream out (block);
        EXPECT_TRUE (out.write ("abc", 3));
        EXPECT_TRUE (out.write ("def", 3));
        EXPECT_EQ (out.getPosition(), 6);
        EXPECT_FALSE (out.setPosition (-1));
        EXPECT_EQ (out.getPosition(), 6);
        // Going back overwrites without cutting the tail: X replaces the b at index 1 and the
        // block keeps its six bytes.
        EXPECT_TRUE (out.setPosition (1));
        EXPECT_TRUE (out.write ("X", 1));
        EXPECT_TRUE (out.getStatus().isOK());
        EXPECT_EQ (out.getStatus().getMessage().toStdString(), "OK");
    }
    EXPECT_EQ (bytesOf (block), bytes ("aXcdef"));

    // A second stream on a filled block keeps the old bytes. Position 8 lies past the six stored
    // ones, so indexes 6 and 7 become zeros and the block grows to nine bytes.
    MemoryOutputStream out (block);
    EXPECT_TRUE (out.setPosition (8));
    EXPECT_TRUE (out.write ("z", 1));
    EXPECT_EQ (bytesOf (block), bytes (std::string ("aXcdef\0\0z", 9)));
}

TEST (MemoryOutputStreamTest, ValuesAsText)
{
    struct Case
    {
        void (*write) (OutputStream&);
        std::string expected;
    };
    // Zero of either sign prints as a bare 0, while other floating values get six decimals. A char
    // is taken as a code point, so 0xE9 becomes two UTF-8 bytes, but a wchar_t prints as its
    // number. Line feeds expand to CR LF.
    Case const cases[] = {
        { [] (OutputStream& o) { o << true; }, "true" },
        { [] (OutputStream& o) { o << false; }, "false" },
        { [] (OutputStream& o) { o << 2.5; }, "2.500000" },
        { [] (OutputStream& o) { o << 0.0; }, "0" },
        { [] (OutputStream& o) { o << -0.0f; }, "0" },
        { [] (OutputStream& o) { o << 1.25f; }, "1.250000" },
        { [] (OutputStream& o) { o << static_cast<char> (0xE9); }, "\xC3\xA9" },
        { [] (OutputStream& o) { o << static_cast<unsigned char> ('A'); }, "A" },
        { [] (OutputStream& o) { o << L'A'; }, "65" },
        { [] (OutputStream& o) { o << -12; }, "-12" },
        { [] (OutputStream& o) { o << static_cast<short> (-3); }, "-3" },
        { [] (OutputStream& o) { o << 4000000000u; }, "4000000000" },
        { [] (OutputStream& o) { o << -9000000000LL; }, "-9000000000" },
        { [] (OutputStream& o) { o << 18000000000000000000ULL; }, "18000000000000000000" },
        { [] (OutputStream& o) { o << "line\n"; }, "line\r\n" },
        { [] (OutputStream& o) { o << String ("a\nb") << 1; }, "a\r\nb1" },
    };
    for (auto const& k : cases)
    {
        HeapBlock<unsigned char, StandardAllocator> block;
        MemoryOutputStream out (block);
        k.write (out);
        EXPECT_EQ (bytesOf (block), bytes (k.expected)) << k.expected;
    }
}

TEST (MemoryOutputStreamTest, RawValuesAndSixteenBitText)
{
    HeapBlock<unsigned char, StandardAllocator> block;
    MemoryOutputStream out (block);
    EXPECT_TRUE (out.write (true));
    EXPECT_TRUE (out.write (static_cast<short> (0x0102)));
    EXPECT_TRUE (out.write (0x01020304));
    EXPECT_TRUE (out.write (1.0f));
    EXPECT_TRUE (out.write (static_cast<long long> (-2)));
    EXPECT_TRUE (out.write (static_cast<unsigned char> (0xAB)));
    EXPECT_TRUE (out.write ("raw\n")); // the base form writes the bytes as they are
    // The argument type sets the width, low byte first: 1 for the bool, 2 for the short, 4 for the
    // int, 4 for the float (1.0f is 0x3F800000), 8 for the long long, 1 for the unsigned char,
    // then four text bytes.
    std::vector<unsigned char> const expected = { 1,    2,    1,    4,    3,    2,    1,    0,    0,    0x80,
                                                  0x3F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAB,
                                                  'r',  'a',  'w',  '\n' };
    EXPECT_EQ (bytesOf (block), expected);

    struct Case
    {
        char const* text;
        bool mark;
        std::vector<unsigned char> expected;
    };
    // Units are UTF-16 with the low byte first. U+1F3B8 needs the pair D83C DFB8, stored as 3C D8
    // B8 DF. An existing CR LF is not doubled, and the mark is written even for empty text.
    Case const cases[] = {
        { "a\n", true, { 0xFF, 0xFE, 0x61, 0, 0x0D, 0, 0x0A, 0 } },
        { "a\r\n", false, { 0x61, 0, 0x0D, 0, 0x0A, 0 } },
        { "\xC3\xA9", false, { 0xE9, 0 } },
        { "\xF0\x9F\x8E\xB8", false, { 0x3C, 0xD8, 0xB8, 0xDF } },
        { "", true, { 0xFF, 0xFE } },
    };
    for (auto const& k : cases)
    {
        HeapBlock<unsigned char, StandardAllocator> text;
        MemoryOutputStream o (text);
        EXPECT_TRUE (o.write (String (k.text), true, k.mark));
        EXPECT_EQ (bytesOf (text), k.expected) << k.text;
    }
}
