#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    An exclusive lock that processes of this user hold while they do something that only one of them may do
    at a time (make a secret the first time, make a database file): an advisory flock on a lock file in a
    folder of this user's own. The lock file is made with mode 0600 (whatever the umask) and is kept. A
    symbolic link, FIFO or socket in its place is replaced by a regular file (never followed or locked in
    place); a folder or device there is refused, and getProblem() names it.

    The wait is bounded: the constructor tries for at most timeoutMs, and gives up at once when stop (when
    given) is set. The lock is released by the destructor, or when the process ends.
*/
class PrivateFileLock
{
public:
    PrivateFileLock (const juce::File& lockFile, int timeoutMs, const std::atomic<bool>* stop = nullptr);
    ~PrivateFileLock();

    PrivateFileLock (const PrivateFileLock&) = delete;
    PrivateFileLock& operator= (const PrivateFileLock&) = delete;

    bool isLocked() const noexcept { return locked; }
    /** Why the lock file could not be used (it names the file); empty when it is locked, and when another
        process held it for the whole wait or the wait was stopped. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    int descriptor = -1;
    bool locked = false;
    juce::String problem;
};
