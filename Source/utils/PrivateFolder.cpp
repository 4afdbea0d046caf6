#include "utils/PrivateFolder.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Gives the path the mode when it is of the wanted type, belongs to this user and has other bits; a symbolic
    link is not followed. Returns whether it now has exactly that mode. */
bool restrict (const juce::File& path, mode_t type, mode_t mode)
{
    const auto* name = path.getFullPathName().toRawUTF8();
    struct stat info {};
    if (::lstat (name, &info) != 0 || (info.st_mode & S_IFMT) != type)
        return false;
    if ((info.st_mode & 07777) == mode)
        return true;
    return info.st_uid == ::geteuid() && ::chmod (name, mode) == 0;
}

/** Makes a folder and any missing parents (parents as the umask allows, the folder with mode). Another
    process making the same folders at the same moment is no failure: each level made by either is taken. */
bool makeFolder (const juce::File& folder, mode_t mode)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent != folder && ! makeFolder (parent, 0777))
        return false;
    return ::mkdir (folder.getFullPathName().toRawUTF8(), mode) == 0 || (errno == EEXIST && folder.isDirectory());
}
} // namespace

bool ensurePrivateFolder (const juce::File& folder)
{
    if (! makeFolder (folder, 0700))
        return false;
    restrict (folder, S_IFDIR, 0700);
    return true;
}

bool makeFilePrivate (const juce::File& file)
{
    return restrict (file, S_IFREG, 0600);
}
