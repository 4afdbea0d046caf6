/*
 * Compares two files by kind first and by name second. Both methods query the file system on each
 * call, so a result can change when a path is created, removed or replaced between calls.
 */
#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>

namespace Corvane
{
namespace
{
bool isExistingFile (File const& f)
{
    return f.exists() && ! f.isDirectory();
}

bool isExistingDirectory (File const& f)
{
    return f.exists() && f.isDirectory();
}
} // namespace

int File::CaseInsensitiveTypeAndNameComparator::compare (File const& a, File const& b) const
{
    if (isExistingFile (a) && isExistingDirectory (b))
        return 1;
    if (isExistingFile (b) && isExistingDirectory (a))
        return -1;
    // Reached for two of the same kind, or when either does not exist.
    return a.getFileName (true).compareToIgnoreCase (b.getFileName (true));
}

bool File::CaseInsensitiveTypeAndNameComparator::equals (File const& a, File const& b) const
{
    if ((isExistingFile (a) && isExistingDirectory (b)) || (isExistingDirectory (a) && isExistingFile (b)))
        return false;
    return a.getFileName (true).equalsIgnoreCase (b.getFileName (true));
}
} // namespace Corvane
