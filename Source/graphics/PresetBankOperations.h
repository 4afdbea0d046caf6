#pragma once

#include <corvane_audio/programs/ProgramBankAggregator.h>
#include <corvane_core/files/File.h>

#include <juce_core/juce_core.h>

class QRVVelmoraQJAudioApplication;

/** The file and bank-list side of the editor's preset and bank operations (the editor adds the dialogs).

    Every bank is one file "<bank name>.bank" directly inside the banks folder. Other running instances may
    share the folder, so every change of an existing bank reads its file again, applies the change to what
    it read and writes the result back through an atomic replace (temporary file, fsync, rename); presets
    another instance stored meanwhile survive. Only after a successful write does the in-memory bank list
    change. A bank file that cannot be read, or holds no bank of this product, is kept beside it as
    "<name>.bank.bak" before it is overwritten.

    Bank names become file names: a name holding '/', '\', NUL or a control character, or beginning with
    '~' or '.', is refused before any file is touched.

    Message thread only; the bank list is the processor's. */
class PresetBankOperations
{
public:
    /** What an operation did. `message` holds the error text to show for the failures. */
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
            writeFailed,   ///< a file could not be written (nothing changed in memory)
            removeFailed   ///< a file could not be removed (nothing changed in memory)
        };

        Kind kind = done;
        juce::String message;

        bool succeeded() const { return kind == done; }
    };

    PresetBankOperations (QRVVelmoraQJAudioApplication& application, Corvane::File banksFolder);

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

private:
    /** Reads the bank's file into work (a copy of memory when the file is missing, unreadable or foreign;
        a missing file is first written from memory, an unreadable one kept as ".bak"), then sets work's
        current index to 0 and brings it to the latest version. False when a needed file write failed. */
    bool readForUpdate (Corvane::ProgramBank& memory, Corvane::ProgramBank& work);
    bool writeBank (const Corvane::ProgramBank& bank, const Corvane::File& file);
    Outcome newPresetInto (int bankIndex, const Corvane::String& name, bool intoCurrent);
    Outcome failure (Outcome::Kind kind, juce::String message) const;
    Outcome checkNewBankName (const Corvane::String& name, int ignoredBank) const;

    QRVVelmoraQJAudioApplication& app;
    Corvane::File folder;
};
