/*
 * Runs the file streams, the file replacer and the file lock against real files in a scratch
 * folder, and checks most outcomes through plain system calls and standard streams rather than the
 * classes under test. The stream tests follow bytes through the write buffer to the file, and
 * failures through the stored status. The replacer tests check that a target is swapped whole or
 * left alone, and that no temporary file piles up beside it. The lock tests check exclusion and
 * bounded waits, with a forked child as a rival holder.
 */
#include "../files/TemporaryHome.h"

#include <corvane_core/files/File.h>
#include <corvane_core/files/FileLock.h>
#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/streams/FileInputStream.h>
#include <corvane_core/streams/FileOutputStream.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Corvane;
using Corvane::Testing::TemporaryHome;

namespace
{
// Keeps a null String apart from an empty one, so a comparison with "" fails with a readable
// marker when null is returned.
std::string text (String const& s)
{
    return s.isNull() ? std::string ("<null string>") : s.toStdString();
}

void writeFile (std::string const& name, std::string const& content)
{
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so
    // the next line of a test sees the whole content.
    std::ofstream (name, std::ios::binary) << content;
}

std::string readFile (std::string const& name)
{
    std::ifstream in (name, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

// Gives -1 when stat fails, which tells a missing file from an empty one. Bytes still waiting in a
// stream's own buffer are not counted, and the buffering test relies on that.
long long sizeOf (std::string const& name)
{
    struct stat info {};
    return stat (name.c_str(), &info) == 0 ? static_cast<long long> (info.st_size) : -1;
}

class FileStreamTest : public ::testing::Test
{
protected:
    File fileNamed (char const* name) const { return File (String ((scratch.root + "/" + name).c_str())); }
    std::string pathOf (char const* name) const { return scratch.root + "/" + name; }

    // gtest builds a new fixture for each test, so each test starts with its own TemporaryHome
    // object.
    TemporaryHome scratch;
};
} // namespace

TEST_F (FileStreamTest, AppendsToAnExistingFileUntilTruncated)
{
    writeFile (pathOf ("ten"), "0123456789");
    FileOutputStream out (fileNamed ("ten"), 16384);
    EXPECT_TRUE (out.getStatus().isOK());
    // Opening keeps the old content and starts at its end, hence 10 before anything is written.
    EXPECT_EQ (out.getPosition(), 10);

    auto const result = out.truncateEntireFileContent();
    EXPECT_TRUE (result.isOK());
    // Truncation also moves the position back to 0, so "new" becomes the whole file instead of
    // following a gap of ten bytes.
    EXPECT_EQ (out.getPosition(), 0);
    EXPECT_EQ (sizeOf (pathOf ("ten")), 0);

    EXPECT_TRUE (out.write (String ("new")));
    out.close();
    EXPECT_TRUE (out.getStatus().isOK());
    EXPECT_EQ (readFile (pathOf ("ten")), "new");
}

TEST_F (FileStreamTest, TextStoresLoneLineFeedsAsCarriageReturnLineFeed)
{
    // Only a line feed without a carriage return before it gains one. In "x\r\n\ny" the first pair
    // stays and the second line feed becomes a pair; the lone carriage return in "a\rb" is left as
    // it is.
    struct Case
    {
        char const* input;
        char const* stored;
    };
    Case const cases[] = {
        { "a\nb", "a\r\nb" }, { "a\r\nb", "a\r\nb" }, { "\n\n", "\r\n\r\n" }, { "a\rb", "a\rb" },
        { "", "" },           { "\n", "\r\n" },        { "x\r\n\ny", "x\r\n\r\ny" },
    };
    for (auto const& k : cases)
    {
        ::remove (pathOf ("text").c_str());
        {
            // The old file is removed first because opening would append to it. The 4-byte buffer
            // is smaller than some results, such as the six bytes of "x\r\n\r\ny", so the
            // conversion must also hold when the buffer goes out midway. The scope ends before the
            // file is read back.
            FileOutputStream out (fileNamed ("text"), 4);
            EXPECT_TRUE (out.write (String (k.input)));
        }
        EXPECT_EQ (readFile (pathOf ("text")), k.stored) << k.input;
    }

    ::remove (pathOf ("text").c_str());
    {
        FileOutputStream out (fileNamed ("text"), 16384);
        EXPECT_TRUE (out.write ("c\nd"));
    }
    EXPECT_EQ (readFile (pathOf ("text")), "c\r\nd");
}

TEST_F (FileStreamTest, BufferedWritesReachTheFileWhenTheBufferIsFull)
{
    FileOutputStream out (fileNamed ("buffered"), 8);
    // Five bytes fit in the buffer of eight, so the file stays empty; five more would make ten,
    // which forces the first five out.
    EXPECT_TRUE (out.write ("12345", 5));
    EXPECT_EQ (sizeOf (pathOf ("buffered")), 0);
    EXPECT_TRUE (out.write ("67890", 5));
    EXPECT_EQ (sizeOf (pathOf ("buffered")), 5); // the first five went out, the second five wait
    // The position includes bytes still in the buffer, so it is 10 while the file holds 5.
    EXPECT_EQ (out.getPosition(), 10);
    out.flush();
    EXPECT_EQ (sizeOf (pathOf ("buffered")), 10);

    EXPECT_TRUE (out.write ("abcdefgh", 8)); // as large as the buffer: straight to the file
    EXPECT_EQ (sizeOf (pathOf ("buffered")), 18);

    // Moving back overwrites in place: X and Y replace the 3 and 4 at offsets 2 and 3, and nothing
    // behind them is cut off.
    EXPECT_TRUE (out.setPosition (2));
    EXPECT_TRUE (out.write ("XY", 2));
    out.close();
    EXPECT_TRUE (out.getStatus().isOK());
    EXPECT_EQ (readFile (pathOf ("buffered")), "12XY567890abcdefgh");
    // A closed stream refuses to seek and reports -1 as its position, while its status stays OK.
    EXPECT_FALSE (out.setPosition (5));
    EXPECT_EQ (out.getPosition(), -1);
}

TEST_F (FileStreamTest, FailedWritesFlushesAndOpensAreReported)
{
    // A device that is always full: the failure appears when the buffered bytes go out.
    {
        FileOutputStream out (File (String ("/dev/full")), 16);
        ASSERT_TRUE (out.getStatus().isOK());
        // Three bytes fit in the 16-byte buffer, so this write succeeds although the device can
        // take nothing.
        EXPECT_TRUE (out.write ("abc", 3));
        out.flush();
        EXPECT_FALSE (out.getStatus().isOK());
        EXPECT_EQ (text (out.getStatus().getMessage()), std::strerror (ENOSPC));
        // Twenty bytes cannot just be kept in a buffer of 16, so this call has to report the
        // failure itself.
        EXPECT_FALSE (out.write ("0123456789abcdefghij", 20));
    }

    // Writing to a device that cannot be synced is not a failure.
    {
        FileOutputStream out (File (String ("/dev/null")), 16);
        EXPECT_TRUE (out.write ("abc", 3));
        out.close();
        EXPECT_TRUE (out.getStatus().isOK()) << text (out.getStatus().getMessage());
    }

    // The output stream does not create missing parent folders, unlike the replacer further down.
    // Later calls on the failed stream return failure as well.
    FileOutputStream missingFolder (fileNamed ("no/such/folder.txt"), 16);
    EXPECT_FALSE (missingFolder.getStatus().isOK());
    EXPECT_EQ (text (missingFolder.getStatus().getMessage()), std::strerror (ENOENT));
    EXPECT_FALSE (missingFolder.write ("0123456789abcdefghij", 20));
    EXPECT_FALSE (missingFolder.truncateEntireFileContent().isOK());

    FileOutputStream nullPath (File(), 16);
    EXPECT_FALSE (nullPath.getStatus().isOK());
}

TEST_F (FileStreamTest, DescriptorZeroIsAnOpenFile)
{
    writeFile (pathOf ("zero"), "payload");
    // POSIX hands out the lowest free descriptor, so with standard input closed the stream is
    // given 0. Code that took 0 for "not open" would fail in both halves of this test. The
    // duplicate keeps the real input for the end.
    int const savedInput = dup (0);
    ASSERT_GE (savedInput, 0);
    ::close (0);
    {
        FileInputStream in (fileNamed ("zero"));
        EXPECT_TRUE (in.isOpen());
        EXPECT_EQ (text (in.readEntireStreamAsString()), "payload");
    }
    {
        ::close (0);
        FileOutputStream out (fileNamed ("zero-out"), 0);
        EXPECT_TRUE (out.isOpen());
        EXPECT_TRUE (out.write ("data", 4));
        out.close();
        EXPECT_TRUE (out.getStatus().isOK());
    }
    // Puts standard input back on descriptor 0 for whatever runs next in this process.
    dup2 (savedInput, 0);
    ::close (savedInput);
    EXPECT_EQ (readFile (pathOf ("zero-out")), "data");
}

TEST_F (FileStreamTest, InputPositionsAndMissingFiles)
{
    FileInputStream missing (fileNamed ("missing"));
    EXPECT_FALSE (missing.getStatus().isOK());
    EXPECT_EQ (text (missing.getStatus().getMessage()), std::strerror (ENOENT));
    // A stream that failed to open behaves like an empty one: length 0, exhausted, and reads that
    // return 0.
    EXPECT_EQ (missing.getTotalLength(), 0);
    EXPECT_TRUE (missing.isExhausted());
    char buffer[4];
    EXPECT_EQ (missing.read (buffer, 4), 0);

    writeFile (pathOf ("ten"), "0123456789");
    FileInputStream in (fileNamed ("ten"));
    // Positions are clamped to the file and the call still succeeds: 50 becomes 10, the length,
    // and -3 becomes 0.
    EXPECT_TRUE (in.setPosition (50));
    EXPECT_EQ (in.getPosition(), 10);
    EXPECT_TRUE (in.isExhausted());
    EXPECT_TRUE (in.setPosition (-3));
    EXPECT_EQ (in.getPosition(), 0);
    EXPECT_TRUE (in.setPosition (7));
    EXPECT_EQ (text (in.readEntireStreamAsString()), "789");
    EXPECT_TRUE (in.setPosition (2));
    EXPECT_EQ (text (in.readAsString (3)), "234");
    // A negative length gives an empty String, not a null one, which text() would show.
    EXPECT_EQ (text (in.readAsString (-4)), "");
}

TEST_F (FileStreamTest, ReadingLinesTextAndBlocks)
{
    struct Case
    {
        // A std::string built with an explicit length can carry a zero byte, where a char const*
        // would end at it.
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A carriage return, a line feed, the pair of both and a zero byte each end a line. A line end
    // at the very end of the file adds no empty line, so "a\n\nb\n" gives three lines, and an
    // empty file gives none.
    Case const cases[] = {
        { "a\rb", { "a", "b" } },
        { "a\r\nb", { "a", "b" } },
        { "a\n\nb\n", { "a", "", "b" } },
        { std::string ("a\0b", 3), { "a", "b" } },
        { "", {} },
        { std::string (200, 'x') + "\ny", { std::string (200, 'x'), "y" } },
    };
    for (auto const& k : cases)
    {
        writeFile (pathOf ("lines"), k.bytes);
        FileInputStream in (fileNamed ("lines"));
        std::vector<std::string> got;
        while (! in.isExhausted())
            got.push_back (text (in.readNextLineAsString()));
        EXPECT_EQ (got, k.lines) << k.bytes;
        // Reading on after the last line gives an empty String rather than a null one.
        EXPECT_EQ (text (in.readNextLineAsString()), "");
    }

    writeFile (pathOf ("zero"), std::string ("ab\0cd", 5));
    {
        FileInputStream in (fileNamed ("zero"));
        // The text stops at the zero byte, yet all five bytes are consumed, so the position is 5
        // and not 2.
        EXPECT_EQ (text (in.readAsString (5)), "ab");
        EXPECT_EQ (in.getPosition(), 5);
    }

    writeFile (pathOf ("block"), "0123456789");
    {
        FileInputStream in (fileNamed ("block"));
        HeapBlock<unsigned char, StandardAllocator> block (2);
        block.getData()[0] = 'A';
        block.getData()[1] = 'B';
        // The file's ten bytes go behind the A and B already in the block, which makes 2 + 10 =
        // 12.
        EXPECT_TRUE (in.readEntireStreamIntoBuffer (block, 3));
        ASSERT_EQ (block.getSize(), 12);
        EXPECT_EQ (std::string (reinterpret_cast<char*> (block.getData()), 12), "AB0123456789");
        // The stream is at its end now, so this read adds nothing and still counts as a success.
        EXPECT_TRUE (in.readEntireStreamIntoBuffer (block, 0));
        EXPECT_EQ (block.getSize(), 12);
    }

    struct Validity
    {
        std::string bytes;
        bool valid;
    };
    // The bytes must be well-formed UTF-8. A zero byte passes at the end but not between letters;
    // E2 82 is a three-byte sequence cut short, and F4 90 80 80 would encode 0x110000, just above
    // the highest code point, 0x10FFFF.
    Validity const validity[] = {
        { "plain text", true },
        { std::string ("ab\0", 3), true },
        { std::string ("a\0b", 3), false },
        { "\xC3\xA9t\xC3\xA9", true },
        { "\xE2\x82", false },
        { "\xF4\x90\x80\x80", false },
    };
    for (auto const& k : validity)
    {
        writeFile (pathOf ("valid"), k.bytes);
        FileInputStream in (fileNamed ("valid"));
        in.setPosition (0);
        EXPECT_EQ (in.isEntireStreamAValidString(), k.valid) << k.bytes;
        // The check has to look at the content, yet must leave the position where the caller had
        // it.
        EXPECT_EQ (in.getPosition(), 0);
    }
}

TEST_F (FileStreamTest, ReplacingAFileIsAllOrNothing)
{
    auto const target = fileNamed ("settings/bindings.dvmb");
    // The mask belongs to the whole process, so it is fixed here to make the expected modes
    // certain, and restored below. 0666 without 022 leaves 0644, and without 077 leaves 0600.
    auto const previousMask = umask (022);
    // The settings folder does not exist yet, so the replacer has to create it. The text form also
    // stores the line feed as a carriage return and line feed.
    auto result = FileReplacer::replaceWithText (target, String ("line one\nline two"));
    ASSERT_TRUE (result.isOK()) << text (result.getMessage());
    EXPECT_EQ (readFile (pathOf ("settings/bindings.dvmb")), "line one\r\nline two");

    struct stat info {};
    ASSERT_EQ (stat (pathOf ("settings/bindings.dvmb").c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0644u);

    // A new file gets what the user's file-creation mask allows, as open() would give it.
    umask (077);
    ASSERT_TRUE (FileReplacer::replaceWithData (fileNamed ("settings/private.bank"), "{}", 2).isOK());
    ASSERT_EQ (stat (pathOf ("settings/private.bank").c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    umask (previousMask);

    // Existing permission bits are kept; a new mode can be given for secrets.
    chmod (pathOf ("settings/bindings.dvmb").c_str(), 0640);
    ASSERT_TRUE (FileReplacer::replaceWithData (target, "xyz", 3).isOK());
    EXPECT_EQ (readFile (pathOf ("settings/bindings.dvmb")), "xyz");
    // The file was created as 0644, so finding 0640 shows that the bits set by chmod were carried
    // over to the new content.
    ASSERT_EQ (stat (pathOf ("settings/bindings.dvmb").c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);

    auto const secret = fileNamed ("settings/.ob");
    ASSERT_TRUE (FileReplacer::replaceWithData (secret, "token", 5, 0600).isOK());
    ASSERT_EQ (stat (pathOf ("settings/.ob").c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // A link keeps pointing at the replaced file.
    ASSERT_EQ (symlink (pathOf ("settings/bindings.dvmb").c_str(), pathOf ("link").c_str()), 0);
    ASSERT_TRUE (FileReplacer::replaceWithData (fileNamed ("link"), "via link", 8).isOK());
    EXPECT_EQ (readFile (pathOf ("settings/bindings.dvmb")), "via link");
    // lstat looks at the link itself, where stat would follow it. Renaming a new file straight
    // over the link would leave a regular file here.
    ASSERT_EQ (lstat (pathOf ("link").c_str(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode));

    // A failure leaves the original alone and no temporary file behind.
    writeFile (pathOf ("plain"), "x");
    // The parent, "plain", is a regular file, so no folder of that name can be made and the error
    // is EEXIST.
    result = FileReplacer::replaceWithData (fileNamed ("plain/inside.txt"), "abc", 3);
    EXPECT_FALSE (result.isOK());
    EXPECT_EQ (text (result.getMessage()), std::strerror (EEXIST));
    EXPECT_EQ (readFile (pathOf ("plain")), "x");

    ASSERT_EQ (mkdir (pathOf ("folder-in-the-way").c_str(), 0700), 0);
    ASSERT_EQ (mkdir (pathOf ("folder-in-the-way/sub").c_str(), 0700), 0);
    // A file cannot be renamed over a folder, so a failure may come when a temporary already
    // exists; the scan below looks for one by this target's name.
    result = FileReplacer::replaceWithData (fileNamed ("folder-in-the-way"), "abc", 3);
    EXPECT_FALSE (result.isOK());

    int leftovers = 0;
    for (auto const& folder : { scratch.root, scratch.root + "/settings" })
    {
        DIR* d = opendir (folder.c_str());
        ASSERT_NE (d, nullptr);
        // Counts an unfilled ".XXXXXX" ending and the hidden prefixes of two targets. rfind
        // (prefix, 0) == 0 is a starts-with test, as it looks at position 0 only.
        while (dirent* e = readdir (d))
            if (std::string (e->d_name).find (".XXXXXX") != std::string::npos
                || std::string (e->d_name).rfind (".folder-in-the-way.", 0) == 0
                || std::string (e->d_name).rfind (".bindings.dvmb.", 0) == 0)
                ++leftovers;
        closedir (d);
    }
    EXPECT_EQ (leftovers, 0);
}

TEST_F (FileStreamTest, CreatingNeverReplacesAFileThatExists)
{
    // A file another process made between a caller's check and the write stays as it is; a missing one
    // is written whole, with its mode, and no temporary file stays behind either way.
    writeFile (pathOf ("theirs.bank"), "their presets");
    auto result = FileReplacer::createWithText (fileNamed ("theirs.bank"), String ("factory"), 0644);
    EXPECT_FALSE (result.isOK());
    EXPECT_EQ (text (result.getMessage()), std::strerror (EEXIST));
    EXPECT_EQ (readFile (pathOf ("theirs.bank")), "their presets");

    // As with replacing, the missing banks folder is created on the way and the line feed is
    // stored as a pair.
    result = FileReplacer::createWithText (fileNamed ("banks/ours.bank"), String ("factory\n"), 0644);
    ASSERT_TRUE (result.isOK()) << text (result.getMessage());
    EXPECT_EQ (readFile (pathOf ("banks/ours.bank")), "factory\r\n");
    struct stat info {};
    ASSERT_EQ (stat (pathOf ("banks/ours.bank").c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0644u);
    // If the file were put in place by a hard link, the count would stay at 2 until the temporary
    // name was removed.
    EXPECT_EQ (info.st_nlink, 1u); // the temporary name is gone

    int leftovers = 0;
    for (auto const& folder : { scratch.root, scratch.root + "/banks" })
    {
        DIR* d = opendir (folder.c_str());
        ASSERT_NE (d, nullptr);
        while (dirent* e = readdir (d))
            if (std::string (e->d_name).rfind (".theirs.bank.", 0) == 0 || std::string (e->d_name).rfind (".ours.bank.", 0) == 0)
                ++leftovers;
        closedir (d);
    }
    EXPECT_EQ (leftovers, 0);
}

TEST_F (FileStreamTest, OnlyTemporariesOfDeadWritersAreRemoved)
{
    // A temporary's name is a dot, the target's name, another dot and six letters or digits, and
    // the suffix must end the target's name. So "a1B2c" is too short, "a1B2c_" has a wrong
    // character, and ".dvmb.XyZ098" does not contain all of "Bindings.dvmb".
    struct Case
    {
        char const* name;
        char const* suffix;
        bool temporary;
    };
    Case const names[] = {
        { ".Ardmoor.bank.a1B2c3", ".bank", true },  { ".Ardmoor.bank.a1B2c", ".bank", false },
        { ".Ardmoor.bank.a1B2c_", ".bank", false }, { "Ardmoor.bank.a1B2c3", ".bank", false },
        { ".Ardmoor.bak.a1B2c3", ".bank", false },  { ".Bindings.dvmb.XyZ098", "Bindings.dvmb", true },
        { ".dvmb.XyZ098", "Bindings.dvmb", false },
    };
    for (auto const& c : names)
        EXPECT_EQ (FileReplacer::isTemporaryName (String (c.name), String (c.suffix)), c.temporary) << c.name;

    // A temporary left by a writer that died goes; one a living writer holds (its lock), other names and
    // the file itself stay.
    for (char const* name : { ".Live.bank.AAAAAA", ".Dead.bank.BBBBBB", "Dead.bank", ".Dead.bank.txt" })
        writeFile (pathOf (name), "x");
    // A separate open with its own flock plays the living writer, and a read-only descriptor is
    // enough for an exclusive lock. It must stay open until the clean-up has run, since closing it
    // releases the lock.
    int const living = open (pathOf (".Live.bank.AAAAAA").c_str(), O_RDONLY);
    ASSERT_EQ (flock (living, LOCK_EX), 0);
    // Of the four files one is locked and two do not have a temporary's name, which leaves one to
    // remove.
    EXPECT_EQ (FileReplacer::removeStaleTemporaries (File (String (scratch.root.c_str())), String (".bank")), 1);
    close (living);
    EXPECT_EQ (sizeOf (pathOf (".Dead.bank.BBBBBB")), -1);
    for (char const* name : { ".Live.bank.AAAAAA", "Dead.bank", ".Dead.bank.txt" })
        EXPECT_EQ (sizeOf (pathOf (name)), 1) << name;
}

TEST_F (FileStreamTest, NumberedBackupsNeverReplaceAnEarlierOne)
{
    File const target = fileNamed ("A.bank");
    std::string const expected[] = { "A.bank.bak", "A.bank.bak.2", "A.bank.bak.3" };
    for (int i = 0; i < 3; ++i)
    {
        std::string const content = "content " + std::to_string (i);
        File made;
        // The first backup has a plain ".bak" and numbering starts at 2. The content comes from
        // the caller, so the target itself need not exist, and the path chosen is returned through
        // made.
        ASSERT_TRUE (FileReplacer::writeNumberedBackup (target, content.data(), static_cast<long long> (content.size()), &made).isOK());
        EXPECT_EQ (text (made.getFullPath()), pathOf (expected[i].c_str()));
    }
    // Read back only after all three are written, so that a later backup overwriting an earlier
    // one would show.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (readFile (pathOf (expected[i].c_str())), "content " + std::to_string (i));
}

TEST_F (FileStreamTest, AFolderLockExcludesEveryOtherHolderUntilReleased)
{
    File const lockFile = fileNamed ("banks.lock");
    {
        FileLock first (lockFile, 1000);
        ASSERT_TRUE (first.isLocked());
        // A second holder (here in the same process; flock locks belong to the open file) waits, then gives up.
        FileLock second (lockFile, 50);
        EXPECT_FALSE (second.isLocked());
        EXPECT_EQ (text (second.getResult().getMessage()), std::strerror (ETIMEDOUT));
    }
    // The first lock was released at the end of the block above, so the same file can be locked
    // again.
    FileLock again (lockFile, 50);
    EXPECT_TRUE (again.isLocked());
    // The lock does not create a missing folder; it reports ENOENT, not a time-out.
    FileLock nowhere (fileNamed ("no-such-folder/banks.lock"), 50);
    EXPECT_FALSE (nowhere.isLocked());
    EXPECT_EQ (text (nowhere.getResult().getMessage()), std::strerror (ENOENT));
}

TEST_F (FileStreamTest, AFolderLockWaitIsBoundedWhateverHoldsTheFile)
{
    using Clock = std::chrono::steady_clock;
    auto const bound = std::chrono::milliseconds (1000); // generous: the waits below are 200 ms

    // Another process holds the lock: the wait ends near its time-out and says why.
    std::string const held = pathOf ("held.lock");
    // The child sends a byte once it holds the lock, so the parent starts timing only when the
    // file is surely held.
    int ready[2];
    ASSERT_EQ (pipe (ready), 0);
    pid_t const holder = fork();
    ASSERT_GE (holder, 0);
    if (holder == 0)
    {
        int const fd = ::open (held.c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0 || flock (fd, LOCK_EX) != 0 || write (ready[1], "x", 1) != 1)
            _exit (1);
        // Keeps the child alive with the lock until it is killed. _exit skips the exit handlers
        // and stdio buffers inherited from the test process.
        pause();
        _exit (0);
    }
    char signal = 0;
    ASSERT_EQ (read (ready[0], &signal, 1), 1);
    auto started = Clock::now();
    {
        FileLock const blocked (fileNamed ("held.lock"), 200);
        EXPECT_FALSE (blocked.isLocked());
        EXPECT_EQ (text (blocked.getResult().getMessage()), std::strerror (ETIMEDOUT));
    }
    // The lower limit shows that the lock really waited its 200 ms, the upper one that it did not
    // hang.
    EXPECT_GE (Clock::now() - started, std::chrono::milliseconds (200));
    EXPECT_LT (Clock::now() - started, bound);
    // SIGKILL leaves the child no chance to unlock, so the release must come from the kernel
    // closing its descriptors. waitpid makes sure that the child has ended before the lock is
    // tried again.
    kill (holder, SIGKILL);
    waitpid (holder, nullptr, 0);
    close (ready[0]);
    close (ready[1]);
    EXPECT_TRUE (FileLock (fileNamed ("held.lock"), 200).isLocked()); // the holder's death released it

    // A FIFO in the lock file's place does not hold the open up (nobody writes to it); it is refused.
    ASSERT_EQ (mkfifo (pathOf ("fifo.lock").c_str(), 0600), 0);
    started = Clock::now();
    {
        FileLock const fifo (fileNamed ("fifo.lock"), 200);
        EXPECT_FALSE (fifo.isLocked());
        // Tells a path that can never serve as a lock file from one that is merely held by someone
        // else.
        EXPECT_TRUE (fifo.isLockFileUnusable());
    }
    EXPECT_LT (Clock::now() - started, bound);

    // A lock given up on is released: nothing is left holding the file.
    {
        FileLock const first (fileNamed ("again.lock"), 200);
        ASSERT_TRUE (first.isLocked());
        // With a time-out of 0 a held lock is refused, and the failed attempt is destroyed at the
        // end of the statement. After the block, the same zero time-out is enough to get the free
        // lock.
        EXPECT_FALSE (FileLock (fileNamed ("again.lock"), 0).isLocked());
    }
    EXPECT_TRUE (FileLock (fileNamed ("again.lock"), 0).isLocked());
}
