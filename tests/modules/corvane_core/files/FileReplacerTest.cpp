/*
 * Runs FileReplacer against a real folder: replacing and creating a file while a cleaner steps in
 * during the write, telling the temporaries of numbered backups by their names, and giving a
 * backup the permission bits of its original. For the first of these the test plants Cleaner::run
 * as a hook; it notes what it saw in a Cleaner, which the test reads once the write has returned.
 * The files live in TemporaryHome folders. The hook, the unnamed-temporaries switch and the umask
 * outlast a single call, so they are put back before the results are checked.
 */
#include "TemporaryHome.h"

#include <corvane_core/files/File.h>
#include <corvane_core/files/FileReplacer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Corvane;
using Corvane::Testing::TemporaryHome;

namespace
{
// A file that cannot be opened reads as an empty string, just like an empty file, so compare the
// result with text that is not empty.
std::string readFile (std::string const& name)
{
    std::ifstream in (name, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

// A folder that cannot be opened gives an empty list, and the names come in the order readdir
// gives them, so a caller that compares lists has to sort first.
std::vector<std::string> namesIn (std::string const& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir (folder.c_str()))
    {
        // Drops "." and ".." along with other dot names of at most two characters. Longer dot
        // names stay in, because a forgotten temporary such as ".A.bank.a1B2c3" has to show up.
        while (dirent* e = readdir (d))
            if (e->d_name[0] != '.' || std::string (e->d_name).size() > 2)
                names.emplace_back (e->d_name);
        closedir (d);
    }
    return names;
}

/** What a start-up cleaner beside the writer saw and did. */
struct Cleaner
{
    std::string folder;
    // -1 means the stage was not reached. The test expects 0 or 1 here, so a hook that did not run
    // cannot pass for one that found nothing.
    int removedBeforeLock = -1;
    int removedWhenNamed = -1;
    int writerDescriptors = 0;
    int inheritableDescriptors = 0;

    static void run (File const& folder, FileReplacer::TestStage stage, void* context)
    {
        auto& self = *static_cast<Cleaner*> (context);
        // Only the first temporary is attacked. After losing a named one the writer makes another
        // and may reach this stage again; without the test for a negative count the cleaner would
        // take that one too and overwrite the count.
        if (stage == FileReplacer::TestStage::created && self.removedBeforeLock < 0)
            self.removedBeforeLock = FileReplacer::removeStaleTemporaries (folder, String (".bank"));
        if (stage == FileReplacer::TestStage::named)
        {
            self.removedWhenNamed = FileReplacer::removeStaleTemporaries (folder, String (".bank"));
            self.countWriterDescriptors();
        }
    }

    /** The writer's open descriptors of files in the folder, and how many of them a child would inherit. */
    void countWriterDescriptors()
    {
        // The list also holds the descriptor that opendir used to read this folder. It is closed
        // by now, so its readlink fails and the loop skips it.
        for (auto const& entry : namesIn ("/proc/self/fd"))
        {
            char target[4096] = {};
            auto const n = readlink (("/proc/self/fd/" + entry).c_str(), target, sizeof (target) - 1);
            // The slash keeps a sibling folder whose name merely starts the same from matching. A
            // file without a name still counts, since Linux shows it under its folder's path with
            // " (deleted)" at the end.
            if (n <= 0 || std::string (target, static_cast<size_t> (n)).rfind (folder + "/", 0) != 0)
                continue;
            ++writerDescriptors;
            int const flags = fcntl (std::stoi (entry), F_GETFD);
            // A failed fcntl counts as inheritable, so an error fails the test instead of hiding.
            if (flags < 0 || (flags & FD_CLOEXEC) == 0)
                ++inheritableDescriptors;
        }
    }
};
} // namespace

// Crosses both kinds of temporary with both ways of writing. The write must succeed in all four
// cases, even where the cleaner has removed the writer's first temporary.
TEST (FileReplacerTest, ACleanerBetweenCreatingAndLockingNeverTakesALiveWritersTemporary)
{
    struct Case
    {
        bool unnamed;
        bool replace;
    };
    for (Case const c : { Case { true, true }, Case { true, false }, Case { false, true }, Case { false, false } })
    {
        SCOPED_TRACE (std::string (c.unnamed ? "unnamed" : "named") + (c.replace ? " replace" : " create"));
        TemporaryHome scratch;
        std::string const path = scratch.root + "/Shared.bank";
        if (c.replace)
            std::ofstream (path) << "old";

        Cleaner cleaner;
        cleaner.folder = scratch.root;
        FileReplacer::setUnnamedTemporariesForTesting (c.unnamed);
        FileReplacer::setTestHook (&Cleaner::run, &cleaner);
        File const target { String (path.c_str()) };
        Result const written = c.replace ? FileReplacer::replaceWithData (target, "new", 3)
                                         : FileReplacer::createWithData (target, "new", 3);
        // The hook holds a pointer to the local cleaner, so it must be cleared before this round
        // ends.
        FileReplacer::setTestHook (nullptr, nullptr);
        FileReplacer::setUnnamedTemporariesForTesting (true);

        EXPECT_TRUE (written.isOK()) << written.getMessage().toStdString();
        EXPECT_EQ (readFile (path), "new");
        // An unnamed temporary is not there to be found; a named one the cleaner took is given up for another.
        EXPECT_EQ (cleaner.removedBeforeLock, c.unnamed ? 0 : 1);
        EXPECT_EQ (cleaner.removedWhenNamed, 0);
        // Shows that the count really met the writer's file; without it, zero inheritable
        // descriptors could simply mean that none were found.
        EXPECT_GE (cleaner.writerDescriptors, 1);
        EXPECT_EQ (cleaner.inheritableDescriptors, 0);
        auto names = namesIn (scratch.root); // no temporary stays behind
        std::sort (names.begin(), names.end());
        // "home" and "work" are made by TemporaryHome. The capital S sorts before the small
        // letters.
        EXPECT_EQ (names, std::vector<std::string> ({ "Shared.bank", "home", "work" }));
    }
}

TEST (FileReplacerTest, TemporariesOfEveryNumberedBackupAreFoundAndOnlyDeadOnesRemoved)
{
    struct Case
    {
        char const* name;
        bool backupTemporary;
    };
    // A match needs a leading dot, a name ending in the suffix, ".bak", an optional number and a
    // six-character ending. So ".A.bank.bak.17.XyZ098" matches, while "2x" is no number, "a1B2c"
    // is one character short and "A.bank.bak.2" is a finished backup.
    Case const names[] = {
        { ".A.bank.bak.a1B2c3", true },    { ".A.bank.bak.2.a1B2c3", true },  { ".A.bank.bak.17.XyZ098", true },
        { ".A.bank.a1B2c3", false },       { ".A.bank.bak.2x.a1B2c3", false }, { ".A.txt.bak.2.a1B2c3", false },
        { "A.bank.bak.2", false },         { ".A.bank.bak.2.a1B2c", false },   { ".bak.2.a1B2c3", false },
    };
    for (auto const& c : names)
        EXPECT_EQ (FileReplacer::isBackupTemporaryName (String (c.name), String (".bank")), c.backupTemporary) << c.name;

    TemporaryHome scratch;
    for (char const* name : { ".A.bank.bak.AAAAAA", ".A.bank.bak.2.BBBBBB", ".A.bank.bak.3.CCCCCC", "A.bank.bak.2" })
        std::ofstream (scratch.root + "/" + name) << "x";
    // An flock lock belongs to the open file, not to the process, so this descriptor can play
    // another, living writer within the same process. It must stay open until the removal is over,
    // since closing it drops the lock.
    int const living = open ((scratch.root + "/.A.bank.bak.3.CCCCCC").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ (flock (living, LOCK_EX), 0);
    // Two go, AAAAAA and BBBBBB: CCCCCC is locked and "A.bank.bak.2" is not a temporary.
    EXPECT_EQ (FileReplacer::removeStaleBackupTemporaries (File (String (scratch.root.c_str())), String (".bank")), 2);
    close (living);
    EXPECT_EQ (access ((scratch.root + "/.A.bank.bak.3.CCCCCC").c_str(), F_OK), 0);
    EXPECT_EQ (access ((scratch.root + "/A.bank.bak.2").c_str(), F_OK), 0);
    EXPECT_NE (access ((scratch.root + "/.A.bank.bak.2.BBBBBB").c_str(), F_OK), 0);
}

// A backup is as private as its original, whatever the process's umask: a 0600 file never leaves a copy
// others can read. Through a link the file it points to gives the bits; a gone original gets a new file's.
TEST (FileReplacerTest, ANumberedBackupTakesThePermissionsOfItsOriginal)
{
    struct Case
    {
        char const* what;
        mode_t original; // 0: no original
        mode_t mask;
        bool throughLink;
        mode_t expected;
    };
    // The mask must not narrow a copied mode: 0640 under 077 would come out as 0600 if it were
    // only passed to open, yet 0640 is expected. Without an original the mask does count: 0666
    // without 027 leaves 0640.
    Case const cases[] = {
        { "private", 0600, 022, false, 0600 },      { "group readable", 0640, 077, false, 0640 },
        { "everyone writes", 0666, 022, false, 0666 }, { "read only", 0400, 022, false, 0400 },
        { "private behind a link", 0600, 022, true, 0600 }, { "no original", 0, 027, false, 0640 },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome scratch;
        std::string const real = scratch.root + "/real.settings";
        std::string const named = c.throughLink ? scratch.root + "/link.settings" : real;
        if (c.original != 0)
        {
            std::ofstream (real) << "original";
            // Set with chmod because the mode of a file made by ofstream depends on the umask.
            ASSERT_EQ (chmod (real.c_str(), c.original), 0);
        }
        if (c.throughLink)
        {
            ASSERT_EQ (symlink (real.c_str(), named.c_str()), 0);
        }
        // The umask holds for the whole process. It changes only after the original is set up and
        // returns before the first ASSERT, which could leave the function early.
        mode_t const previous = umask (c.mask);
        File backup;
        Result const kept = FileReplacer::writeNumberedBackup (File (String (named.c_str())), "copy", 4, &backup);
        umask (previous);
        ASSERT_TRUE (kept.isOK()) << kept.getMessage().getCharPointer();
        struct stat info {};
        // lstat does not follow links, so a backup that was itself a link would fail the check for
        // a regular file.
        ASSERT_EQ (lstat (backup.getFullPath().getCharPointer(), &info), 0);
        EXPECT_TRUE (S_ISREG (info.st_mode));
        EXPECT_EQ (info.st_mode & 07777, c.expected) << std::oct << (info.st_mode & 07777);
        // The backup is named after the path that was given, not after the link's target:
        // "link.settings" gives "link.settings.bak".
        EXPECT_EQ (std::string (backup.getFullPath().getCharPointer()), named + ".bak");
        EXPECT_EQ (readFile (named + ".bak"), "copy");
    }
}
