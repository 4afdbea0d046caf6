#include "utils/PrivateFolder.h"

#include <sys/stat.h>

bool ensurePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    folder.getParentDirectory().createDirectory();
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    return folder.isDirectory();
}
