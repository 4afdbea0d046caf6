#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/values/Result.h>

namespace Corvane
{
/** An advisory, exclusive lock (flock) on a lock file, held from construction until destruction.

    Writers that read a file, change it and write it back take the lock of that file's folder first, so
    two processes (two instances, or two computers on a shared folder) never interleave their steps. The
    lock file is made when missing and kept; it holds nothing. A lock a process held goes with it when it
    dies. A lock file that is no regular file (a symbolic link, FIFO, socket, device or folder) is refused,
    never followed or locked in place: getResult() then says what it is and names it.

    Waiting is bounded, the opening of the lock file included: the file is opened (without blocking on a
    FIFO) and locked on a short-lived worker thread. The constructor returns after timeoutMilliseconds
    (and a few milliseconds more) when another holder keeps the lock. When the worker has not reported by
    then (it is stuck in the system, on a share that stopped answering), the wait ends at the same time,
    or at minimumWaitMilliseconds when that is later: max (timeoutMilliseconds, minimumWaitMilliseconds)
    and a few milliseconds. Only a worker that has not begun at all, because this process got no core for
    it on a machine that is very busy, is waited for longer (up to a second, and a tenth of a second once
    it begins), so that a free lock is not taken for a held one.

    Without the lock, isLocked() is false and getResult() says why; a lock the worker obtains after the
    constructor gave up is released at once. A worker given up on while it is stuck ends when the system
    lets it go; until then no other worker is started for the same file (a lock of that file is refused as
    timed out) and only a few are started in all, so a dead share never piles threads up. */
class FileLock
{
public:
    /** The shortest wait for a worker that has not yet found the lock held by another holder. */
    static constexpr int minimumWaitMilliseconds = 200;

    FileLock (File const& lockFile, int timeoutMilliseconds);
    ~FileLock();

    FileLock (FileLock const&) = delete;
    FileLock& operator= (FileLock const&) = delete;

    bool isLocked() const { return descriptor >= 0; }
    /** OK when locked; otherwise the system's reason, "Timed out" (ETIMEDOUT) when another holder kept it
        or the file system did not answer in time, or the refusal of a lock file that is no regular file. */
    Result const& getResult() const { return result; }
    /** Whether the lock file was refused for being no regular file (getResult() names it). */
    bool isLockFileUnusable() const { return unusable; }

private:
    int descriptor = -1;
    bool unusable = false;
    Result result;
};
} // namespace Corvane
