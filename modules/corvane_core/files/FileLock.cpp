#include <corvane_core/files/FileLock.h>

#include <corvane_core/files/SystemResult.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Corvane
{
namespace
{
using Clock = std::chrono::steady_clock;

/** One attempt to open and lock a file, shared by the waiting thread and the worker that makes it. Whoever
    moves `state` away from pending first decides: the worker publishes its outcome (finished), or the
    waiter gives up (abandoned) and the worker then closes whatever it got. */
struct LockAttempt
{
    enum State { pending, finished, abandoned };

    std::atomic<int> state { pending };
    std::atomic<bool> foundHeld { false }; // the worker found the lock held by another at least once
    int descriptor = -1; // written by the worker before it publishes `finished`
    int error = 0;

    void run (std::string const& path, Clock::time_point deadline)
    {
        // O_NONBLOCK: a FIFO in the lock file's place must not hold the open up.
        const int opened = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        int failure = opened < 0 ? errno : 0;
        while (opened >= 0 && state.load (std::memory_order_acquire) == pending)
        {
            if (flock (opened, LOCK_EX | LOCK_NB) == 0)
                break;
            const int reason = errno;
            if (reason == EWOULDBLOCK)
                foundHeld.store (true, std::memory_order_release);
            else if (reason != EINTR)
            {
                failure = reason;
                break;
            }
            if (Clock::now() >= deadline)
            {
                failure = ETIMEDOUT;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        if (opened >= 0 && failure == 0 && state.load (std::memory_order_acquire) != pending)
            failure = ETIMEDOUT;
        if (opened >= 0 && failure != 0)
            ::close (opened);

        descriptor = failure == 0 ? opened : -1;
        error = failure;
        int expected = pending;
        if (! state.compare_exchange_strong (expected, finished, std::memory_order_acq_rel) && descriptor >= 0)
            ::close (descriptor); // the waiter has gone: closing releases the lock
    }
};
} // namespace

FileLock::FileLock (File const& lockFile, int timeoutMilliseconds) : result (SystemResult::success())
{
    if (lockFile.getFullPath().isNullOrEmpty())
    {
        result = SystemResult::forError (EINVAL);
        return;
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMilliseconds > 0 ? timeoutMilliseconds : 0);
    auto attempt = std::make_shared<LockAttempt>();
    try
    {
        std::thread ([attempt, path = std::string (lockFile.getFullPath().getCharPointer()), deadline] {
            attempt->run (path, deadline);
        }).detach();
    }
    catch (std::system_error const&)
    {
        result = SystemResult::forError (EAGAIN);
        return;
    }

    // The worker stops trying at the deadline (it always tries once, however late it starts); a little
    // longer is allowed for it to report. A worker that has not found the lock held is waiting for a core
    // on a busy machine, or for an open that hangs (a stale network share), not for another holder: it is
    // given up to a second more before the wait ends anyway, so a busy machine alone does not make a free
    // lock look held.
    const auto givenUp = deadline + std::chrono::milliseconds (20);
    const auto neverHeld = deadline + std::chrono::milliseconds (1000);
    for (;;)
    {
        if (attempt->state.load (std::memory_order_acquire) == LockAttempt::finished)
            break;
        const auto now = Clock::now();
        if (now >= givenUp && (attempt->foundHeld.load (std::memory_order_acquire) || now >= neverHeld))
        {
            int expected = LockAttempt::pending;
            if (attempt->state.compare_exchange_strong (expected, LockAttempt::abandoned, std::memory_order_acq_rel))
            {
                result = SystemResult::forError (ETIMEDOUT);
                return;
            }
            break; // finished meanwhile
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    if (attempt->error != 0)
        result = SystemResult::forError (attempt->error);
    else
        descriptor = attempt->descriptor;
}

FileLock::~FileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing releases the lock
}
} // namespace Corvane
