/*
 * Checks what PrivateFileLock does when something other than a plain file sits at its path: links,
 * FIFOs and sockets give way to a regular lock file, while a folder is refused. The result is
 * judged from outside the class, by a forked child that tries to lock the same path. A further
 * test races several threads for one link and records how many were ever inside the lock together.
 */
#include "ServiceTestSupport.h"

#include "utils/PrivateFileLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
/** What another process finds when it tries the lock file at path itself (without following a link):
    0 free, 1 held by someone else, 2 no lockable regular file there. */
int lockSeenByAnotherProcess (const std::string& path)
{
    const pid_t child = ::fork();
    // The child opens the path itself, because a descriptor inherited through fork would share the
    // parent's lock and show no conflict. It leaves through _exit so that the copied test process
    // runs no exit handlers and flushes no buffered output twice.
    if (child == 0)
    {
        const int descriptor = ::open (path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (descriptor < 0 || ::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
            ::_exit (2);
        ::_exit (::flock (descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2);
    }
    int status = 0;
    // The -1 matches none of the three answers, so a failed fork or a killed child fails the
    // caller's comparison.
    if (child < 0 || ::waitpid (child, &status, 0) != child || ! WIFEXITED (status))
        return -1;
    return WEXITSTATUS (status);
}

int makeSocket (const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Equality is refused too, because strcpy also writes the terminating null.
    if (path.size() >= sizeof (address.sun_path))
        return -1;
    std::strcpy (address.sun_path, path.c_str());
    const int descriptor = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor >= 0 && ::bind (descriptor, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (descriptor);
        return -1;
    }
    return descriptor; // the socket file stays when the descriptor is closed
}
} // namespace

TEST (PrivateFileLock, AnEntryThatHoldsNothingIsReplacedByALockFileEveryProcessShares)
{
    const auto folder = makeScratchFolder();
    const auto target = folder.getChildFile ("target");
    ASSERT_TRUE (target.replaceWithText ("kept"));
    const std::string path = folder.getChildFile ("Service.settings.lock").getFullPathName().toStdString();

    // The first link has a target whose text must survive, and the second names a file that must
    // not come into being; both are checked after the loop. The FIFO is made with mode 0644, so
    // the 0600 expected later cannot be left over from it.
    const std::pair<const char*, std::function<bool()>> kinds[] = {
        { "symbolic link", [&] { return ::symlink (target.getFullPathName().toRawUTF8(), path.c_str()) == 0; } },
        { "dangling symbolic link", [&] { return ::symlink ("missing", path.c_str()) == 0; } },
        { "FIFO", [&] { return ::mkfifo (path.c_str(), 0644) == 0; } },
        { "socket", [&] { const int s = makeSocket (path); return s >= 0 && ::close (s) == 0; } },
    };
    for (const auto& [what, make] : kinds)
    {
        SCOPED_TRACE (what);
        ::unlink (path.c_str());
        ASSERT_TRUE (make());
        {
            const PrivateFileLock lock (juce::File (path), 200);
            ASSERT_TRUE (lock.isLocked()) << lock.getProblem();
            EXPECT_TRUE (lock.getProblem().isEmpty());
            struct stat info {};
            // lstat looks at the entry itself, where stat would follow a link that had been left
            // in place.
            ASSERT_EQ (::lstat (path.c_str(), &info), 0);
            EXPECT_TRUE (S_ISREG (info.st_mode));
            EXPECT_EQ (info.st_mode & 07777, 0600u);
            EXPECT_EQ (lockSeenByAnotherProcess (path), 1);
        }
        // The lock ended with the block above. A 0 also shows that the file is still there, since
        // a missing one would give 2.
        EXPECT_EQ (lockSeenByAnotherProcess (path), 0);
    }
    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
}

TEST (PrivateFileLock, HoldersThatFindTheSameSymbolicLinkAtOnceNeverHoldTogether)
{
    // Threads of one process stand for processes here: each opens the file itself, and flock locks belong
    // to the open file. All of them find the link, one replaces it; none may remove a file another locked.
    const auto folder = makeScratchFolder();
    const std::string path = folder.getChildFile ("passphrase.lock").getFullPathName().toStdString();
    constexpr int holders = 6;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        ::unlink (path.c_str());
        ASSERT_EQ (::symlink ("elsewhere", path.c_str()), 0);
        std::atomic<int> ready { 0 }, inside { 0 }, mostInside { 0 }, locked { 0 };
        std::vector<std::thread> threads;
        for (int i = 0; i < holders; ++i)
            threads.emplace_back ([&] {
                // Each thread counts itself and then spins until all six have arrived, so that
                // they meet the link as nearly together as possible.
                ready.fetch_add (1);
                while (ready.load() < holders)
                    std::this_thread::yield();
                const PrivateFileLock lock (juce::File (path), 5000);
                if (! lock.isLocked())
                    return;
                locked.fetch_add (1);
                const int now = inside.fetch_add (1) + 1;
                // Raises the recorded maximum to "now". When another thread changes it first, the
                // failed exchange reloads "seen" and the comparison is made again.
                for (int seen = mostInside.load(); now > seen && ! mostInside.compare_exchange_weak (seen, now);)
                {
                }
                // Staying inside for a moment gives a second holder time to be noticed. Six such
                // turns are tiny beside the 5000 ms allowed for waiting.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                // Counted down while the lock is still held; after its release the next holder
                // could already have counted itself in and made the maximum 2.
                inside.fetch_sub (1);
            });
        for (auto& t : threads)
            t.join();
        // Every thread must get its turn, otherwise a lock that merely failed for the others would
        // pass the next check.
        EXPECT_EQ (locked.load(), holders);
        EXPECT_EQ (mostInside.load(), 1);
    }
    EXPECT_FALSE (folder.getChildFile ("elsewhere").exists());
}

TEST (PrivateFileLock, AFolderInItsPlaceIsRefusedByName)
{
    const auto folder = makeScratchFolder();
    const auto lockFile = folder.getChildFile ("Service.settings.lock");
    ASSERT_TRUE (lockFile.createDirectory());
    const PrivateFileLock lock (lockFile, 200);
    EXPECT_FALSE (lock.isLocked());
    // The message carries the full path, and the folder itself must be left in place.
    EXPECT_EQ (lock.getProblem(), "The lock file is a folder, not a plain file: " + lockFile.getFullPathName());
    EXPECT_TRUE (lockFile.isDirectory());
}
