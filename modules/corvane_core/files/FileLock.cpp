#include <corvane_core/files/FileLock.h>

#include <corvane_core/files/SystemResult.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Corvane
{
FileLock::FileLock (File const& lockFile, int timeoutMilliseconds) : result (SystemResult::success())
{
    if (lockFile.getFullPath().isNullOrEmpty())
    {
        result = SystemResult::forError (EINVAL);
        return;
    }
    const int opened = ::open (lockFile.getFullPath().getCharPointer(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (opened < 0)
    {
        result = SystemResult::forError (errno);
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
    for (;;)
    {
        if (flock (opened, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = opened;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            result = SystemResult::forError (errno);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            result = SystemResult::forError (ETIMEDOUT);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ::close (opened);
}

FileLock::~FileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing releases the lock
}
} // namespace Corvane
