/*
 * Exercises a stdio stream laid over a caller's memory block, first through the callbacks on a
 * hand-made context, then through a real FILE*. Reads, writes and seeks share the one position
 * kept in the context, and the block's size is a hard end that writing cannot move. The blocks
 * here are local arrays, so closing must leave them alone.
 */
#include <corvane_core/streams/CFileUtils.h>
#include <corvane_core/streams/LegacyPortings.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Corvane;

namespace
{
// calloc leaves position at 0. The context only points at the caller's array, and the tests end
// its use with memoryClose.
LegacyPortings::MemoryFileContext* makeContext (unsigned char* data, std::uint64_t size)
{
    auto* c = static_cast<LegacyPortings::MemoryFileContext*> (std::calloc (1, sizeof (LegacyPortings::MemoryFileContext)));
    c->size = size;
    c->data = data;
    return c;
}
} // namespace

TEST (LegacyPortingsTest, ReadStopsAtTheEndOfTheBlock)
{
    unsigned char block[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    char out[20] = {};
    auto* c = makeContext (block, 10);
    EXPECT_EQ (LegacyPortings::memoryRead (c, out, 20), 10);
    EXPECT_EQ (0, std::memcmp (out, block, 10));
    EXPECT_EQ (LegacyPortings::memoryRead (c, out, 20), 0);
    EXPECT_EQ (LegacyPortings::memoryClose (c), 0);
}

TEST (LegacyPortingsTest, WriteNeverGrowsTheBlock)
{
    unsigned char block[4] = {};
    auto* c = makeContext (block, 4);
    EXPECT_EQ (LegacyPortings::memorySeek (c, 2, SEEK_SET), 2);
    // From position 2 only two of the four bytes remain, so six requested bytes give a count of 2.
    EXPECT_EQ (LegacyPortings::memoryWrite (c, "abcdef", 6), 2);
    EXPECT_EQ (block[2], 'a');
    EXPECT_EQ (block[3], 'b');
    EXPECT_EQ (LegacyPortings::memoryWrite (c, "x", 1), 0);
    LegacyPortings::memoryClose (c);
}

TEST (LegacyPortingsTest, SeekRules)
{
    // Seeking past the end returns -1 and leaves the position alone: 3 + 8 = 11 in a block of 10.
    // A target before the start is clamped to 0 for SEEK_SET and SEEK_CUR (5 - 20 gives 0), but
    // refused for SEEK_END (10 - 11).
    struct Case
    {
        std::int64_t start;
        std::int64_t offset;
        int whence;
        std::int64_t result;
        std::uint64_t positionAfter;
    };
    // Block of 10 bytes.
    Case const cases[] = {
        { 0, 11, SEEK_SET, -1, 0 },   { 5, -20, SEEK_CUR, 0, 0 },  { 5, -11, SEEK_END, -1, 5 },
        { 5, 0, SEEK_END, 10, 10 },   { 5, -3, SEEK_SET, 0, 0 },   { 3, 4, SEEK_CUR, 7, 7 },
        { 3, 8, SEEK_CUR, -1, 3 },    { 3, 1, SEEK_END, -1, 3 },   { 3, -10, SEEK_END, 0, 0 },
        { 3, 10, SEEK_SET, 10, 10 },  { 3, 0, 7, -1, 3 },
    };
    unsigned char block[10] = {};
    for (auto const& k : cases)
    {
        auto* c = makeContext (block, 10);
        c->position = static_cast<std::uint64_t> (k.start);
        EXPECT_EQ (LegacyPortings::memorySeek (c, k.offset, k.whence), k.result)
            << k.start << " " << k.offset << " " << k.whence;
        EXPECT_EQ (c->position, k.positionAfter);
        LegacyPortings::memoryClose (c);
    }
}

TEST (CFileUtilsTest, FileReadsSeeksAndWritesTheBlockInPlace)
{
    // The array has 11 bytes with its terminator; only the ten digits are handed to the stream.
    unsigned char block[] = "0123456789";
    std::FILE* f = CFileUtils::openFileInMemory (block, 10);
    ASSERT_NE (f, nullptr);

    char out[32] = {};
    EXPECT_EQ (std::fread (out, 1, 20, f), 10u);
    EXPECT_STREQ (out, "0123456789");

    EXPECT_EQ (fseeko (f, 0, SEEK_END), 0);
    EXPECT_EQ (ftello (f), 10);
    EXPECT_NE (fseeko (f, 11, SEEK_SET), 0);
    EXPECT_NE (fseeko (f, -11, SEEK_END), 0);
    EXPECT_EQ (fseeko (f, 4, SEEK_SET), 0);
    EXPECT_EQ (std::fread (out, 1, 3, f), 3u);
    EXPECT_EQ (0, std::memcmp (out, "456", 3));

    // C requires a positioning call between reading and writing on the same stream.
    EXPECT_EQ (fseeko (f, 8, SEEK_SET), 0);
    EXPECT_EQ (std::fwrite ("AB", 1, 2, f), 2u);
    // Written bytes may wait in the stdio buffer until fclose, so the block is compared only
    // afterwards.
    EXPECT_EQ (std::fclose (f), 0);
    EXPECT_EQ (0, std::memcmp (block, "01234567AB", 10));
}

TEST (CFileUtilsTest, EmptyBlockIsAnEmptyStream)
{
    // A null block is accepted with size 0 only; with size 5, below, no stream is opened.
    std::FILE* f = CFileUtils::openFileInMemory (nullptr, 0);
    ASSERT_NE (f, nullptr);
    char out[4];
    EXPECT_EQ (std::fread (out, 1, 4, f), 0u);
    EXPECT_NE (std::feof (f), 0);
    std::fclose (f);
    EXPECT_EQ (CFileUtils::openFileInMemory (nullptr, 5), nullptr);
}
