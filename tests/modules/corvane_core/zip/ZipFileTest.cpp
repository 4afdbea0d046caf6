/*
 * Runs ZipFile over archives held in memory, from the entry list through name lookup to extraction
 * into a stream. package() supplies the sound archive, and extract() puts marker text into the
 * stream first, so a test can tell whether a failed extraction wrote something. ZipFile reports an
 * unreadable archive by having no entries, and a failed extraction through a Result with the
 * message "KO".
 */
#include "ZipTestArchive.h"

#include <corvane_core/streams/MemoryOutputStream.h>
#include <corvane_core/zip/ZipFile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Corvane;
using Corvane::Testing::ZipTestArchive;

namespace
{
// Copies by length and not up to a terminator, since the wave data contains zero bytes.
std::string contentOf (HeapBlock<unsigned char, StandardAllocator> const& block)
{
    return std::string (reinterpret_cast<char const*> (block.getData()), static_cast<std::size_t> (block.getSize()));
}

// Gives a 16-byte header plus one byte per frame, so wave (2000) has 2016 bytes. The pattern
// repeats every 256 bytes, which lets deflate shrink the longer member.
std::string wave (int frames)
{
    std::string s = "RIFF....WAVEfmt ";
    for (int i = 0; i < frames; ++i)
        s += static_cast<char> ((i * 7) & 0xFF);
    return s;
}

// Tests address these members by index. The last one has a name beyond the 259-byte limit, so it
// is stored and looked up under a cut name.
ZipTestArchive package()
{
    ZipTestArchive a;
    a.add ("Config.json", "{ \"positions\" : 3 }", 0);
    a.add ("P1.wav", wave (2000), 8);
    a.add ("P2.wav", wave (300), 0);
    a.add ("folder/", "", 0);
    a.add ("empty.txt", "", 8);
    a.add (std::string (300, 'L'), "long", 0, "a comment");
    return a;
}

struct Extraction
{
    Result result;
    std::string bytes;
};

// A failed extraction must return exactly the text given in before. Pass an empty string to
// compare the member's content alone.
Extraction extract (ZipFile const& zip, int index, std::string const& before = "untouched")
{
    HeapBlock<unsigned char, StandardAllocator> block;
    MemoryOutputStream out (block);
    out.write (before.data(), static_cast<long long> (before.size()));
    auto result = zip.extractEntryTo (index, out);
    return { result, contentOf (block) };
}
} // namespace

TEST (ZipFileTest, ListsMembersInDirectoryOrder)
{
    auto bytes = package().build();
    ZipFile zip (bytes.data(), bytes.size());
    ASSERT_EQ (zip.getNumEntries(), 6);

    char const* names[] = { "Config.json", "P1.wav", "P2.wav", "folder/", "empty.txt" };
    // Covers the first five members; the sixth has a cut name and is checked further down.
    for (int i = 0; i < 5; ++i)
    {
        auto* entry = zip.getEntry (i);
        EXPECT_EQ (entry->filename.toStdString(), names[i]);
        EXPECT_EQ (entry->index, i);
        EXPECT_EQ (entry->zipFile, &zip);
        // Lookup by name leads to the same entry object as lookup by index, not to a copy.
        EXPECT_EQ (zip.getEntry (String (names[i])), entry);
    }
    EXPECT_EQ (zip.getEntry (1)->method, 8);
    EXPECT_EQ (zip.getEntry (1)->uncompressedSize, wave (2000).size());
    EXPECT_LT (zip.getEntry (1)->compressedSize, zip.getEntry (1)->uncompressedSize);
    EXPECT_EQ (zip.getEntry (2)->method, 0);
    EXPECT_EQ (zip.getEntry (5)->comment.toStdString(), "a comment");
    EXPECT_GT (zip.getEntry (0)->modificationTime, 0);

    // Long names are cut to 259 bytes and found only under the cut form.
    EXPECT_EQ (zip.getEntry (5)->filename.toStdString(), std::string (259, 'L'));
    EXPECT_EQ (zip.getEntry (String (std::string (300, 'L').c_str())), nullptr);
    EXPECT_EQ (zip.getEntry (String (std::string (259, 'L').c_str())), zip.getEntry (5));

    // Names are matched exactly.
    for (char const* other : { "config.json", "./Config.json", "CONFIG.JSON", "folder", "" })
        EXPECT_EQ (zip.getEntry (String (other)), OptionalPointer<ZipFile::Entry>::empty) << other;
    EXPECT_EQ (zip.getEntry (String()), nullptr);

    // Backslashes are not turned into slashes: the name matches only as it is written in the
    // archive.
    ZipTestArchive windows;
    windows.add ("dir\\a.txt", "x", 0);
    auto windowsBytes = windows.build();
    ZipFile backslashed (windowsBytes.data(), windowsBytes.size());
    EXPECT_EQ (backslashed.getEntry (String ("dir/a.txt")), nullptr);
    EXPECT_NE (backslashed.getEntry (String ("dir\\a.txt")), nullptr);
}

TEST (ZipFileTest, ExtractsMembersWholeInOneWrite)
{
    auto bytes = package().build();
    ZipFile zip (bytes.data(), bytes.size());

    struct Case
    {
        int index;
        std::string content;
    };
    // The directory and the empty member count as successful extractions that yield no bytes.
    Case const cases[] = {
        { 0, "{ \"positions\" : 3 }" }, { 1, wave (2000) }, { 2, wave (300) }, { 3, "" }, { 4, "" }, { 5, "long" },
    };
    for (auto const& k : cases)
    {
        auto const got = extract (zip, k.index, "");
        EXPECT_TRUE (got.result.isOK()) << k.index;
        EXPECT_EQ (got.result.getMessage().toStdString(), "OK");
        EXPECT_EQ (got.bytes, k.content) << k.index;
    }
    // Twice gives the same bytes.
    EXPECT_EQ (extract (zip, 1).bytes, extract (zip, 1).bytes);
}

TEST (ZipFileTest, EveryFailureIsKOAndLeavesTheStreamAlone)
{
    ZipTestArchive a;
    a.add ("good.wav", wave (500), 8);
    a.add ("crc.wav", wave (100), 0, "", 0, true);
    a.add ("damaged.wav", wave (800), 8);
    a.add ("locked.wav", "secret", 0, "", 1);
    a.add ("bzip2.wav", "BZh", 12);
    a.add ("liar.wav", "small", 8, "", 0, false, 0x7FFFFFFF);
    auto bytes = a.build();
    // Changes the compressed data after the build, so the member is still listed and fails only
    // when it is extracted.
    bytes[a.dataOffset (2) + 10] ^= 0x55;
    ZipFile zip (bytes.data(), bytes.size());
    ASSERT_EQ (zip.getNumEntries(), 6);

    // 1 to 5 are the defective members; -1, 6 and 1000 lie outside the list of six and must fail
    // the same way.
    for (int index : { 1, 2, 3, 4, 5, -1, 6, 1000 })
    {
        auto const got = extract (zip, index);
        EXPECT_FALSE (got.result.isOK()) << index;
        // The code is 0 here just as for Result::OK, so success has to be read from isOK().
        EXPECT_EQ (got.result.getCode(), 0);
        EXPECT_EQ (got.result.getMessage().toStdString(), "KO") << index;
        EXPECT_EQ (got.bytes, "untouched") << index;
    }
    // The sound member still extracts after all these failures on the same ZipFile.
    auto const good = extract (zip, 0, "");
    EXPECT_TRUE (good.result.isOK());
    EXPECT_EQ (good.bytes, wave (500));
}

TEST (ZipFileTest, UnreadableArchivesHaveNoEntries)
{
    auto good = package().build();
    auto truncated = good;
    truncated.resize (good.size() / 2);
    // Starts with the signature of a local header but has no end record, so the first bytes alone
    // must not make it an archive.
    std::string notZip = "PK\x03\x04 but nothing else of an archive";

    struct Case
    {
        char const* what;
        void* data;
        unsigned long size;
    };
    Case const cases[] = {
        { "empty block", good.data(), 0 },
        { "null block", nullptr, 0 },
        { "not an archive", &notZip[0], notZip.size() },
        { "truncated", truncated.data(), truncated.size() },
    };
    for (auto const& k : cases)
    {
        // Construction succeeds even for unusable data; zero entries are the visible sign.
        ZipFile zip (k.data, k.size);
        EXPECT_EQ (zip.getNumEntries(), 0) << k.what;
        EXPECT_EQ (zip.getEntry (String ("Config.json")), nullptr) << k.what;
        auto const got = extract (zip, 0);
        EXPECT_EQ (got.result.getMessage().toStdString(), "KO") << k.what;
        EXPECT_EQ (got.bytes, "untouched") << k.what;
    }
}
