#include <corvane_core/files/FileReplacer.h>

#include <corvane_core/files/FileIterator.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/streams/MemoryOutputStream.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Corvane
{
namespace
{
std::string resolveLink (std::string const& path)
{
    struct stat info {};
    if (lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        if (char* resolved = realpath (path.c_str(), nullptr))
        {
            std::string result (resolved);
            std::free (resolved);
            return result;
        }
    }
    return path;
}

bool writeAll (int descriptor, unsigned char const* bytes, long long n)
{
    while (n > 0)
    {
        auto const done = ::write (descriptor, bytes, static_cast<std::size_t> (n));
        if (done < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0)
        {
            errno = EIO;
            return false;
        }
        bytes += done;
        n -= done;
    }
    return true;
}

void syncFolder (std::string const& folder)
{
    int const descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        fsync (descriptor);
        ::close (descriptor);
    }
}
/** The process's file-creation mask, read without changing it (Linux reports it in /proc/self/status;
    elsewhere it is set and restored at once). */
mode_t currentUmask()
{
    if (FILE* status = std::fopen ("/proc/self/status", "re"))
    {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (! found && std::fgets (line, sizeof (line), status) != nullptr)
            found = std::sscanf (line, "Umask: %o", &mask) == 1;
        std::fclose (status);
        if (found)
            return static_cast<mode_t> (mask);
    }
    mode_t const mask = umask (022);
    umask (mask);
    return mask;
}
} // namespace

Result FileReplacer::replaceWithData (File const& target, void const* data, long long size, int mode)
{
    return store (target, data, size, mode, true);
}

Result FileReplacer::createWithData (File const& target, void const* data, long long size, int mode)
{
    return store (target, data, size, mode, false);
}

Result FileReplacer::store (File const& target, void const* data, long long size, int mode, bool replace)
{
    if (target.getFullPath().isNullOrEmpty() || size < 0 || (size > 0 && data == nullptr))
        return SystemResult::forError (EINVAL);

    auto const path = resolveLink (target.getFullPath().getCharPointer());
    File const file { String (path.c_str()) };
    auto const folder = file.getParentDirectory();
    auto const madeFolder = folder.createDirectory();
    if (! madeFolder.isOK())
        return madeFolder;

    if (mode == keepMode)
    {
        struct stat info {};
        // An existing file keeps its permissions; a new one gets what open() would give it.
        mode = stat (path.c_str(), &info) == 0 ? static_cast<int> (info.st_mode & 07777)
                                               : static_cast<int> (0666 & ~currentUmask());
    }

    std::string const folderPath = folder.getFullPath().getCharPointer();
    std::string temporary = File::addTrailingSeparator (folder.getFullPath()).getCharPointer();
    temporary += "." + std::string (file.getFileName (true).getCharPointer()) + ".XXXXXX";
    std::vector<char> name (temporary.begin(), temporary.end());
    name.push_back ('\0');

    int const descriptor = mkostemp (name.data(), O_CLOEXEC);
    if (descriptor < 0)
        return SystemResult::forError (errno);

    // The lock marks the temporary as being written. It lasts while guard is open, also past the checked
    // close below, and goes when the process dies: that is how removeStaleTemporaries knows a temporary
    // nobody will finish.
    flock (descriptor, LOCK_EX | LOCK_NB);
    int const guard = dup (descriptor);

    auto fail = [&] (int error)
    {
        unlink (name.data());
        if (guard >= 0)
            ::close (guard);
        return SystemResult::forError (error);
    };

    if (! writeAll (descriptor, static_cast<unsigned char const*> (data), size)
        || fchmod (descriptor, static_cast<mode_t> (mode)) != 0 || fsync (descriptor) != 0)
    {
        auto const error = errno;
        ::close (descriptor);
        return fail (error);
    }
    if (::close (descriptor) != 0 && errno != EINTR)
        return fail (errno);

    if (replace)
    {
        if (rename (name.data(), path.c_str()) != 0)
            return fail (errno);
    }
    else
    {
        // link() never replaces: a file that appeared meanwhile (another process) makes it fail with
        // EEXIST and stays as it is.
        if (link (name.data(), path.c_str()) != 0)
            return fail (errno);
        unlink (name.data());
    }
    if (guard >= 0)
        ::close (guard);

    syncFolder (folderPath);
    return SystemResult::success();
}

bool FileReplacer::isTemporaryName (String const& fileName, String const& nameSuffix)
{
    if (fileName.isNullOrEmpty() || nameSuffix.isNullOrEmpty())
        return false;
    std::string const name = fileName.getCharPointer();
    std::string const suffix = nameSuffix.getCharPointer();
    // "." + the target's name (ending in the suffix) + "." + six characters of mkstemp's alphabet.
    if (name.size() < suffix.size() + 8 || name[0] != '.' || name[name.size() - 7] != '.')
        return false;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    {
        char const c = name[i];
        if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    std::string const target = name.substr (1, name.size() - 8);
    return target.size() >= suffix.size() && target.compare (target.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int FileReplacer::removeStaleTemporaries (File const& folder, String const& nameSuffix)
{
    if (! folder.existsAsDirectory())
        return 0;
    std::vector<std::string> found;
    for (FileIterator it = folder.iterator(); it.hasNext();)
    {
        File const entry = it.next();
        if (entry.getFullPath().isNull())
            break;
        if (isTemporaryName (entry.getFileName (true), nameSuffix))
            found.emplace_back (entry.getFullPath().getCharPointer());
    }
    int removed = 0;
    for (auto const& path : found)
    {
        struct stat info {};
        if (lstat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue;
        int const descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        // A living writer holds the lock; one we get belongs to a temporary nobody will finish.
        if (flock (descriptor, LOCK_EX | LOCK_NB) == 0 && unlink (path.c_str()) == 0)
            ++removed;
        ::close (descriptor);
    }
    return removed;
}

Result FileReplacer::writeNumberedBackup (File const& target, void const* data, long long size, File* backup)
{
    if (target.getFullPath().isNullOrEmpty())
        return SystemResult::forError (EINVAL);
    File const folder = target.getParentDirectory();
    String const base = target.getFileName (true) + String (".bak");
    for (int number = 1; number < 10000; ++number)
    {
        File const candidate = folder.getChildFile (number == 1 ? base : base + String (number, ".%i"));
        if (candidate.exists())
            continue;
        Result const written = createWithData (candidate, data, size);
        if (written.isOK())
        {
            if (backup != nullptr)
                *backup = candidate;
            return written;
        }
        // Another process took the name meanwhile: try the next one.
        if (! SystemResult::isError (written, EEXIST))
            return written;
    }
    return SystemResult::forError (EEXIST);
}

Result FileReplacer::replaceWithText (File const& target, String const& text, int mode)
{
    return storeText (target, text, mode, true);
}

Result FileReplacer::createWithText (File const& target, String const& text, int mode)
{
    return storeText (target, text, mode, false);
}

Result FileReplacer::storeText (File const& target, String const& text, int mode, bool replace)
{
    HeapBlock<unsigned char, StandardAllocator> block;
    MemoryOutputStream stream (block);
    if (! stream.write (text))
        return SystemResult::forError (ENOMEM);
    return store (target, block.getData(), block.getSize(), mode, replace);
}
} // namespace Corvane
