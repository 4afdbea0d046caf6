#include "utils/PrivateFolder.h"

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
} // namespace

bool ensurePrivateFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
    {
        folder.getParentDirectory().createDirectory();
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    }
    if (! folder.isDirectory())
        return false;
    restrict (folder, S_IFDIR, 0700);
    return true;
}

bool makeFilePrivate (const juce::File& file)
{
    return restrict (file, S_IFREG, 0600);
}
