#pragma once

#include <corvane_core/text/String.h>
#include <corvane_core/values/Result.h>

namespace juce
{
class File;
}

namespace Corvane
{
class FileIterator;

/** An absolute POSIX path, held as text, that answers questions about the file it names.

    A path becomes a File through one road: a leading placeholder such as "${documents}" is
    replaced by the folder it names, then the text is made absolute ("~" and "~user" under the
    home folders, relative text under the working directory) and trailing separators are cut.
    Nothing else is normalised: ".." inside the text stays as written, so that stored paths come
    back exactly as they were saved. Answers are never cached; every query asks the file system.

    There are three special forms: the null path (File(), File::null, a placeholder that names
    nothing), the empty path (built from empty text) and an unresolved "~user" text.
    Every query on the null or empty path answers false without asking the system.

    Failures come back as Results with code 0 and the C library's message (strerror).
*/
class File
{
public:
    /** The well-known folders and files, with the placeholder symbols that stored paths may begin with.

        On Linux: home is $HOME (else the user database); documents, desktop, music, videos and
        pictures are ~/Documents, ~/Desktop, ~/Music, ~/Videos and ~/Pictures; user application
        data is ~/.config; the shared documents folder is ~/.local/share (private to the user);
        the system-wide application data is the "share" folder beside the executable's folder
        (<prefix>/share for <prefix>/bin/program); programs is /usr; temp is ~/.cache/<program>.
    */
    class SpecialLocation
    {
    public:
        enum Value : int
        {
            none = -1,
            userHomeDirectory = 0,           ///< "${home}"
            userDocumentsDirectory = 1,      ///< "${documents}"
            userDesktopDirectory = 2,        ///< "${desktop}"
            userMusicDirectory = 3,          ///< "${music}"
            userMoviesDirectory = 4,         ///< "${videos}"
            userPicturesDirectory = 5,       ///< "${pictures}"
            userApplicationDataDirectory = 6,   ///< "${user_application_data}"
            commonApplicationDataDirectory = 7, ///< "${common_application_data}"
            commonDocumentsDirectory = 8,    ///< no placeholder
            globalApplicationsDirectory = 9, ///< "${programs}"
            tempDirectory = 10,              ///< "${temp}", created whenever it is resolved
            currentExecutableFile = 11,      ///< "${current_executable_file}"
            currentApplicationFile = 12,     ///< "${current_application_file}"
            currentWorkingDirectory = 13,    ///< "${current_working_directory}"
            invokedExecutableFile = 14,      ///< "${invoked_executable_file}"
            hostApplicationPath = 15         ///< "${host_application_path}"
        };

        /** The value whose placeholder equals the text exactly (case matters), or none (-1). */
        static Value fromSymbol (String const& symbol);
    };

    class CaseInsensitiveTypeAndNameComparator;

    /** The null path. */
    File() = default;

    /** getAbsolutePath (replacePathPlaceholders (text)). The text must not be null. */
    File (String const& text);

    /** The JUCE file's full path, taken as it is (it is already absolute). */
    File (juce::File const& file);

    File (File const&) = default;
    File& operator= (File const&) = default;
    ~File() = default;

    /** False when either path is null; otherwise byte-for-byte equality of the two paths. */
    bool operator== (File const& other) const;
    bool operator!= (File const& other) const { return ! operator== (other); }

    String const& getFullPath() const { return fullPath; }

    /** A juce::File of this path (the null path gives JUCE's file for empty text). */
    juce::File toJuceFile() const;

    //==============================================================================
    /** The path can be reached (access F_OK; links are followed, so a dangling link does not exist). */
    bool exists() const;
    /** stat succeeds and says directory. */
    bool isDirectory() const;
    /** exists() and not isDirectory(). */
    bool isFile() const;
    bool existsAsFile() const { return isFile(); }
    bool existsAsDirectory() const;
    /** The file name (with extension) begins with '.'. */
    bool isHidden() const;

    /** The last component; without the extension unless keepExtension. "<null>" for the null path. */
    String getFileName (bool keepExtension = true) const;
    /** The text after the last '.' of the last component (with the dot when keepDot), or empty. */
    String getFileExtension (bool keepDot = false) const;
    /** The path up to its last separator; "/" is its own parent. */
    File getParentDirectory() const;
    /** A path below this one; a child beginning with "/" or "~" stands alone; leading "./" and "../" are resolved. */
    File getChildFile (String const& child) const;

    //==============================================================================
    /** Makes an empty file (mode 0644 less the umask), creating missing parent folders.
        An existing file is left alone ("File already exists"). */
    Result create() const;
    /** The same with the given permission bits (less the umask), e.g. 0600 for a file that will hold secrets.
        An existing file keeps its bits: write secrets with FileReplacer and mode 0600 to be sure of them. */
    Result createWithMode (int mode) const;

    /** Makes this folder and its missing parents (mode 0777 less the umask). */
    Result createDirectory() const;
    /** The same with the given permission bits (less the umask) for every folder it makes,
        e.g. 0700 for a private folder. Folders that already exist keep their bits. */
    Result createDirectoryWithMode (int mode) const;

    /** Deletes one file, link or empty folder (never recursive). Succeeds only when the path is
        gone afterwards; a missing path is already gone ("OK"). Otherwise the system's message. */
    Result remove() const;

    /** A walker over this directory, or over this path's parent when it is not an existing directory. */
    FileIterator iterator() const;

    //==============================================================================
    static File getSpecialLocation (SpecialLocation::Value value);
    static File getCurrentWorkingDirectory();
    static String getAbsolutePath (String const& text);
    static String replacePathPlaceholders (String const& text);
    static String addTrailingSeparator (String const& text);
    /** mkdir of the text (spaces trimmed at both ends) with mode 0777. */
    static Result createDirectory (String const& text);

    static const File null;
    static const String separatorString;

private:
    Result createDirectoryInternal (int mode) const;
    Result createInternal (int mode) const;
    static Result createDirectoryInternal (String const& text, int mode);
    static String getHomeDirectoryText();

    String fullPath;
};
} // namespace Corvane
