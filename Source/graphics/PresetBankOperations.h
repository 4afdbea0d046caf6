#pragma once

#include <corvane_audio/programs/ProgramBankAggregator.h>
#include <corvane_core/files/File.h>
#include <corvane_core/files/FileLock.h>
#include <corvane_core/values/Result.h>

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>

class QRVVelmoraQJAudioApplication;

/** The file and bank-list side of the editor's preset and bank operations (the editor adds the dialogs).

    Every bank is one file "<bank name>.bank" directly inside the banks folder. Other running instances may
    share the folder, so every change holds the folder's lock file ".banks.lock" (an advisory flock, also
    honoured across a network share) while it reads the bank's file again, applies the change to what it
    read and writes the result back through an atomic replace (temporary file, fsync, rename); presets
    another instance stores meanwhile survive. Only after a successful write does the in-memory bank list
    change. A bank file that exists but cannot be opened (no permission, not a plain file) is never
    written over: the operation is refused and names the file. One whose content holds no bank of this
    product is kept beside it as a numbered backup ("<name>.bank.bak", then ".bak.2", ...; an earlier
    backup is never replaced) before it is overwritten.

    Bank names become file names: a name holding '/', '\', NUL or a control character, or beginning with
    '~' or '.', is refused before any file is touched.

    Message thread only; the bank list is the processor's. */
class PresetBankOperations
{
public:
    /** What an operation did. `message` holds the error text to show for the failures. */
    /** How long an operation waits for the banks folder's lock on the message thread before it gives up
        and reports `busy`: short enough that the window never seems to hang. */
    static constexpr int defaultLockTimeoutMilliseconds = 200;

    struct Outcome
    {
        enum Kind
        {
            done,          ///< the change is on disk and in the bank list
            unchanged,     ///< nothing to do (same name, precondition not met)
            emptyName,     ///< the name is empty after trimming
            invalidName,   ///< the bank name cannot become a file name
            nameTaken,     ///< a bank of that name exists (in the list or as a file)
            otherInstance, ///< the preset name is taken only in the file: another instance stored it
            writeFailed,   ///< a file could not be written or read (nothing changed in memory or on disk)
            removeFailed,  ///< a file could not be removed (nothing changed in memory)
            busy           ///< another instance held the banks past the wait (nothing changed; may be retried)
        };

        Kind kind = done;
        juce::String message;

        bool succeeded() const { return kind == done; }
    };

    /** lockTimeout: how long an operation waits for another instance that holds the banks folder's lock. */
    PresetBankOperations (QRVVelmoraQJAudioApplication& application, Corvane::File banksFolder,
                          int lockTimeoutMilliseconds = defaultLockTimeoutMilliseconds);

    /** The typed name with leading and trailing blanks removed (other white space stays). */
    static Corvane::String trimName (const juce::String& typed);
    /** Empty when the bank name may become a file name, otherwise the refusal text. */
    static juce::String checkBankName (const Corvane::String& name);
    /** The bank's file, or a file with an empty path when the name cannot be a file name. */
    Corvane::File getBankFile (const Corvane::String& bankName) const;
    const Corvane::File& getBanksFolder() const { return folder; }

    /** Whether the banks folder holds a file of that bank's name in any letter case (a file left by a bank
        that failed to load, or one another instance has just made). */
    bool bankFileExists (const Corvane::String& bankName) const;
    /** Whether the in-memory bank at index holds a preset of that name (ignoring case). */
    bool bankHoldsPreset (int bankIndex, const Corvane::String& name);

    // Preset operations on the current preset of the current bank.
    Outcome addPreset (const Corvane::String& name);
    Outcome savePreset();
    Outcome savePresetIntoBank (int bankIndex, const Corvane::String& name);
    Outcome renamePreset (const Corvane::String& name);
    Outcome removePreset();
    void revertPreset();
    void copyPresetToClipboard() const;
    bool pastePresetFromClipboard();

    // Bank operations.
    Outcome addBank (const Corvane::String& name);
    Outcome renameBank (const Corvane::String& name);
    Outcome removeBank();

    /** The error texts the window shows (folder = the banks folder's full path). */
    static juce::String emptyPresetNameText() { return "Preset name cannot be empty."; }
    static juce::String emptyBankNameText() { return "Bank name cannot be empty."; }
    static juce::String bankNameTakenText (const Corvane::String& name);
    static juce::String presetStoredByOtherInstanceText (const Corvane::String& name);
    juce::String presetNotSavedText() const;
    juce::String presetNotRemovedText() const;
    juce::String bankNotSavedText() const;
    juce::String bankNotDeletedText() const;
    /** The error text for what failed ("saving the preset" ...), from the system's reason: a full disk,
        another instance holding the banks (ETIMEDOUT) and a folder that cannot be written (read-only, no
        permission: with the system's reason) say so; everything else points at the folder's permissions. */
    juce::String errorText (const char* what, const Corvane::Result& reason) const;
    /** The text for a bank file that exists but cannot be opened. */
    static juce::String bankUnreadableText (const Corvane::File& file);
    /** The text for a new preset refused because its bank holds BankFileLimits::maximumPrograms already. */
    static juce::String bankFullText();
    /** The text for a bank file beyond the bounds of a bank file (BankFileLimits), with the reason. */
    static juce::String bankRefusedText (const Corvane::File& file, const Corvane::String& reason);

    /** Reads again the file of every bank in the list that changed on disk since this object last saw it
        (another instance saved into it): the bank then holds the file's presets, in the file's order, and
        keeps its current preset; the running preset of the current bank stays as it is (with its unsaved
        changes, or as a temporary preset, appended when the file lacks it). A missing, unreadable or
        foreign file, or one beyond the bounds of a bank file, leaves its bank as it is. The editor calls it
        each time the preset menu opens; the first call reads every bank file once. Returns how many banks
        were read again. */
    int refreshBanksFromFiles();
    /** Adds to the end of the list the banks of the folder's bank files that no bank of the list owns (put
        there by the player or another instance while the application runs), in the order of the scan at
        start; a file that holds no bank, lies beyond the bounds of a bank file or holds a bank whose name
        is taken stays out, and is looked at again only once it changes. The editor calls it each time the
        preset menu opens. Returns how many banks were added. */
    int listNewBankFiles();

private:
    /** What tells one state of a file from another (0s: no file). */
    struct FileStamp
    {
        unsigned long long device = 0, inode = 0;
        long long size = -1, seconds = 0, nanoseconds = 0;
        bool exists() const { return size >= 0; }
        bool operator== (const FileStamp& o) const
        {
            return device == o.device && inode == o.inode && size == o.size && seconds == o.seconds
                   && nanoseconds == o.nanoseconds;
        }
    };
    static FileStamp stampOf (const Corvane::File& file);
    /** memory takes the content of work, as read from the bank's file and changed: the file's presets in its
        order. running (null, or a preset of memory) is kept as it is and stays current; without it the
        preset of memory's current name stays current. Notes the file's stamp as seen. */
    void adoptFileContent (Corvane::ProgramBank& memory, const Corvane::ProgramBank& work,
                           const Corvane::Program* running);

    /** Reads the bank's file into work (a copy of memory when the file is missing or foreign; a missing
        file is first written from memory, a foreign one kept as a numbered backup), then sets work's
        current index to 0 and brings it to the latest version. Call with the folder lock held. A failure
        (of kind, with what in its text) when the file cannot be opened or a needed write failed. */
    Outcome readForUpdate (Corvane::ProgramBank& memory, Corvane::ProgramBank& work, Outcome::Kind kind,
                           const char* what);
    Corvane::Result writeBank (const Corvane::ProgramBank& bank, const Corvane::File& file);
    /** The folder's lock, or null with failure set (kind, what) when it cannot be had. */
    std::unique_ptr<Corvane::FileLock> lockFolder (Outcome& failure, Outcome::Kind kind, const char* what) const;

    Outcome newPresetInto (int bankIndex, const Corvane::String& name, bool intoCurrent);
    Outcome failure (Outcome::Kind kind, juce::String message) const;
    Outcome checkNewBankName (const Corvane::String& name, int ignoredBank) const;

    QRVVelmoraQJAudioApplication& app;
    Corvane::File folder;
    int lockTimeout;
    std::map<std::string, FileStamp> seenFiles;
};
