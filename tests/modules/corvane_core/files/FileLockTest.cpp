#include "TemporaryHome.h"

#include <corvane_core/files/File.h>
#include <corvane_core/files/FileLock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Corvane;
using Corvane::Testing::TemporaryHome;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_LOCK_TEST_HANGS_OPEN 0 // the sanitizers bring open() interceptors of their own
#else
#define CORVANE_LOCK_TEST_HANGS_OPEN 1
#endif

namespace
{
/** A lock file whose open() hangs, as on a network share that stopped answering: this binary's own open()
    (and open64()) hold up every open of the armed path until released, and pass everything else straight
    to the system. Only constant-initialised state: it is called before and after everything else. */
namespace HangingOpen
{
char armedPath[4096] = {};
std::atomic<bool> armed { false };
std::atomic<int> releaseDescriptor { -1 }; // read end of a pipe: the open goes on once it has an end of file
std::atomic<int> calls { 0 };
std::atomic<int> waiting { 0 };

int forward (char const* path, int flags, va_list arguments)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        mode = static_cast<mode_t> (va_arg (arguments, int));
    if (armed.load() && std::strcmp (path, armedPath) == 0)
    {
        calls.fetch_add (1);
        waiting.fetch_add (1);
        char byte = 0;
        while (::read (releaseDescriptor.load(), &byte, 1) < 0 && errno == EINTR)
        {
        }
        waiting.fetch_sub (1);
    }
    return static_cast<int> (::syscall (SYS_openat, AT_FDCWD, path, flags, mode));
}

/** Holds up opens of path from now on, until the returned descriptor (the pipe's write end) is closed. */
int arm (std::string const& path)
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return -1;
    std::strncpy (armedPath, path.c_str(), sizeof (armedPath) - 1);
    releaseDescriptor = ends[0];
    calls = 0;
    armed = true;
    return ends[1];
}
} // namespace HangingOpen
} // namespace

#if CORVANE_LOCK_TEST_HANGS_OPEN
extern "C" int open (char const* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    int const result = HangingOpen::forward (path, flags, arguments);
    va_end (arguments);
    return result;
}

extern "C" int open64 (char const* path, int flags, ...) __attribute__ ((alias ("open")));
#endif

namespace
{
using Clock = std::chrono::steady_clock;

class FileLockTest : public ::testing::Test
{
protected:
    File fileNamed (std::string const& name) const { return File (String (pathOf (name).c_str())); }
    std::string pathOf (std::string const& name) const { return scratch.root + "/" + name; }

    TemporaryHome scratch;
};

std::string readAll (std::string const& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F (FileLockTest, ALockFileThatIsNoRegularFileIsRefusedByNameAndLeftAlone)
{
    std::ofstream (pathOf ("target")) << "kept";
    ASSERT_EQ (::symlink (pathOf ("target").c_str(), pathOf ("link.lock").c_str()), 0);
    ASSERT_EQ (::symlink (pathOf ("missing").c_str(), pathOf ("dangling.lock").c_str()), 0);
    ASSERT_EQ (::mkfifo (pathOf ("fifo.lock").c_str(), 0600), 0);
    ASSERT_EQ (::mkdir (pathOf ("folder.lock").c_str(), 0700), 0);
    int const socketDescriptor = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE (socketDescriptor, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string const socketPath = pathOf ("socket.lock");
    ASSERT_LT (socketPath.size(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.c_str());
    ASSERT_EQ (::bind (socketDescriptor, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    struct Case
    {
        char const* name;
        char const* what;
    };
    Case const cases[] = {
        { "link.lock", "a symbolic link" }, { "dangling.lock", "a symbolic link" }, { "fifo.lock", "a FIFO" },
        { "folder.lock", "a folder" },      { "socket.lock", "a socket" },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto const started = Clock::now();
        FileLock const lock (fileNamed (c.name), 200);
        EXPECT_LT (Clock::now() - started, std::chrono::milliseconds (1000));
        EXPECT_FALSE (lock.isLocked());
        EXPECT_TRUE (lock.isLockFileUnusable());
        EXPECT_EQ (lock.getResult().getMessage().toStdString(),
                   std::string ("The lock file is ") + c.what + ", not a plain file: " + pathOf (c.name));
        struct stat after {};
        ASSERT_EQ (::lstat (pathOf (c.name).c_str(), &after), 0); // never removed from a folder not its own
        EXPECT_FALSE (S_ISREG (after.st_mode));
    }
    EXPECT_EQ (readAll (pathOf ("target")), "kept");
    EXPECT_NE (::access (pathOf ("missing").c_str(), F_OK), 0); // the dangling link made nothing
    ::close (socketDescriptor);

    // Once the odd entry is gone, the lock works as ever.
    ASSERT_EQ (::unlink (pathOf ("link.lock").c_str()), 0);
    EXPECT_TRUE (FileLock (fileNamed ("link.lock"), 200).isLocked());
}

TEST_F (FileLockTest, AnOpenThatHangsEndsTheWaitInTimeAndStartsNoFurtherWorker)
{
#if ! CORVANE_LOCK_TEST_HANGS_OPEN
    GTEST_SKIP() << "the sanitizers intercept open() themselves";
#else
    std::string const path = pathOf ("stale.lock");
    int const release = HangingOpen::arm (path);
    ASSERT_GE (release, 0);
    // Generous against a loaded machine, far below the second more that a wait used to take.
    auto const bound = std::chrono::milliseconds (FileLock::minimumWaitMilliseconds + 300);

    // The window's own wait, and a short one: both end near the fifth of a second, timed out.
    for (int const timeout : { 200, 0, 200 })
    {
        SCOPED_TRACE (timeout);
        auto const started = Clock::now();
        FileLock const lock (fileNamed ("stale.lock"), timeout);
        auto const waited = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started);
        EXPECT_FALSE (lock.isLocked());
        EXPECT_EQ (lock.getResult().getMessage().toStdString(), std::strerror (ETIMEDOUT));
        EXPECT_LT (waited.count(), bound.count());
    }
    // The first worker still hangs in open(); no other was started for the same file.
    EXPECT_EQ (HangingOpen::calls.load(), 1);
    EXPECT_EQ (HangingOpen::waiting.load(), 1);

    // A process that quits while its worker hangs ends normally (its static objects are destroyed meanwhile).
    std::fflush (nullptr); // the child's exit must not write this process's pending output again
    pid_t const quitting = ::fork();
    ASSERT_GE (quitting, 0);
    if (quitting == 0)
    {
        bool const armed = HangingOpen::arm (pathOf ("quitting.lock")) >= 0;
        FileLock const lock (fileNamed ("quitting.lock"), 0);
        std::exit (armed && HangingOpen::calls.load() == 1 && ! lock.isLocked() ? 0 : 1); // its worker hangs
    }
    int status = 0;
    ASSERT_EQ (::waitpid (quitting, &status, 0), quitting);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;

    // The share answers again: the worker ends, closing what it got, and the file locks as ever.
    ::close (release);
    for (int i = 0; i < 2000 && HangingOpen::waiting.load() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (HangingOpen::waiting.load(), 0);
    bool locked = false;
    for (int i = 0; i < 50 && ! locked; ++i)
        locked = FileLock (fileNamed ("stale.lock"), 200).isLocked();
    EXPECT_TRUE (locked);
    HangingOpen::armed = false;
    ::close (HangingOpen::releaseDescriptor.load());
#endif
}
