/*
 * Small writes gather in a buffer and reach the descriptor when the next one would fill it, or on
 * flush, close or a change of position. While writes succeed, position counts the buffered bytes
 * too, so it runs ahead of the descriptor's offset by that amount. Code that moves the offset or
 * cuts the file must therefore empty the buffer first. Failures are recorded in the status where
 * they happen.
 */
#include <corvane_core/streams/FileOutputStream.h>

#include <corvane_core/files/SystemResult.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Corvane
{
FileOutputStream::FileOutputStream (File const& fileToWrite, long long size, int creationMode)
    : file (fileToWrite)
    , buffer (size > 0 ? size : 0)
    , bufferSize (size)
{
    auto const& path = file.getFullPath();
    if (path.isNullOrEmpty())
    {
        setStatus (SystemResult::forError (ENOENT));
        return;
    }

    // An existing file starts with position at its end, found by the lseek below; a new one keeps
    // the default position 0.
    bool const existed = file.exists();
    int const flags = existed ? (O_RDWR | O_CLOEXEC) : (O_RDWR | O_CREAT | O_CLOEXEC);
    do
        descriptor = ::open (path.getCharPointer(), flags, static_cast<mode_t> (creationMode));
    while (descriptor < 0 && errno == EINTR);

    if (descriptor < 0)
    {
        setStatus (SystemResult::forError (errno));
        return;
    }

    if (existed)
    {
        auto const end = lseek (descriptor, 0, SEEK_END);
        if (end < 0)
        {
            setStatus (SystemResult::forError (errno));
            ::close (descriptor);
            descriptor = -1;
            position = -1;
            return;
        }
        position = static_cast<long long> (end);
    }
}

FileOutputStream::~FileOutputStream()
{
    close();
}

bool FileOutputStream::writeOut (void const* source, long long n)
{
    if (n <= 0)
        return true;
    if (descriptor < 0)
    {
        setStatus (SystemResult::forError (EBADF));
        return false;
    }

    // The system may accept only part of a block: if 60 of 100 bytes go out, the next round sends
    // the other 40 from bytes + 60.
    auto const* bytes = static_cast<unsigned char const*> (source);
    while (n > 0)
    {
        auto const done = ::write (descriptor, bytes, static_cast<std::size_t> (n));
        if (done < 0)
        {
            if (errno == EINTR)
                continue;
            setStatus (SystemResult::forError (errno));
            return false;
        }
        // No progress and no error would repeat this loop forever, so it is reported as an I/O
        // error.
        if (done == 0)
        {
            setStatus (SystemResult::forError (EIO));
            return false;
        }
        bytes += done;
        n -= done;
    }
    return true;
}

bool FileOutputStream::writeBuffered()
{
    auto const n = buffered;
    // The count is cleared before the write, so bytes that fail to go out are not sent again by a
    // later flush or close.
    buffered = 0;
    return n == 0 || writeOut (buffer.getData(), n);
}

bool FileOutputStream::write (void const* source, long long n)
{
    if (n <= 0)
        return n == 0;

    // The strict comparison means a buffer is never left full. With a size of 8 and 5 bytes
    // waiting, 3 more write out the 5 first and then wait themselves. A size of 0 or less fails
    // this test and the next, so data goes directly to the descriptor.
    if (buffered + n < bufferSize)
    {
        std::memcpy (buffer.getData() + buffered, source, static_cast<std::size_t> (n));
        buffered += n;
        position += n;
        return true;
    }

    if (! writeBuffered())
        return false;

    if (n < bufferSize)
    {
        std::memcpy (buffer.getData(), source, static_cast<std::size_t> (n));
        buffered = n;
        position += n;
        return true;
    }

    if (! writeOut (source, n))
        return false;
    position += n;
    return true;
}

bool FileOutputStream::write (char const* text)
{
    if (text == nullptr)
        return true;
    return OutputStream::write (String (text));
}

void FileOutputStream::flush()
{
    // The result can be ignored here because writeOut has already put a failure into the status.
    writeBuffered();
    // EINVAL and EROFS only say that this kind of file (a pipe, a device) cannot be synced.
    if (descriptor >= 0 && fsync (descriptor) != 0 && errno != EINVAL && errno != EROFS)
        setStatus (SystemResult::forError (errno));
}

void FileOutputStream::close()
{
    flush();
    if (descriptor >= 0)
    {
        // close may report a write-back failure; EINTR still releases the descriptor on Linux.
        if (::close (descriptor) != 0 && errno != EINTR)
            setStatus (SystemResult::forError (errno));
        descriptor = -1;
    }
}

bool FileOutputStream::setPosition (long long newPosition)
{
    if (newPosition == position)
        return true;

    // Waiting bytes belong at the old offset, so they must go out before lseek moves it.
    auto const wroteOut = writeBuffered();
    if (wroteOut && descriptor >= 0 && newPosition >= 0
        && lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) == static_cast<off_t> (newPosition))
    {
        position = newPosition;
        return true;
    }
    // After a failure the position is unknown; -1 equals no valid target, so a later setPosition
    // tries the seek again instead of returning early.
    position = -1;
    return false;
}

Result FileOutputStream::truncateEntireFileContent()
{
    // Moving to 0 first also writes out waiting bytes, so the cut below removes them with the rest
    // and none reappear afterwards.
    setPosition (0);
    if (descriptor < 0)
        return status;

    flush();
    Result const truncated = SystemResult::forReturnValue (ftruncate (descriptor, static_cast<off_t> (position < 0 ? 0 : position)));
    if (! truncated.isOK())
        setStatus (truncated);
    return truncated;
}
} // namespace Corvane
