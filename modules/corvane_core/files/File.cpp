/*
 * Turns text into an absolute path, takes such paths apart, and queries, creates and removes what
 * they name. The constructor first replaces a leading placeholder and then makes the text
 * absolute; parent and child paths are built through it again. Special locations and path
 * expansion call each other, since '~' is resolved by asking for the home location. A null path
 * stands for no file and is kept apart from an empty one. Creation works on the parents first, so
 * that the folder exists before its entry.
 */
#include <corvane_core/files/File.h>

#include <corvane_core/files/FileIterator.h>
#include <corvane_core/files/MacFileHelper.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/streams/FileOutputStream.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Corvane
{
namespace
{
// Path text is worked on as bytes: '/', '.', '~' and ' ' are single bytes in UTF-8, so byte
// positions found for them cut the text exactly where character positions would.
std::string bytesOf (String const& s)
{
    // Null and empty both come out as empty text, so a caller that must tell them apart tests the
    // String first.
    return s.isNull() ? std::string() : std::string (s.getCharPointer());
}

String textOf (std::string const& s)
{
    return String (s.c_str());
}

bool startsWith (std::string const& s, char const* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of a long text
    // is not scanned.
    return s.rfind (prefix, 0) == 0;
}

bool endsWith (std::string const& s, std::string const& suffix)
{
    return s.size() >= suffix.size() && s.compare (s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string withTrailingSeparator (std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

struct Placeholder
{
    char const* symbol;
    File::SpecialLocation::Value value;
};

Placeholder const placeholders[] = {
    { "${home}", File::SpecialLocation::userHomeDirectory },
    { "${documents}", File::SpecialLocation::userDocumentsDirectory },
    { "${desktop}", File::SpecialLocation::userDesktopDirectory },
    { "${music}", File::SpecialLocation::userMusicDirectory },
    { "${videos}", File::SpecialLocation::userMoviesDirectory },
    { "${pictures}", File::SpecialLocation::userPicturesDirectory },
    { "${user_application_data}", File::SpecialLocation::userApplicationDataDirectory },
    { "${common_application_data}", File::SpecialLocation::commonApplicationDataDirectory },
    { "${programs}", File::SpecialLocation::globalApplicationsDirectory },
    { "${temp}", File::SpecialLocation::tempDirectory },
    { "${current_executable_file}", File::SpecialLocation::currentExecutableFile },
    { "${current_application_file}", File::SpecialLocation::currentApplicationFile },
    { "${current_working_directory}", File::SpecialLocation::currentWorkingDirectory },
    { "${invoked_executable_file}", File::SpecialLocation::invokedExecutableFile },
    { "${host_application_path}", File::SpecialLocation::hostApplicationPath },
};

bool lookUpHomeOfUser (char const* name, std::string& home)
{
    // The strings in entry point into this buffer, so the folder is copied into home before the
    // buffer goes away.
    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* found = nullptr;
    // An unknown user is reported as 0 with a null result, so the return value alone is not
    // enough.
    if (getpwnam_r (name, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr)
        return false;
    home = found->pw_dir;
    return true;
}

// The working directory, read with a growing buffer while it is too small; false when unreadable.
bool readWorkingDirectory (std::string& path)
{
    std::size_t size = 1024;
    for (;;)
    {
        std::vector<char> buffer (size, '\0');
        // Offering one byte less than the buffer holds keeps its last byte zero.
        if (getcwd (buffer.data(), size - 1) != nullptr)
        {
            path = buffer.data();
            return true;
        }
        // ERANGE alone means that the buffer was too small. Another error, or a buffer already
        // above 1 MiB, ends the attempts.
        if (errno != ERANGE || size > (1u << 20))
            return false;
        // The sizes tried are 1024, 4096, 5120, 6144 and so on.
        size = size == 1024 ? 4096 : size + 1024;
    }
}
} // namespace

// Made before the string constants and at a fixed priority, so a static File anywhere else may use them.
__attribute__ ((init_priority (102))) const File File::null;
__attribute__ ((init_priority (102))) const String File::separatorString = String::parseChar (L'/');

//==============================================================================
File::SpecialLocation::Value File::SpecialLocation::fromSymbol (String const& symbol)
{
    if (symbol.isNull())
        return none;
    auto const text = bytesOf (symbol);
    // The whole symbol has to match, with "${", "}" and the same case.
    for (auto const& p : placeholders)
        if (text == p.symbol)
            return p.value;
    return none;
}

//==============================================================================
File::File (String const& text)
{
    // Placeholders go first: their text begins with '$', so getAbsolutePath would take it as
    // relative to the working directory. A null result leaves fullPath unset.
    auto const replaced = replacePathPlaceholders (text);
    if (! replaced.isNull())
        fullPath = getAbsolutePath (replaced);
}

bool File::operator== (File const& other) const
{
    // A null path equals nothing, not even another null path, so comparing with File::null cannot
    // be used to test for one.
    if (fullPath.isNull() || other.fullPath.isNull())
        return false;
    return fullPath.equals (other.fullPath);
}

//==============================================================================
bool File::exists() const
{
    if (fullPath.isNullOrEmpty())
        return false;
    // access follows links, so a dangling link counts as absent here, although remove still
    // deletes it.
    return access (fullPath.getCharPointer(), F_OK) == 0;
}

bool File::isDirectory() const
{
    if (fullPath.isNullOrEmpty())
        return false;
    struct stat info {};
    // stat follows links too, so a link to a folder counts as a folder.
    return stat (fullPath.getCharPointer(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool File::isFile() const
{
    return exists() && ! isDirectory();
}

bool File::existsAsDirectory() const
{
    return exists() && isDirectory();
}

bool File::isHidden() const
{
    return startsWith (bytesOf (getFileName (true)), ".");
}

String File::getFileName (bool keepExtension) const
{
    if (fullPath.isNull())
        return String ("<null>");
    auto const text = bytesOf (fullPath);
    if (text.empty())
        return String::empty;

    auto const slash = text.rfind ('/');
    // With no slash, -1 makes s + 1 the start of the text.
    auto const s = slash == std::string::npos ? -1L : static_cast<long> (slash);
    auto const dot = text.rfind ('.');
    auto const d = dot == std::string::npos ? -1L : static_cast<long> (dot);

    // A dot that opens the name does not start an extension: "/a/.bashrc" keeps ".bashrc". For
    // "/a/b.tar.gz", s is 2 and d is 8, which leaves "b.tar".
    if (! keepExtension && d > s + 1)
        return textOf (text.substr (static_cast<std::size_t> (s + 1), static_cast<std::size_t> (d - s - 1)));
    return textOf (text.substr (static_cast<std::size_t> (s + 1)));
}

String File::getFileExtension (bool keepDot) const
{
    auto const text = bytesOf (fullPath);
    auto const slash = text.rfind ('/');
    auto const s = slash == std::string::npos ? -1L : static_cast<long> (slash);
    auto const dot = text.rfind ('.');
    auto const d = dot == std::string::npos ? -1L : static_cast<long> (dot);

    // A dot before the last slash belongs to a folder and is ignored, as in "/a.b/c". Unlike in
    // getFileName, a leading dot does count here, so "/a/.bashrc" has the extension ".bashrc".
    if (d > s)
        return textOf (text.substr (static_cast<std::size_t> (keepDot ? d : d + 1)));
    return String::empty;
}

File File::getParentDirectory() const
{
    auto const text = bytesOf (fullPath);
    auto const slash = text.rfind ('/');
    // Without a slash the path is its own parent. The create methods compare parent and path to
    // notice this and stop.
    if (slash == std::string::npos)
        return File (fullPath.isNull() ? String::empty : fullPath);
    // The root is its own parent as well, and so is the parent of "/a".
    if (slash == 0)
        return File (separatorString);
    return File (textOf (text.substr (0, slash)));
}

File File::getChildFile (String const& child) const
{
    auto relative = bytesOf (child);
    // A child that starts at the root or at a home folder replaces this path instead of being
    // appended.
    if (! relative.empty() && (relative[0] == '/' || relative[0] == '~'))
        return File (child);

    auto directory = bytesOf (fullPath);
    // Only leading "./" and "../" steps are resolved; those further inside the child stay in the
    // text. From "/a/b", "../c" cuts the directory to "/a" and gives "/a/c".
    while (! relative.empty() && relative[0] == '.')
    {
        if (startsWith (relative, "./"))
        {
            relative.erase (0, 2);
        }
        else if (relative == ".." || startsWith (relative, "../"))
        {
            auto const slash = directory.rfind ('/');
            // Once the directory text is used up, further "../" steps change nothing, so "/a" with
            // "../../c" gives "/c".
            if (slash != std::string::npos)
                directory.erase (slash);
            // A bare ".." has two bytes and "../" has three, hence the minimum.
            relative.erase (0, std::min<std::size_t> (3, relative.size()));
        }
        else
        {
            // A name that merely starts with a dot, such as ".config", is kept as it is.
            break;
        }
    }
    return File (textOf (withTrailingSeparator (directory) + relative));
}

//==============================================================================
Result File::create() const
{
    return createInternal (0644);
}

Result File::createWithMode (int mode) const
{
    return createInternal (mode);
}

Result File::createInternal (int mode) const
{
    if (exists())
        return SystemResult::success ("File already exists");

    auto const parent = getParentDirectory();
    // A path that is its own parent has no folder to create the file in.
    if (parent.fullPath.isNull() || parent.fullPath.equals (fullPath) || fullPath.isNullOrEmpty())
        return SystemResult::failure ("Cannot create parent directory");

    // Missing parents get the default folder mode; the mode argument applies to the file alone.
    auto const made = parent.createDirectory();
    if (! made.isOK())
        return made;

    // The file comes into being through the stream without any write here, and the stream's status
    // after closing becomes the result.
    FileOutputStream stream (*this, 8, mode);
    stream.close();
    return stream.getStatus();
}

Result File::createDirectory() const
{
    return createDirectoryInternal (0777);
}

Result File::createDirectoryWithMode (int mode) const
{
    return createDirectoryInternal (mode);
}

Result File::createDirectoryInternal (int mode) const
{
    // Also ends the recursion below, at the nearest ancestor that exists.
    if (isDirectory())
        return SystemResult::success ("Directory already exists");

    auto const parent = getParentDirectory();
    // Stops the recursion for a path that is its own parent; without this check it would not end.
    if (fullPath.isNullOrEmpty() || parent.fullPath.equals (fullPath))
        return SystemResult::failure ("Cannot create parent directory");

    // For "/a/b/c" with only "/a" present, this creates "/a/b" before "/a/b/c" is made below. Each
    // folder created on the way gets the same mode, which mkdir reduces by the process's umask.
    auto const made = parent.createDirectoryInternal (mode);
    if (! made.isOK())
        return made;

    auto text = bytesOf (fullPath);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return createDirectoryInternal (textOf (text), mode);
}

Result File::createDirectory (String const& text)
{
    return createDirectoryInternal (text, 0777);
}

Result File::createDirectoryInternal (String const& text, int mode)
{
    auto path = bytesOf (text);
    // Spaces around the text are dropped: "  ab " has its first other character at 2 and its last
    // at 3, so two bytes are kept. Text of spaces alone becomes empty, which mkdir refuses.
    auto const first = path.find_first_not_of (' ');
    if (first == std::string::npos)
        path.clear();
    else
        path = path.substr (first, path.find_last_not_of (' ') - first + 1);

    // Makes one level only; a missing parent is reported as an error.
    if (mkdir (path.c_str(), static_cast<mode_t> (mode)) == 0)
        return SystemResult::success();

    // Saved at once, because the stat below may overwrite errno.
    auto const error = errno;
    // Made by someone else in the meantime: the folder is there, which is what was asked for.
    struct stat info {};
    if (error == EEXIST && stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
        return SystemResult::success();
    return SystemResult::forError (error);
}

Result File::remove() const
{
    if (fullPath.isNullOrEmpty())
        return SystemResult::success();

    // lstat, not access: a dangling link is removed like any other link, and a path that cannot
    // be examined is reported rather than taken for gone.
    struct stat info {};
    if (lstat (fullPath.getCharPointer(), &info) != 0)
    {
        // ENOTDIR means that a part of the path before the last is not a folder, so nothing can
        // exist under it.
        if (errno == ENOENT || errno == ENOTDIR)
            return SystemResult::success();
        return SystemResult::forError (errno);
    }

    // The type comes from lstat, so a link to a folder is unlinked and its target stays. rmdir
    // refuses a folder that still has entries; nothing is removed recursively.
    auto const result = S_ISDIR (info.st_mode) ? rmdir (fullPath.getCharPointer()) : unlink (fullPath.getCharPointer());
    // ENOENT here means that something else removed the entry after the lstat, which gives the
    // wanted state.
    if (result == 0 || errno == ENOENT)
        return SystemResult::success();
    return SystemResult::forError (errno);
}

FileIterator File::iterator() const
{
    return FileIterator (*this);
}

//==============================================================================
String File::getHomeDirectoryText()
{
    if (char const* home = std::getenv ("HOME"))
        if (home[0] != '\0' && home[0] != '~')
            return String (home);

    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] != '~')
        return String (found->pw_dir);
    return String::empty;
}

File File::getSpecialLocation (SpecialLocation::Value value)
{
    // Keeps an unknown home a null File; File of an empty text would have an empty path instead.
    auto fromText = [] (String const& text) { return text.isEmpty() ? File::null : File (text); };

    switch (value)
    {
        case SpecialLocation::userHomeDirectory:
            return fromText (getHomeDirectoryText());
        case SpecialLocation::userDocumentsDirectory:
            return File (String ("~/Documents"));
        case SpecialLocation::userDesktopDirectory:
            return File (String ("~/Desktop"));
        case SpecialLocation::userMusicDirectory:
            return File (String ("~/Music"));
        case SpecialLocation::userMoviesDirectory:
            return File (String ("~/Videos"));
        case SpecialLocation::userPicturesDirectory:
            return File (String ("~/Pictures"));
        case SpecialLocation::userApplicationDataDirectory:
            return File (String ("~/.config"));
        case SpecialLocation::commonApplicationDataDirectory:
            // Installed as <prefix>/bin/<program>: the system-wide data lives in <prefix>/share.
            return getSpecialLocation (SpecialLocation::currentExecutableFile)
                .getParentDirectory()
                .getParentDirectory()
                .getChildFile (String ("share"));
        case SpecialLocation::commonDocumentsDirectory:
            return File (String ("~/.local/share"));
        case SpecialLocation::globalApplicationsDirectory:
            return File (String ("/usr"));
        case SpecialLocation::tempDirectory:
        {
            auto const name = getSpecialLocation (SpecialLocation::currentExecutableFile).getFileName (false);
            // For a program file named "app.bin" this is "~/.cache/app". The folder is created on
            // request, and the outcome of that is not passed on.
            File const temp (String ("~/.cache/") + name);
            temp.createDirectory();
            return temp;
        }
        case SpecialLocation::currentExecutableFile:
        case SpecialLocation::invokedExecutableFile:
            return MacFileHelper::getExecutableFile();
        case SpecialLocation::currentApplicationFile:
        {
            auto const executable = getSpecialLocation (SpecialLocation::currentExecutableFile);
            auto const folder = executable.getParentDirectory();
            // In a macOS bundle the executable lies in X.app/Contents/MacOS, so two levels above
            // that folder is X.app. Elsewhere the executable itself is the application file.
            if (endsWith (bytesOf (folder.getFullPath()), "Contents/MacOS"))
                return folder.getParentDirectory().getParentDirectory();
            return executable;
        }
        case SpecialLocation::currentWorkingDirectory:
            return getCurrentWorkingDirectory();
        case SpecialLocation::hostApplicationPath:
        {
            std::vector<char> buffer (8192, '\0');
            auto const n = readlink ("/proc/self/exe", buffer.data(), 8192);
            // readlink adds no terminating zero. The buffer starts as zeros, so a result shorter
            // than it is terminated; a full buffer may hold a cut path and is refused.
            if (n < 0 || n >= 8192)
                return File (String::empty);
            return File (String (buffer.data()));
        }
        default:
            return File::null;
    }
}

File File::getCurrentWorkingDirectory()
{
    std::string path;
    if (! readWorkingDirectory (path))
        return File::null;
    return File (textOf (path));
}

String File::addTrailingSeparator (String const& text)
{
    // Empty text does not end with the separator, so it becomes "/".
    if (text.endsWith (separatorString))
        return text;
    return text + separatorString;
}

String File::replacePathPlaceholders (String const& text)
{
    if (text.isNull())
        return text;
    auto const bytes = bytesOf (text);
    // A placeholder counts only at the very start, and only one is replaced.
    if (! startsWith (bytes, "${"))
        return text;
    auto const close = bytes.find ('}');
    if (close == std::string::npos)
        return text;

    auto const value = SpecialLocation::fromSymbol (textOf (bytes.substr (0, close + 1)));
    auto const location = getSpecialLocation (value);
    // A symbol that names nothing (or a location that cannot be found) gives the null path
    // rather than a made-up path beginning with the rest of the text.
    if (location.getFullPath().isNull())
        return String::null;
    // The rest is joined without adding a separator, so "${home}/x" brings its own slash.
    return textOf (bytesOf (location.getFullPath()) + bytes.substr (close + 1));
}

String File::getAbsolutePath (String const& text)
{
    if (text.isNullOrEmpty())
        return String::empty;

    auto path = bytesOf (text);
    if (path == "~" || startsWith (path, "~/"))
    {
        // Keeps what follows the '~', so with the home "/home/u", "~/x" becomes "/home/u/x".
        path = bytesOf (getSpecialLocation (SpecialLocation::userHomeDirectory).getFullPath()) + path.substr (1);
    }
    else if (path[0] == '~')
    {
        auto const slash = path.find ('/');
        auto const user = path.substr (1, slash == std::string::npos ? std::string::npos : slash - 1);
        std::string home;
        // For a user that cannot be found the text stays as it is, with its '~'.
        if (lookUpHomeOfUser (user.c_str(), home))
            path = withTrailingSeparator (home) + (slash == std::string::npos ? std::string() : path.substr (slash));
    }
    else if (path[0] != '/')
    {
        auto const directory = getCurrentWorkingDirectory();
        // Going through getChildFile resolves leading "./" and "../" steps. If the working
        // directory cannot be read, the path stays relative.
        if (! directory.getFullPath().isNull())
            path = bytesOf (directory.getChildFile (text).getFullPath());
    }

    // The size check keeps the root as "/". Dropping the other trailing slashes lets "/a/" and
    // "/a" compare equal and gives getFileName a name to return.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return textOf (path);
}
} // namespace Corvane
