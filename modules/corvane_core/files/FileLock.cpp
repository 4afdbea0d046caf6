#include <corvane_core/files/FileLock.h>

#include <corvane_core/files/LockFile.h>
#include <corvane_core/files/SystemResult.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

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

    explicit LockAttempt (std::string lockPath) : path (std::move (lockPath)) {}

    std::string const path;
    std::atomic<Clock::rep> startedAt { 0 }; // when the worker began (0: not yet)
    std::atomic<int> state { pending };
    std::atomic<bool> foundHeld { false }; // the worker found the lock held by another at least once
    int descriptor = -1; // written by the worker before it publishes `finished`
    int error = 0;
    std::string refusal;
    bool ended = false; // the worker has returned (guarded by the registry's mutex, like `listed`)
    bool listed = false; // given up on while its worker still ran: counted in the registry until it ends

    void run (Clock::time_point deadline)
    {
        startedAt.store (std::max<Clock::rep> (Clock::now().time_since_epoch().count(), 1), std::memory_order_release);
        auto const opening = LockFile::open (path, 0666, false);
        int const opened = opening.descriptor;
        int failure = opened < 0 ? (opening.error != 0 ? opening.error : EINVAL) : 0;
        while (opened >= 0 && state.load (std::memory_order_acquire) == pending)
        {
            if (flock (opened, LOCK_EX | LOCK_NB) == 0)
                break;
            int const reason = errno;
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
        refusal = opening.refusal;
        int expected = pending;
        if (! state.compare_exchange_strong (expected, finished, std::memory_order_acq_rel) && descriptor >= 0)
            ::close (descriptor); // the waiter has gone: closing releases the lock
    }
};

/** The workers given up on that still run (stuck in the system, as on a share that stopped answering):
    while one of a lock file runs, no other is started for it, and only a few run in all. Made once and
    never destroyed, as such a worker may outlive everything else, up to the process's exit. */
class StuckLockWorkers
{
public:
    static StuckLockWorkers& get()
    {
        static auto* const workers = new StuckLockWorkers();
        return *workers;
    }

    bool mayStart (std::string const& path)
    {
        std::lock_guard<std::mutex> const guard (mutex);
        return paths.size() < maximum && std::find (paths.begin(), paths.end(), path) == paths.end();
    }

    /** The waiter gave the attempt up: counted while its worker has not ended. */
    void givenUp (LockAttempt& attempt)
    {
        std::lock_guard<std::mutex> const guard (mutex);
        if (attempt.ended)
            return;
        attempt.listed = true;
        paths.push_back (attempt.path);
    }

    /** The worker's last step: it touches nothing of the attempt's after this. */
    void ended (LockAttempt& attempt)
    {
        std::lock_guard<std::mutex> const guard (mutex);
        attempt.ended = true;
        if (! attempt.listed)
            return;
        auto const found = std::find (paths.begin(), paths.end(), attempt.path);
        if (found != paths.end())
            paths.erase (found);
    }

private:
    static constexpr size_t maximum = 4;
    std::mutex mutex;
    std::vector<std::string> paths; // one entry per worker still running
};
} // namespace

FileLock::FileLock (File const& lockFile, int timeoutMilliseconds) : result (SystemResult::success())
{
    if (lockFile.getFullPath().isNullOrEmpty())
    {
        result = SystemResult::forError (EINVAL);
        return;
    }

    // The worker stops trying at the deadline (it always tries once, however late it starts); a little
    // longer is allowed for it to report. A worker that has not found the lock held waits for an open that
    // hangs (a stale network share) or for a core on a busy machine, not for another holder: it is given at
    // least the minimum wait, so that a free lock asked for with a short time-out is not taken for a held
    // one. Only a worker that has not begun at all (this process got no core for it) is waited for longer,
    // up to a second, and then given a moment to open the file: a busy machine alone must not make a free
    // lock look held, while an open that hangs never holds the wait past the minimum.
    auto const started = Clock::now();
    auto const deadline = started + std::chrono::milliseconds (std::max (timeoutMilliseconds, 0));
    auto const givenUp = deadline + std::chrono::milliseconds (20);
    auto const neverHeld = std::max (givenUp, started + std::chrono::milliseconds (minimumWaitMilliseconds));
    auto const neverBegun = std::max (neverHeld, started + std::chrono::milliseconds (1000));
    auto const lateStartGrace = std::chrono::milliseconds (100);

    auto& stuck = StuckLockWorkers::get();
    auto attempt = std::make_shared<LockAttempt> (std::string (lockFile.getFullPath().getCharPointer()));
    while (! stuck.mayStart (attempt->path))
    {
        // A worker given up on (a moment ago, or stuck) still runs for this file: it may yet end in time.
        if (Clock::now() >= neverHeld)
        {
            result = SystemResult::forError (ETIMEDOUT);
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    try
    {
        std::thread ([attempt, deadline, &stuck] {
            attempt->run (deadline);
            stuck.ended (*attempt);
        }).detach();
    }
    catch (std::system_error const&)
    {
        result = SystemResult::forError (EAGAIN);
        return;
    }

    for (;;)
    {
        if (attempt->state.load (std::memory_order_acquire) == LockAttempt::finished)
            break;
        auto const now = Clock::now();
        auto const begun = attempt->startedAt.load (std::memory_order_acquire);
        auto const end = attempt->foundHeld.load (std::memory_order_acquire)
                             ? givenUp
                         : begun == 0 ? neverBegun
                                      : std::max (neverHeld, Clock::time_point (Clock::duration (begun)) + lateStartGrace);
        if (now >= end)
        {
            int expected = LockAttempt::pending;
            if (attempt->state.compare_exchange_strong (expected, LockAttempt::abandoned, std::memory_order_acq_rel))
            {
                stuck.givenUp (*attempt);
                result = SystemResult::forError (ETIMEDOUT);
                return;
            }
            break; // finished meanwhile
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    if (! attempt->refusal.empty())
    {
        unusable = true;
        result = Result (false, String (attempt->refusal), 0);
    }
    else if (attempt->error != 0)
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
