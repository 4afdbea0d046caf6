#pragma once

#include <corvane_core/files/File.h>

#include <dirent.h>

namespace Corvane
{
/** Walks the entries of one directory in the order the file system reports them.

    Every entry is returned, "." and ".." included (as paths ending in "/." and "/.."); callers
    filter with isHidden, getFileExtension and the directory tests, and sort with
    File::CaseInsensitiveTypeAndNameComparator. The directory stays open until the walker is
    destroyed. A walker can be moved but not copied.
*/
class FileIterator
{
public:
    /** Walks the given directory, or its parent when it is not an existing directory. */
    explicit FileIterator (File const& file);
    FileIterator (FileIterator&& other) noexcept;
    FileIterator& operator= (FileIterator&& other) noexcept;
    FileIterator (FileIterator const&) = delete;
    FileIterator& operator= (FileIterator const&) = delete;
    ~FileIterator();

    /** True while an entry is ready for next(). */
    bool hasNext() const { return hasNextFlag; }

    /** The next entry, or File::null after the last one. */
    File next();

private:
    void readEntry();

    File directory;
    DIR* handle = nullptr;
    bool hasNextFlag = false;
    String current;
};
} // namespace Corvane
