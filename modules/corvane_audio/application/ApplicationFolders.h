#pragma once

#include <corvane_core/files/File.h>

namespace Corvane
{

/** Where an application's files live on this platform, below the platform folders of the core
    library's special locations. Nothing here creates folders or looks for files, except where said.

    - user documents: "${documents}" (~/Documents); banks, manual and bindings live below it;
    - shared documents: a per-user private folder (~/.local/share) for service and cache files;
    - system resources: the "Resources" folder found relative to the executable: beside it in a build
      tree, otherwise below the system-wide application data ("<prefix>/share") of an installation.
*/
class ApplicationFolders
{
public:
    /** The user's documents folder followed by relativePath (which starts with "/"). */
    static File getUserDocumentsFile (const String& relativePath);

    /** The per-user shared documents folder followed by relativePath (which starts with "/"). */
    static File getSharedDocumentsFile (const String& relativePath);

    /** "<executable folder>/<folderName>" when that folder exists; otherwise the system-wide application
        data folder followed by productPath, "/" and folderName. */
    static File getSystemResourcesFolder (const String& productPath, const String& folderName);

private:
    ApplicationFolders() = delete;
};

} // namespace Corvane
