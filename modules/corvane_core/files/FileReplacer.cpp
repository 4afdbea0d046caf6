#include <corvane_core/files/FileReplacer.h>

#include <corvane_core/files/SystemResult.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/streams/MemoryOutputStream.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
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

    auto fail = [&] (int error)
    {
        unlink (name.data());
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

    syncFolder (folderPath);
    return SystemResult::success();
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
