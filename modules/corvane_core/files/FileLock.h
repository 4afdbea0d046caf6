#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/values/Result.h>

namespace Corvane
{
/** An advisory, exclusive lock (flock) on a lock file, held from construction until destruction.

    Writers that read a file, change it and write it back take the lock of that file's folder first, so
    two processes (two instances, or two computers on a shared folder) never interleave their steps. The
    lock file is made when missing and kept; it holds nothing. A lock a process held goes with it when it
    dies.

    Waiting is bounded, the opening of the lock file included: the file is opened (without blocking on a
    FIFO) and locked on a short-lived worker thread. The constructor returns after timeoutMilliseconds (and
    a few milliseconds more) when another holder keeps the lock, and at most a second later when the
    worker has not found it held: it is stuck in the system (a share that stopped answering) or still
    waits for a core on a busy machine, where a free lock must not be taken for a held one.
    Without the lock, isLocked() is false and getResult() says why; a lock the worker obtains after the
    constructor gave up is released at once. */
class FileLock
{
public:
    FileLock (File const& lockFile, int timeoutMilliseconds);
    ~FileLock();

    FileLock (FileLock const&) = delete;
    FileLock& operator= (FileLock const&) = delete;

    bool isLocked() const { return descriptor >= 0; }
    /** OK when locked; otherwise the system's reason, or "Timed out" (ETIMEDOUT) when another holder kept
        it or the file system did not answer in time. */
    Result const& getResult() const { return result; }

private:
    int descriptor = -1;
    Result result;
};
} // namespace Corvane
