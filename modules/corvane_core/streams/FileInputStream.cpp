/*
 * Reads come straight from the descriptor, while the class keeps its own position beside it.
 * setPosition changes only that number and raises needsSeek; the next read performs the lseek and
 * clears the flag, so consecutive reads need no further seek. The length is looked up by path at
 * each call, so the end may move between calls.
 */
#include <corvane_core/streams/FileInputStream.h>

#include <corvane_core/files/SystemResult.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane
{
FileInputStream::FileInputStream (File const& fileToRead)
    : file (fileToRead)
    , status (SystemResult::success())
{
    auto const& path = file.getFullPath();
    if (path.isNullOrEmpty())
    {
        status = SystemResult::forError (ENOENT);
        return;
    }
    do
        descriptor = ::open (path.getCharPointer(), O_RDONLY | O_CLOEXEC, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        status = SystemResult::forError (errno);
}

FileInputStream::~FileInputStream()
{
    close();
}

void FileInputStream::close()
{
    if (descriptor >= 0)
        ::close (descriptor);
    // The value -1 makes a second close, such as the destructor's, do nothing, and makes later
    // reads return 0.
    descriptor = -1;
}

long long FileInputStream::read (void* destination, long long n)
{
    if (descriptor < 0 || n <= 0)
        return 0;

    if (needsSeek)
    {
        if (position < 0 || lseek (descriptor, static_cast<off_t> (position), SEEK_SET) != static_cast<off_t> (position))
            return 0;
        needsSeek = false;
    }

    ssize_t got;
    do
        got = ::read (descriptor, destination, static_cast<std::size_t> (n));
    while (got < 0 && errno == EINTR);

    if (got < 0)
    {
        status = SystemResult::forError (errno);
        return 0;
    }
    // A read may deliver fewer bytes than asked; advancing by the real count keeps position equal
    // to the descriptor's offset.
    position += got;
    return got;
}

bool FileInputStream::setPosition (long long newPosition)
{
    if (newPosition == position)
        return true;
    // With a length of 100, a request for 150 lands on 100 and one for -5 on 0.
    auto const clamped = std::clamp (newPosition, 0LL, std::max (getTotalLength(), 0LL));
    if (clamped != position)
        needsSeek = true;
    position = clamped;
    return true;
}

long long FileInputStream::getTotalLength() const
{
    auto const& path = file.getFullPath();
    if (path.isNullOrEmpty())
        return 0;
    struct stat info {};
    if (stat (path.getCharPointer(), &info) != 0)
        return 0;
    return static_cast<long long> (info.st_size);
}

bool FileInputStream::isExhausted() const
{
    return position >= getTotalLength();
}
} // namespace Corvane
