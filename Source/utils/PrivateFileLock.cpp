#include "utils/PrivateFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

PrivateFileLock::PrivateFileLock (const juce::File& lockFile, int timeoutMs, const std::atomic<bool>* stop)
{
    descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                         0600);
    if (descriptor < 0)
        return;
    struct stat info {};
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        return;
    if ((info.st_mode & 07777) != 0600 && info.st_uid == ::geteuid())
        ::fchmod (descriptor, 0600);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline
            || (stop != nullptr && stop->load()))
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

PrivateFileLock::~PrivateFileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // releases the lock
}
