#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    An exclusive lock that processes of this user hold while they do something that only one of them may do
    at a time (make a secret the first time, make a database file): an advisory flock on a lock file. The lock
    file is made with mode 0600 (whatever the umask) and is kept; a path that is no regular file, or that is
    a symbolic link, is refused.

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

private:
    int descriptor = -1;
    bool locked = false;
};
