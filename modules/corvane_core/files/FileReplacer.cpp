#include <corvane_core/files/FileReplacer.h>

#include <corvane_core/files/FileIterator.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/streams/MemoryOutputStream.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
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

std::atomic<bool> unnamedTemporaries { true };
std::atomic<FileReplacer::TestHook> testHook { nullptr };
std::atomic<void*> testHookContext { nullptr };

/** An unnamed file in the folder (O_TMPFILE), or -1 where the file system or the system has none. */
int openAnonymous (std::string const& folder)
{
#ifdef O_TMPFILE
    if (unnamedTemporaries.load())
        return ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    (void) folder;
    return -1;
}

/** Gives the open file (unnamed, or named elsewhere) the name path; never replaces. 0 or -1 with errno. */
int linkDescriptor (int descriptor, std::string const& path)
{
    if (linkat (descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno == EEXIST)
        return -1;
    // Without the privilege AT_EMPTY_PATH needs, the descriptor's entry in /proc names the file.
    std::string const self = "/proc/self/fd/" + std::to_string (descriptor);
    return linkat (AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

/** Six letters or digits, as mkstemp picks them. */
std::string randomLetters()
{
    static char const alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator { std::random_device {}() ^ static_cast<unsigned long long> (getpid()) };
    std::uniform_int_distribution<int> pick (0, static_cast<int> (sizeof (alphabet)) - 2);
    std::string letters;
    for (int i = 0; i < 6; ++i)
        letters += alphabet[pick (generator)];
    return letters;
}

void runTestHook (File const& folder, FileReplacer::TestStage stage)
{
    if (auto hook = testHook.load())
        hook (folder, stage, testHookContext.load());
}
} // namespace

void FileReplacer::setTestHook (TestHook hook, void* context)
{
    testHookContext.store (context);
    testHook.store (hook);
}

void FileReplacer::setUnnamedTemporariesForTesting (bool allowed)
{
    unnamedTemporaries.store (allowed);
}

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
    std::string const prefix = std::string (File::addTrailingSeparator (folder.getFullPath()).getCharPointer()) + "."
                               + std::string (file.getFileName (true).getCharPointer()) + ".";

    // The lock marks the temporary as being written. It is taken before anybody can see the temporary
    // (which removeStaleTemporaries would otherwise take for a dead writer's and remove), lasts while
    // guard is open, also past the checked close below, and goes when the process dies: that is how
    // removeStaleTemporaries knows a temporary nobody will finish.
    std::string name; // the temporary's name, once it has one that is ours
    int descriptor = openAnonymous (folderPath);
    bool const anonymous = descriptor >= 0;
    if (anonymous)
    {
        runTestHook (folder, TestStage::created);
        if (flock (descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            auto const error = errno;
            ::close (descriptor);
            return SystemResult::forError (error);
        }
    }
    else
    {
        // Without unnamed files the temporary has a name before it is locked: a cleaner may lock and remove
        // it in between. Then the lock fails (the cleaner holds it) or the name no longer leads to this
        // file, and another name is tried.
        for (int attempt = 0; descriptor < 0; ++attempt)
        {
            if (attempt == 100)
                return SystemResult::forError (EAGAIN);
            std::vector<char> pattern (prefix.begin(), prefix.end());
            for (char c : std::string ("XXXXXX"))
                pattern.push_back (c);
            pattern.push_back ('\0');
            int const made = mkostemp (pattern.data(), O_CLOEXEC);
            if (made < 0)
                return SystemResult::forError (errno);
            runTestHook (folder, TestStage::created);
            if (flock (made, LOCK_EX | LOCK_NB) != 0)
            {
                auto const error = errno;
                ::close (made);
                if (error == EWOULDBLOCK || error == EINTR)
                    continue; // a cleaner holds it and removes it
                unlink (pattern.data());
                return SystemResult::forError (error);
            }
            struct stat mine {}, named {};
            if (fstat (made, &mine) == 0 && stat (pattern.data(), &named) == 0 && mine.st_dev == named.st_dev
                && mine.st_ino == named.st_ino)
            {
                descriptor = made;
                name = pattern.data();
            }
            else
                ::close (made); // removed by a cleaner before the lock: the name is no longer ours
        }
    }

    int const guard = fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
    if (guard < 0)
    {
        auto const error = errno;
        ::close (descriptor);
        if (! name.empty())
            unlink (name.c_str());
        return SystemResult::forError (error);
    }

    auto fail = [&] (int error)
    {
        if (! name.empty())
            unlink (name.c_str());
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

    if (anonymous && ! replace)
    {
        // The complete file gets the target's name at once; linkat never replaces, so a file that appeared
        // meanwhile (another process) makes it fail with EEXIST and stays as it is.
        runTestHook (folder, TestStage::named);
        if (linkDescriptor (guard, path) != 0)
            return fail (errno);
        ::close (guard);
        syncFolder (folderPath);
        return SystemResult::success();
    }

    if (anonymous)
    {
        for (int attempt = 0; name.empty(); ++attempt)
        {
            std::string const candidate = prefix + randomLetters();
            if (linkDescriptor (guard, candidate) == 0)
                name = candidate;
            else if (errno != EEXIST || attempt == 100)
                return fail (errno);
        }
    }

    runTestHook (folder, TestStage::named);
    if (replace)
    {
        if (rename (name.c_str(), path.c_str()) != 0)
            return fail (errno);
    }
    else
    {
        // link() never replaces: a file that appeared meanwhile (another process) makes it fail with
        // EEXIST and stays as it is.
        if (link (name.c_str(), path.c_str()) != 0)
            return fail (errno);
        unlink (name.c_str());
    }
    ::close (guard);

    syncFolder (folderPath);
    return SystemResult::success();
}

namespace
{
/** The name of the file a temporary of the form "." + target + "." + six letters or digits is for, or empty
    when fileName has not that form. */
std::string temporaryTarget (String const& fileName)
{
    if (fileName.isNullOrEmpty())
        return {};
    std::string const name = fileName.getCharPointer();
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.')
        return {};
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    {
        char const c = name[i];
        if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    }
    return name.substr (1, name.size() - 8);
}

bool endsWith (std::string const& text, std::string const& suffix)
{
    return text.size() >= suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/** Whether target is a numbered backup's name ("<x>.bak", "<x>.bak.<number>") of a name ending in suffix. */
bool isBackupOf (std::string target, std::string const& suffix)
{
    auto const dot = target.find_last_of ('.');
    if (dot != std::string::npos && dot + 1 < target.size()
        && target.find_first_not_of ("0123456789", dot + 1) == std::string::npos)
        target.resize (dot);
    return endsWith (target, ".bak") && endsWith (target.substr (0, target.size() - 4), suffix);
}
} // namespace

bool FileReplacer::isTemporaryName (String const& fileName, String const& nameSuffix)
{
    if (nameSuffix.isNullOrEmpty())
        return false;
    std::string const target = temporaryTarget (fileName);
    return ! target.empty() && endsWith (target, nameSuffix.getCharPointer());
}

bool FileReplacer::isBackupTemporaryName (String const& fileName, String const& nameSuffix)
{
    if (nameSuffix.isNullOrEmpty())
        return false;
    std::string const target = temporaryTarget (fileName);
    return ! target.empty() && isBackupOf (target, nameSuffix.getCharPointer());
}

int FileReplacer::removeStaleTemporaries (File const& folder, String const& nameSuffix)
{
    return removeStale (folder, nameSuffix, &FileReplacer::isTemporaryName);
}

int FileReplacer::removeStaleBackupTemporaries (File const& folder, String const& nameSuffix)
{
    return removeStale (folder, nameSuffix, &FileReplacer::isBackupTemporaryName);
}

int FileReplacer::removeStale (File const& folder, String const& nameSuffix, bool (*matches) (String const&, String const&))
{
    if (! folder.existsAsDirectory())
        return 0;
    std::vector<std::string> found;
    for (FileIterator it = folder.iterator(); it.hasNext();)
    {
        File const entry = it.next();
        if (entry.getFullPath().isNull())
            break;
        if (matches (entry.getFileName (true), nameSuffix))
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
    // A backup is as private as what it copies: it takes the original's permission bits (through a link,
    // as the writers do); without an original it gets what any new file gets.
    struct stat original {};
    int const mode = stat (target.getFullPath().getCharPointer(), &original) == 0
                         ? static_cast<int> (original.st_mode & 0777)
                         : keepMode;
    File const folder = target.getParentDirectory();
    String const base = target.getFileName (true) + String (".bak");
    for (int number = 1; number < 10000; ++number)
    {
        File const candidate = folder.getChildFile (number == 1 ? base : base + String (number, ".%i"));
        if (candidate.exists())
            continue;
        Result const written = createWithData (candidate, data, size, mode);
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
