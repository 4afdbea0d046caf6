/*
 * Builds application paths by appending a relative path to a platform folder; only the resources
 * lookup touches the disk, to prefer a folder beside the executable.
 */
#include <corvane_audio/application/ApplicationFolders.h>

namespace Corvane
{

namespace
{
File below (File::SpecialLocation::Value location, const String& relativePath)
{
    // Plain text concatenation with no separator added, so relativePath has to bring its own
    // leading "/".
    return File (File::getSpecialLocation (location).getFullPath() + relativePath);
}
} // namespace

File ApplicationFolders::getUserDocumentsFile (const String& relativePath)
{
    return below (File::SpecialLocation::userDocumentsDirectory, relativePath);
}

File ApplicationFolders::getSharedDocumentsFile (const String& relativePath)
{
    return below (File::SpecialLocation::commonDocumentsDirectory, relativePath);
}

File ApplicationFolders::getSystemResourcesFolder (const String& productPath, const String& folderName)
{
    const File beside = File::getSpecialLocation (File::SpecialLocation::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile (folderName);
    if (beside.existsAsDirectory())
        return beside;

    // The installed location is returned without checking that it exists. productPath needs a
    // leading "/", as it is appended directly.
    return below (File::SpecialLocation::commonApplicationDataDirectory, productPath + "/" + folderName);
}

} // namespace Corvane
