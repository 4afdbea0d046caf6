/*
 * Walks a directory one entry ahead: construction fetches the first path, and next() hands out the
 * stored one and fetches its successor.
 */
#include <corvane_core/files/FileIterator.h>

#include <utility>

namespace Corvane
{
FileIterator::FileIterator (File const& file)
    : directory (file.existsAsDirectory() ? file : file.getParentDirectory())
{
    if (directory.getFullPath().isNullOrEmpty())
        return;
    handle = opendir (File::addTrailingSeparator (directory.getFullPath()).getCharPointer());
    readEntry();
}

// The source is left with a null handle, so only the new walker closes the directory.
FileIterator::FileIterator (FileIterator&& other) noexcept
    : directory (other.directory)
    , handle (std::exchange (other.handle, nullptr))
    , hasNextFlag (std::exchange (other.hasNextFlag, false))
    , current (other.current)
{
}

FileIterator& FileIterator::operator= (FileIterator&& other) noexcept
{
    // Without this test a self-move would close the directory and keep the dead handle.
    if (this != &other)
    {
        if (handle != nullptr)
            closedir (handle);
        directory = other.directory;
        handle = std::exchange (other.handle, nullptr);
        hasNextFlag = std::exchange (other.hasNextFlag, false);
        current = other.current;
    }
    return *this;
}

FileIterator::~FileIterator()
{
    if (handle != nullptr)
        closedir (handle);
}

void FileIterator::readEntry()
{
    // A failed opendir, the last entry and a read error all end the walk alike.
    dirent* entry = handle != nullptr ? readdir (handle) : nullptr;
    if (entry == nullptr)
    {
        hasNextFlag = false;
        return;
    }
    hasNextFlag = true;
    current = File::addTrailingSeparator (directory.getFullPath()) + String (entry->d_name);
}

File FileIterator::next()
{
    if (! hasNextFlag)
        return File::null;
    // Copied first, because readEntry() overwrites current.
    File const result (current);
    readEntry();
    return result;
}
} // namespace Corvane
