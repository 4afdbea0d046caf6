/*
 * Builds archives with ZipTestArchive, damages some of them byte by byte, and checks what
 * ZipArchiveReader lists, extracts or refuses. Failures fall on two levels. Damage to the
 * archive's structure makes openInMemory() fail and leaves no members, while a bad checksum, bad
 * data or an unsupported method lets the archive open and fails only the extraction of that
 * member.
 */
#include "ZipTestArchive.h"

#include <corvane_core/zip/ZipArchiveReader.h>

#include <gtest/gtest.h>

#include <ctime>

using namespace Corvane;
using Corvane::Testing::ZipTestArchive;

namespace
{
std::string repeated (std::string const& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The tests rely on this order, since members are addressed by index 0 to 4. The last one is empty
// yet deflated, so it has compressed bytes although its content has none.
ZipTestArchive mixedArchive()
{
    ZipTestArchive a;
    a.add ("Config.json", "{ \"a\" : 1 }", 0, "the configuration");
    a.add ("P01.wav", repeated ("RIFFdata", 500), 8);
    a.add ("empty.txt", "", 0);
    a.add ("folder/", "", 0);
    a.add ("empty-deflated.bin", "", 8);
    return a;
}

// Sizes the buffer from the member's declared size. The buffer is returned even if extraction
// fails, so look at ok before using the bytes.
std::string extract (ZipArchiveReader const& r, std::uint32_t index, bool& ok)
{
    ZipArchiveReader::MemberStat stat;
    if (! r.getStat (index, stat))
    {
        ok = false;
        return {};
    }
    std::string out (stat.uncompressedSize, '\0');
    ok = r.extract (index, reinterpret_cast<unsigned char*> (&out[0]), out.size());
    return out;
}
} // namespace

TEST (ZipArchiveReaderTest, ListsAndExtractsStoredDeflatedAndEmptyMembers)
{
    auto archive = mixedArchive();
    auto bytes = archive.build();
    ZipArchiveReader r;
    ASSERT_TRUE (r.openInMemory (bytes.data(), bytes.size()));
    ASSERT_EQ (r.getNumMembers(), 5u);

    ZipArchiveReader::MemberStat stat;
    ASSERT_TRUE (r.getStat (0, stat));
    EXPECT_EQ (stat.filename, "Config.json");
    EXPECT_EQ (stat.comment, "the configuration");
    EXPECT_EQ (stat.method, 0);
    EXPECT_EQ (stat.uncompressedSize, 11u);

    std::tm tm {};
    // -1 lets mktime work out daylight saving itself. tm_year counts from 1900 and tm_mon from 0,
    // so the fields mean 15 June 2020, 12:00 local time, the stamp ZipTestArchive writes.
    tm.tm_isdst = -1;
    tm.tm_year = 120;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    EXPECT_EQ (stat.modificationTime, static_cast<std::int64_t> (std::mktime (&tm)));

    ASSERT_TRUE (r.getStat (1, stat));
    EXPECT_EQ (stat.method, 8);
    EXPECT_LT (stat.compressedSize, stat.uncompressedSize);

    // nullptr marks the member whose content is too long to list, 500 times "RIFFdata" or 4000
    // bytes.
    char const* expected[] = { "{ \"a\" : 1 }", nullptr, "", "", "" };
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        bool ok = false;
        auto const data = extract (r, i, ok);
        EXPECT_TRUE (ok) << i;
        EXPECT_EQ (data, expected[i] != nullptr ? std::string (expected[i]) : repeated ("RIFFdata", 500)) << i;
    }
    EXPECT_TRUE (r.isDirectory (3));
    EXPECT_FALSE (r.isDirectory (2));
    EXPECT_FALSE (r.getStat (5, stat));
    EXPECT_FALSE (r.extract (5, nullptr, 0));
}

TEST (ZipArchiveReaderTest, CorruptMemberFailsWhileOthersStillExtract)
{
    ZipTestArchive a;
    a.add ("good.txt", repeated ("good ", 40), 8);
    a.add ("bad-crc.txt", "payload", 0, "", 0, true);
    a.add ("bad-data.txt", repeated ("abcdefgh", 64), 8);
    a.add ("encrypted.txt", "secret", 0, "", 1);
    a.add ("bzip.txt", "xx", 12);
    a.add ("liar.txt", "tiny", 8, "", 0, false, 100000000);
    auto bytes = a.build();
    // Inverts one byte of the compressed data after the build. The headers stay consistent, so the
    // archive opens and only extraction can notice.
    bytes[a.dataOffset (2) + 3] ^= 0xFF;

    ZipArchiveReader r;
    ASSERT_TRUE (r.openInMemory (bytes.data(), bytes.size()));
    ASSERT_EQ (r.getNumMembers(), 6u);
    bool ok = false;
    EXPECT_EQ (extract (r, 0, ok), repeated ("good ", 40));
    EXPECT_TRUE (ok);
    for (std::uint32_t i = 1; i < 6; ++i)
    {
        // The helper would allocate the declared 100000000 bytes, so this member is handled apart.
        // The buffer has only 16 bytes, so the reader must refuse before it writes.
        if (i == 5)
        {
            // Declared far larger than its compressed bytes could inflate to: refused before allocating.
            std::string out (16, '\0');
            EXPECT_FALSE (r.extract (i, reinterpret_cast<unsigned char*> (&out[0]), 100000000));
            continue;
        }
        extract (r, i, ok);
        EXPECT_FALSE (ok) << i;
    }
    // The first member is read again to show that the failures before it left the reader usable.
    extract (r, 0, ok);
    EXPECT_TRUE (ok);
}

TEST (ZipArchiveReaderTest, RefusesDamagedArchives)
{
    auto good = mixedArchive().build();
    // Without an archive comment the end record is exactly 22 bytes long and closes the file.
    auto const eocd = good.size() - 22;

    // Takes the low two bytes of the little-endian offset, enough for an archive below 64 KiB.
    // Bytes 0x34 and 0x01 would give 0x0134, or 308.
    auto const directoryOffset = static_cast<std::size_t> (good[eocd + 16] | good[eocd + 17] << 8);
    struct Case
    {
        char const* what;
        std::size_t offset;
        unsigned char value;
    };
    // Each case overwrites one byte of a header field. For "directory too small" the real size is
    // 299 bytes, 0x012B; setting the low byte to 10 gives 0x010A, or 266, which cannot hold all
    // five entries.
    Case const cases[] = {
        { "split archive", eocd + 4, 2 },
        { "entry counts disagree", eocd + 8, 4 },
        { "directory too small", eocd + 12, 10 },
        { "directory past the end", eocd + 19, 0x7F },
        { "bad central signature", directoryOffset, 'X' },
        { "local header past the end", directoryOffset + 42 + 3, 0x40 },
        { "name runs past the directory", directoryOffset + 28 + 1, 0x7F },
    };
    for (auto const& k : cases)
    {
        auto bytes = good;
        // A fresh copy for each case keeps the damage to a single byte.
        bytes[k.offset] = k.value;
        ZipArchiveReader r;
        EXPECT_FALSE (r.openInMemory (bytes.data(), bytes.size())) << k.what;
        EXPECT_EQ (r.getNumMembers(), 0u) << k.what;
    }

    ZipArchiveReader r;
    EXPECT_FALSE (r.openInMemory (nullptr, 0));
    std::string text = "this is not an archive at all, just words";
    EXPECT_FALSE (r.openInMemory (&text[0], text.size()));
    auto truncated = good;
    // Five bytes less leave an incomplete end record.
    truncated.resize (good.size() - 5);
    EXPECT_FALSE (r.openInMemory (truncated.data(), truncated.size()));

    // A ZIP64 marker in a member's size refuses the whole archive.
    ZipTestArchive big;
    big.add ("a", "abc", 0);
    big.add ("b", "abc", 8, "", 0, false, 0xFFFFFFFFu);
    auto bigBytes = big.build();
    EXPECT_FALSE (r.openInMemory (bigBytes.data(), bigBytes.size()));
}

TEST (ZipArchiveReaderTest, CutsLongNamesAndComments)
{
    ZipTestArchive a;
    a.add (std::string (300, 'n'), "x", 0, std::string (300, 'c'));
    auto bytes = a.build();
    ZipArchiveReader r;
    ASSERT_TRUE (r.openInMemory (bytes.data(), bytes.size()));
    ZipArchiveReader::MemberStat stat;
    ASSERT_TRUE (r.getStat (0, stat));
    // Limits apply to names and comments separately: 300 bytes become 259 for the name and 255 for
    // the comment, and the archive still opens.
    EXPECT_EQ (stat.filename, std::string (259, 'n'));
    EXPECT_EQ (stat.comment, std::string (255, 'c'));
}

TEST (ZipArchiveReaderTest, EmptyArchiveAndTrailingComment)
{
    // With no members the archive is just the 22-byte end record, which is valid.
    ZipTestArchive a;
    auto bytes = a.build();
    ZipArchiveReader r;
    EXPECT_TRUE (r.openInMemory (bytes.data(), bytes.size()));
    EXPECT_EQ (r.getNumMembers(), 0u);

    auto withComment = mixedArchive().build();
    std::string const comment = "archive comment";
    // The last two bytes hold the comment length, low byte first. With 15 added bytes the end
    // record starts 37 bytes before the end, so the reader has to search backwards for it.
    withComment[withComment.size() - 2] = static_cast<unsigned char> (comment.size());
    withComment.insert (withComment.end(), comment.begin(), comment.end());
    EXPECT_TRUE (r.openInMemory (withComment.data(), withComment.size()));
    EXPECT_EQ (r.getNumMembers(), 5u);
}
