#include <corvane_core/files/LockFile.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Corvane
{
namespace
{
/** Entries that hold nothing, which a folder of this user's own may lose to make its lock file. */
bool isReplaceableLockEntry (mode_t mode)
{
    return S_ISLNK (mode) || S_ISFIFO (mode) || S_ISSOCK (mode);
}

/** Removes the entry at path when it is (still) a replaceable one, under an flock on its folder, which is
    held only across that look and the removal. 0, or the reason (errno) it could not be done. */
int removeOddLockEntry (std::string const& path)
{
    auto const slash = path.find_last_of ('/');
    std::string const folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr (0, slash);
    std::string const name = slash == std::string::npos ? path : path.substr (slash + 1);
    int const folderDescriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0)
        return errno;

    int failure = 0;
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    while (flock (folderDescriptor, LOCK_EX | LOCK_NB) != 0)
    {
        int const reason = errno;
        if (reason == EINTR)
            continue;
        if (reason != EWOULDBLOCK || std::chrono::steady_clock::now() >= until)
        {
            failure = reason == EWOULDBLOCK ? ETIMEDOUT : reason;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    if (failure == 0)
    {
        // Looked at again under the folder's lock: another process may have replaced it already, and the
        // regular file it made must stay.
        struct stat seen {};
        if (::fstatat (folderDescriptor, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0
            && isReplaceableLockEntry (seen.st_mode) && ::unlinkat (folderDescriptor, name.c_str(), 0) != 0
            && errno != ENOENT)
            failure = errno;
    }
    ::close (folderDescriptor); // releases the folder's lock
    return failure;
}
} // namespace

std::string LockFile::refusalFor (unsigned int fileMode, std::string const& path)
{
    auto const mode = static_cast<mode_t> (fileMode);
    char const* const what = S_ISLNK (mode)                     ? "a symbolic link"
                             : S_ISDIR (mode)                   ? "a folder"
                             : S_ISFIFO (mode)                  ? "a FIFO"
                             : S_ISSOCK (mode)                  ? "a socket"
                             : S_ISCHR (mode) || S_ISBLK (mode) ? "a device"
                                                                : "something else";
    return std::string ("The lock file is ") + what + ", not a plain file: " + path;
}

LockFile::Opening LockFile::open (std::string const& path, int mode, bool replaceOddEntry)
{
    Opening opening;
    // Another process may make or replace the entry between a look and the open: a few rounds.
    for (int round = 0; round < 4; ++round)
    {
        struct stat seen {};
        if (::lstat (path.c_str(), &seen) == 0 && ! S_ISREG (seen.st_mode))
        {
            if (! replaceOddEntry || ! isReplaceableLockEntry (seen.st_mode))
            {
                opening.refusal = refusalFor (seen.st_mode, path);
                return opening;
            }
            if (int const failure = removeOddLockEntry (path); failure != 0)
            {
                opening.error = failure;
                return opening;
            }
        }

        // Neither a symbolic link nor a FIFO that took the entry's place since the look is followed or
        // waited on (a FIFO opened without O_NONBLOCK waits for a writer).
        int const descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                                       static_cast<mode_t> (mode));
        if (descriptor < 0)
        {
            int const reason = errno;
            if (reason == EINTR || reason == ELOOP || reason == EISDIR || reason == ENXIO)
                continue; // changed since the look (a link, folder or socket now): look again
            opening.error = reason;
            return opening;
        }
        struct stat opened {};
        if (::fstat (descriptor, &opened) != 0)
        {
            opening.error = errno;
            ::close (descriptor);
            return opening;
        }
        if (S_ISREG (opened.st_mode))
        {
            opening.descriptor = descriptor;
            return opening;
        }
        ::close (descriptor); // something else took the entry's place since the look: look again
    }
    opening.error = EAGAIN;
    return opening;
}
} // namespace Corvane
