#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/text/String.h>
#include <corvane_core/values/Result.h>

namespace Corvane
{
/** The one way to rewrite a whole file so that it is never left half-written.

    Every writer of banks, presets, MIDI bindings, settings and other stored documents goes
    through here instead of truncating and rewriting the file in place:

    1. the new content goes into a fresh temporary file in the same folder, created private and locked
       before anybody can see it: an unnamed file (O_TMPFILE) that gets its name ".<name>.XXXXXX" only
       once it is complete, or where the file system has no unnamed files, a named one that is locked at
       once and given up for another name when a cleaner removed it before the lock;
    2. the temporary file gets the final permission bits, is flushed and fsync'ed, and closed,
       each step checked;
    3. it is renamed over the original, which the system does in one step: readers see either the
       old content or the new, and a crash or full disk leaves the old file untouched;
    4. the folder is synced so that the rename itself survives a power cut (best effort).

    While it has a name the temporary file is locked (flock) by its writer, through a descriptor that no
    child process inherits, so a temporary left by a writer
    that died (killed mid-save) can be told from one being written: removeStaleTemporaries removes the
    first kind only.

    On any failure the temporary file is removed, the original stays as it was, and the result
    carries the system's message (code 0). Missing parent folders are created. When the target is
    a symbolic link, the file it points to is replaced and the link is kept.

    Permission bits: keepMode keeps those of an existing file (0666 less the umask for a new one); pass 0600 for a
    file that holds secrets.
*/
class FileReplacer
{
public:
    static constexpr int keepMode = -1;

    /** Replaces the file's content with size bytes. */
    static Result replaceWithData (File const& target, void const* data, long long size, int mode = keepMode);

    /** Replaces the file's content with the text, stored as OutputStream::write (String const&)
        stores it: every lone line feed becomes carriage return plus line feed. */
    static Result replaceWithText (File const& target, String const& text, int mode = keepMode);

    /** Writes a new file the same safe way, but never replaces one: when the target exists, also when
        another process created it after the caller looked, nothing is written and the result is the
        system's "File exists" error. */
    static Result createWithData (File const& target, void const* data, long long size, int mode = keepMode);
    static Result createWithText (File const& target, String const& text, int mode = keepMode);

    /** Removes the temporaries that writers which died left in the folder for files whose names end in
        nameSuffix (a whole name like "Bindings.dvmb", or ".bank" for every bank): entries named
        "." + <name> + "." + six letters or digits that no living writer holds. Nothing else is touched.
        Returns how many were removed. */
    static int removeStaleTemporaries (File const& folder, String const& nameSuffix);

    /** Whether the file name has the form of a temporary this class makes for a name ending in nameSuffix. */
    static bool isTemporaryName (String const& fileName, String const& nameSuffix);

    /** The same for the numbered backups (writeNumberedBackup) of files whose names end in nameSuffix: the
        temporaries of "<name>.bak", "<name>.bak.2", "<name>.bak.3" ... */
    static int removeStaleBackupTemporaries (File const& folder, String const& nameSuffix);
    static bool isBackupTemporaryName (String const& fileName, String const& nameSuffix);

    /** Keeps a copy of size bytes as a backup of the target beside it: "<name>.bak", or when that exists
        "<name>.bak.2", "<name>.bak.3" and so on; an earlier backup is never replaced. The backup has the
        target's permission bits (those of a new file when the target is gone). On success backup names the
        file written. */
    static Result writeNumberedBackup (File const& target, void const* data, long long size, File* backup = nullptr);

    /** For tests: where a writer stands when the hook runs. created: the temporary exists and is neither
        locked nor named by this class yet; named: it is complete, locked and named, just before it takes
        the target's name. */
    enum class TestStage
    {
        created,
        named
    };
    using TestHook = void (*) (File const& folder, TestStage stage, void* context);
    /** For tests: runs hook at each stage of every write in the process (null: none). */
    static void setTestHook (TestHook hook, void* context);
    /** For tests: false makes writers work as on a file system without unnamed files. */
    static void setUnnamedTemporariesForTesting (bool allowed);

private:
    static int removeStale (File const& folder, String const& nameSuffix, bool (*matches) (String const&, String const&));
    static Result store (File const& target, void const* data, long long size, int mode, bool replace);
    static Result storeText (File const& target, String const& text, int mode, bool replace);
};
} // namespace Corvane
