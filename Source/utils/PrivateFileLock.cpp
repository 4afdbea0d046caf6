/*
 * Does its work in the constructor, which opens the file, corrects its mode and then polls flock
 * until it gets the lock, meets an error or gives up. The descriptor carries the lock, so it stays
 * open for the object's lifetime.
 */
#include "utils/PrivateFileLock.h"

#include <corvane_core/files/LockFile.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/text/JuceStringConversion.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

PrivateFileLock::PrivateFileLock (const juce::File& lockFile, int timeoutMs, const std::atomic<bool>* stop)
{
    const std::string path = lockFile.getFullPathName().toStdString();
    const auto failed = [&path] (const char* what, int error) {
        return juce::String ("The lock file cannot be ") + what + " ("
               + Corvane::SystemResult::forError (error).getMessage().toJuceString() + "): " + juce::String (path);
    };
    const auto opening = Corvane::LockFile::open (path, 0600, true);
    if (opening.descriptor < 0)
    {
        problem = opening.refusal.empty()
                      ? failed ("opened", opening.error)
                      : juce::String (opening.refusal);
        return;
    }
    descriptor = opening.descriptor;
    struct stat info {};
    // A file of this user found with 0644, say, goes back to 0600; a failure here does not stop
    // the locking.
    if (::fstat (descriptor, &info) == 0 && (info.st_mode & 07777) != 0600 && info.st_uid == ::geteuid())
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
        // EWOULDBLOCK means another open descriptor holds the lock, possibly one in this same
        // process.
        if (errno != EWOULDBLOCK)
        {
            problem = failed ("locked", errno);
            return;
        }
        // Tested after the attempt, so a timeout of 0 still tries once; with 5 the tries fall near
        // 0, 2, 4 and 6 ms.
        if (std::chrono::steady_clock::now() >= deadline || (stop != nullptr && stop->load()))
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

PrivateFileLock::~PrivateFileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // releases the lock
}
