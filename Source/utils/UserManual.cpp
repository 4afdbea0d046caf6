#include "utils/UserManual.h"

bool UserManual::refresh (const juce::File& installed, const juce::File& userCopy)
{
    const bool current = userCopy.existsAsFile() && userCopy.getSize() == installed.getSize()
                         && userCopy.getLastModificationTime() >= installed.getLastModificationTime();
    if (installed.existsAsFile() && ! current && userCopy.getParentDirectory().createDirectory().wasOk())
    {
        // Written beside and moved into place: an opener never sees half a file.
        const juce::TemporaryFile temporary (userCopy);
        if (installed.copyFileTo (temporary.getFile()))
            temporary.overwriteTargetFileWithTemporary();
    }
    return userCopy.existsAsFile();
}
