/*
 * Keeps the banks in memory and their files in one folder in step while other instances may use
 * the same folder. Commands that store, rename or remove a preset, or rename a bank, take the
 * folder lock, read the file into a work copy, change and write that copy, and then bring the list
 * in memory into line. A map of file stamps records which state of a file was last looked at, so
 * the two refresh methods read only files that have changed since. Commands report through an
 * Outcome made of a kind and a text.
 */
#include "graphics/PresetBankOperations.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/Clipboard.h"

#include <corvane_audio/programs/BankFileLimits.h>
#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>
#include <corvane_core/files/FileIterator.h>
#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/memory/Singleton.h>
#include <corvane_core/streams/FileInputStream.h>
#include <corvane_core/text/JuceStringConversion.h>

#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <vector>

using Corvane::File;
using Corvane::FileLock;
using Corvane::Program;
using Corvane::ProgramBank;
using Corvane::String;
using Corvane::Variant;

namespace
{
const String bankExtension (".bank");

// The general wording for errors without a more exact cause. The argument must complete "Error
// while", as "saving the bank" does.
juce::String folderErrorText (const char* what, const File& folder)
{
    return juce::String ("Error while ") + what
           + ".\nPlease check your user permissions for the bank folder:\n\n" + folder.getFullPath().toJuceString();
}

/** The whole file as raw bytes; false when it cannot be opened (or is no plain file: a FIFO would block). */
bool readBytes (const File& file, std::vector<char>& bytes)
{
    // stat follows symbolic links, so a link that leads to a regular file is accepted.
    struct stat info {};
    if (stat (file.getFullPath().getCharPointer(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    Corvane::FileInputStream in (file);
    if (! in.isOpen())
        return false;
    const long long total = in.getTotalLength();
    // A reported length of zero counts as a successful read and leaves the buffer empty. A read
    // that returns fewer bytes than the reported length counts as a failure, so a truncated read
    // is not passed on as the whole file.
    bytes.resize (static_cast<size_t> (total > 0 ? total : 0));
    return total <= 0 || in.read (bytes.data(), total) == total;
}

/** Reads a bank file into bank; false when it cannot be opened, lies beyond the bounds of a bank file or
    holds no bank of ours. */
bool readBank (const File& file, ProgramBank& bank)
{
    // The size is checked before the bytes are loaded, so a file beyond the limit is never brought
    // into memory.
    if (! Corvane::BankFileLimits::checkSize (file).isNullOrEmpty())
        return false;
    std::vector<char> bytes;
    if (! readBytes (file, bytes))
        return false;
    Variant json (Variant::objectType);
    const String text (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())).toRawUTF8());
    // The conditions run from left to right: the number of programs is checked on the parsed tree
    // before a bank is built from it. Callers pass a scratch bank and drop it when the result is
    // false.
    return Corvane::JSONParser::parse (text, json).isOK() && Corvane::BankFileLimits::checkPrograms (json).isNullOrEmpty()
           && bank.fromJSON (json, nullptr).isOK();
}
} // namespace

PresetBankOperations::PresetBankOperations (QRVVelmoraQJAudioApplication& application, File banksFolder,
                                            int lockTimeoutMilliseconds)
    : app (application), folder (std::move (banksFolder)), lockTimeout (lockTimeoutMilliseconds)
{
}

//==============================================================================
String PresetBankOperations::trimName (const juce::String& typed)
{
    return Corvane::juce_ext::fromJuceString (typed).trim (L' ');
}

// Returns the reason for a refusal, or an empty text for a usable name. The name becomes part of a
// file name, so path separators have to be kept out of it.
juce::String PresetBankOperations::checkBankName (const String& name)
{
    const juce::String text = name.toJuceString();
    if (text.isEmpty())
        return emptyBankNameText();
    if (text.startsWithChar ('~') || text.startsWithChar ('.'))
        return "Bank name cannot begin with '~' or '.'.";
    // NUL cannot pass through the text types; it stops the name and is caught by the length check.
    if (static_cast<int> (name.length()) != text.length())
        return "Bank name cannot contain '/', '\\' or control characters.";
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        // The limit is exclusive: a tab (0x09) is refused, while a space (0x20) passes.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return "Bank name cannot contain '/', '\\' or control characters.";
    }
    return {};
}

// An unusable name gives a File with an empty path instead of an error. Callers must test for that
// path before they touch the disk, also for banks already in the list.
File PresetBankOperations::getBankFile (const String& bankName) const
{
    if (! checkBankName (bankName).isEmpty())
        return File();
    return folder.getChildFile (bankName + bankExtension);
}

// Scans the folder instead of testing one path, because bank names are compared without regard to
// case: on a case-sensitive file system "Rock.bank" and "rock.bank" are two files, yet they count
// as the same name here.
bool PresetBankOperations::bankFileExists (const String& bankName) const
{
    const String fileName = bankName + bankExtension;
    if (! folder.existsAsDirectory())
        return false;
    for (Corvane::FileIterator it = folder.iterator(); it.hasNext();)
    {
        const File entry = it.next();
        // An entry without a path ends the scan, and the name then counts as not found.
        if (entry.getFullPath().isNull())
            break;
        if (entry.getFileName (true).equalsIgnoreCase (fileName))
            return true;
    }
    return false;
}

bool PresetBankOperations::bankHoldsPreset (int bankIndex, const String& name)
{
    const ProgramBank* bank = app.getProgramBanks().getProgramBank (bankIndex);
    return bank != nullptr && bank->containsProgram (name);
}

//==============================================================================
juce::String PresetBankOperations::bankNameTakenText (const String& name)
{
    return "A Bank named '" + name.toJuceString()
           + "' already exists, please remove it and try again or choose another name.";
}

juce::String PresetBankOperations::presetStoredByOtherInstanceText (const String& name)
{
    return "A preset named '" + name.toJuceString()
           + "' has already been stored by another instance, please choose another name.";
}

juce::String PresetBankOperations::presetNotSavedText() const { return folderErrorText ("saving the preset", folder); }
juce::String PresetBankOperations::presetNotRemovedText() const { return folderErrorText ("removing the preset", folder); }
juce::String PresetBankOperations::bankNotSavedText() const { return folderErrorText ("saving the bank", folder); }
juce::String PresetBankOperations::bankNotDeletedText() const { return folderErrorText ("deleting the bank", folder); }

juce::String PresetBankOperations::bankUnreadableText (const File& file)
{
    return "The bank file cannot be read, so it was left as it is and nothing was changed:\n\n"
           + file.getFullPath().toJuceString();
}

juce::String PresetBankOperations::bankFullText()
{
    return "The bank is full: a bank holds at most " + juce::String (Corvane::BankFileLimits::maximumPrograms)
           + " presets. Please save the preset into another bank.";
}

juce::String PresetBankOperations::bankRefusedText (const File& file, const String& reason)
{
    return "The bank file cannot be loaded, so it was left as it is and nothing was changed:\n\n"
           + file.getFullPath().toJuceString() + "\n\n" + reason.toJuceString();
}

// Picks the text by the system error code: full disk or quota, lock timeout, missing write
// permission. A code outside these groups, such as the EINVAL that writeBank returns for an empty
// path, ends in the general folder text.
juce::String PresetBankOperations::errorText (const char* what, const Corvane::Result& reason) const
{
    using Corvane::SystemResult::isError;
    if (isError (reason, ENOSPC) || isError (reason, EDQUOT))
        return juce::String ("Error while ") + what + ".\nThe disk is full: please free some space and try again.\n\n"
               + folder.getFullPath().toJuceString();
    if (isError (reason, ETIMEDOUT))
        return juce::String ("Error while ") + what
               + ".\nThe banks are in use by another instance of the application. Nothing was changed and "
                 "nothing is lost: please try again in a moment.\n\n"
               + folder.getFullPath().toJuceString();
    if (isError (reason, EACCES) || isError (reason, EPERM) || isError (reason, EROFS))
        return juce::String ("Error while ") + what + ".\nThe bank folder cannot be written: "
               + reason.getMessage().toJuceString() + ".\nPlease check your user permissions for the bank folder:\n\n"
               + folder.getFullPath().toJuceString();
    return folderErrorText (what, folder);
}

PresetBankOperations::Outcome PresetBankOperations::failure (Outcome::Kind kind, juce::String message) const
{
    return Outcome { kind, std::move (message) };
}

// Returns the lock, or null with the refusal filled in. The caller has to keep the returned object
// until its last file access. One lock file serves the whole folder, so changes to two different
// banks also wait for each other.
std::unique_ptr<FileLock> PresetBankOperations::lockFolder (Outcome& refused, Outcome::Kind kind, const char* what) const
{
    auto lock = std::make_unique<FileLock> (folder.getChildFile (".banks.lock"), lockTimeout);
    if (lock->isLocked())
        return lock;
    const bool busy = Corvane::SystemResult::isError (lock->getResult(), ETIMEDOUT);
    // An unusable lock file is reported under the caller's own kind and not as busy, since its
    // text asks the user to remove the file and waiting would not help. Only a timeout on a usable
    // lock file becomes busy.
    if (lock->isLockFileUnusable())
        refused = failure (kind, juce::String ("Error while ") + what + ".\n"
                                     + lock->getResult().getMessage().toJuceString()
                                     + "\nPlease remove it and try again. Nothing was changed.");
    else
        refused = failure (busy ? Outcome::busy : kind, errorText (what, lock->getResult()));
    return nullptr;
}

//==============================================================================
Corvane::Result PresetBankOperations::writeBank (const ProgramBank& bank, const File& file)
{
    // The empty path that getBankFile gives for an unusable name ends here as an error, before
    // anything is serialized or written.
    if (file.getFullPath().isNullOrEmpty())
        return Corvane::SystemResult::forError (EINVAL);
    Variant json (Variant::objectType);
    bank.toJSON (json);
    return Corvane::FileReplacer::replaceWithText (file, Corvane::JSONSerializer::serialize (json));
}

// Fills work with what the file holds now, and must run under the folder lock so that the state
// read is still current when the caller writes. A readable file is parsed into work; a damaged one
// is backed up and replaced by the bank in memory; a missing one is first written from memory.
// After a failure work may be half filled and has to be dropped.
PresetBankOperations::Outcome PresetBankOperations::readForUpdate (ProgramBank& memory, ProgramBank& work,
                                                                   Outcome::Kind kind, const char* what)
{
    const File file = getBankFile (memory.getName());
    if (file.getFullPath().isNullOrEmpty())
        return failure (kind, errorText (what, Corvane::SystemResult::forError (EINVAL)));

    struct stat info {};
    // Only ENOENT counts as a missing file. With another error, such as EACCES, the file is
    // treated as present and has to pass the checks below, so a file that cannot be examined is
    // not taken for a missing one and written anew.
    if (stat (file.getFullPath().getCharPointer(), &info) == 0 || errno != ENOENT)
    {
        // The file is there: what cannot be opened, or lies beyond a bank file's bounds, is never written over.
        const String tooLarge = Corvane::BankFileLimits::checkSize (file);
        if (! tooLarge.isNullOrEmpty())
            return failure (kind, bankRefusedText (file, tooLarge));
        std::vector<char> bytes;
        if (! readBytes (file, bytes))
            return failure (kind, bankUnreadableText (file));
        Variant json (Variant::objectType);
        const String text (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())).toRawUTF8());
        const bool parsed = Corvane::JSONParser::parse (text, json).isOK();
        // The number of programs can be checked only on a parsed tree. Text that does not parse
        // skips this refusal and goes on to the backup below.
        const String tooMany = parsed ? Corvane::BankFileLimits::checkPrograms (json) : String::empty;
        if (! tooMany.isNullOrEmpty())
            return failure (kind, bankRefusedText (file, tooMany));
        if (! parsed || ! work.fromJSON (json, nullptr).isOK())
        {
            // Keep what the file held before it is overwritten with the in-memory bank.
            work = memory;
            // The backup takes the raw bytes just read, so damaged content is kept exactly. If it
            // cannot be written the command stops here, and the file is not overwritten without a
            // copy.
            const Corvane::Result kept =
                Corvane::FileReplacer::writeNumberedBackup (file, bytes.data(), static_cast<long long> (bytes.size()));
            if (! kept.isOK())
                return failure (kind, errorText (what, kept));
        }
    }
    else
    {
        // The bank in memory is brought up to date and written in full before the caller's own
        // change is made. From here on work and the file agree, as they do after a normal read.
        app.updateProgramBankToLatestVersion (memory);
        const Corvane::Result written = writeBank (memory, file);
        if (! written.isOK())
            return failure (kind, errorText (what, written));
        work = memory;
    }

    // The selection found in the file is not used: a bank with presets starts at the first one,
    // and callers choose the running preset themselves. An empty bank has no index 0 to select.
    if (work.size() > 0)
        work.setDefaultProgramIndex (0);
    app.updateProgramBankToLatestVersion (work);
    return {};
}

PresetBankOperations::FileStamp PresetBankOperations::stampOf (const File& file)
{
    struct stat info {};
    if (file.getFullPath().isNullOrEmpty() || stat (file.getFullPath().getCharPointer(), &info) != 0)
        return {};
    // Device and inode are part of the stamp, so a file put in place of another is noticed even
    // when size and time are the same. The nanoseconds tell apart two writes within one second.
    return FileStamp { static_cast<unsigned long long> (info.st_dev), static_cast<unsigned long long> (info.st_ino),
                       static_cast<long long> (info.st_size), static_cast<long long> (info.st_mtim.tv_sec),
                       static_cast<long long> (info.st_mtim.tv_nsec) };
}

// Replaces the bank in memory with the file's content, except for the running preset, which the
// caller passes when the bank is the current one. A null pointer means that nothing in this bank
// is running.
void PresetBankOperations::adoptFileContent (ProgramBank& memory, const ProgramBank& work, const Program* running)
{
    ProgramBank fresh (work);
    // The pointer may refer to a preset inside memory, which is assigned further down. The flag
    // and the copy are therefore taken first, and the pointer must not be used after that
    // assignment.
    const bool runningModified = running != nullptr && running->isModified();
    if (running != nullptr)
    {
        // The running preset stays as it is in memory (with its unsaved changes, or as a temporary one).
        const Program keep (*running);
        fresh.addProgram (keep, true);
    }
    else if (fresh.size() > 0)
    {
        // The selection is carried over by name, since positions may differ between memory and
        // file: a preset selected at index 2 that the file holds at index 3 gives 3. If the file
        // no longer has it, the first preset is selected.
        const Program* selected = memory.getDefaultProgram();
        const int index = selected != nullptr ? fresh.getProgramIndex (selected->getName()) : -1;
        fresh.setDefaultProgramIndex (index >= 0 ? index : 0);
    }
    memory = fresh;
    if (runningModified && memory.getDefaultProgram() != nullptr)
        memory.getDefaultProgram()->markAsModified(); // copies start unmodified
    // Recording the stamp straight after adopting the content keeps the next refresh from reading
    // this instance's own write as a change from outside.
    const File file = getBankFile (memory.getName());
    if (! file.getFullPath().isNullOrEmpty())
        seenFiles[file.getFullPath().getCharPointer()] = stampOf (file);
}

// Returns how many banks were replaced from their files. It takes no folder lock and writes
// nothing to disk.
int PresetBankOperations::refreshBanksFromFiles()
{
    auto& banks = app.getProgramBanks();
    int refreshed = 0;
    for (int b = 0; b < banks.size(); ++b)
    {
        ProgramBank& bank = banks[b];
        const File file = getBankFile (bank.getName());
        const FileStamp stamp = stampOf (file);
        if (! stamp.exists())
            continue; // a missing file: the bank stays as it is (the next change writes it again)
        FileStamp& seen = seenFiles[file.getFullPath().getCharPointer()];
        if (seen == stamp)
            continue;
        // The stamp is stored before the read is tried. A file that cannot be read, or that holds
        // a bank of another name, is thus tried once and left alone until its stamp changes.
        seen = stamp;
        ProgramBank work (bank);
        if (! readBank (file, work) || ! work.getName().equalsIgnoreCase (bank.getName()))
            continue;
        app.updateProgramBankToLatestVersion (work);
        // Only the current bank has a running preset to protect; for the others the selection is
        // kept by name.
        const bool current = b == banks.getDefaultProgramBankIndex();
        adoptFileContent (bank, work, current ? bank.getDefaultProgram() : nullptr);
        ++refreshed;
    }
    return refreshed;
}

int PresetBankOperations::listNewBankFiles()
{
    if (! folder.existsAsDirectory())
        return 0;
    auto& banks = app.getProgramBanks();
    // Collects the paths that belong to banks in the list, so the scan below can pass over them. A
    // bank whose name gives no usable path adds nothing.
    std::set<std::string> listed;
    for (int b = 0; b < banks.size(); ++b)
    {
        const File file = getBankFile (banks[b].getName());
        if (! file.getFullPath().isNullOrEmpty())
            listed.insert (file.getFullPath().getCharPointer());
    }

    // In the order of the scan at start: folders first, then by name ignoring case.
    Corvane::Array<File> entries;
    for (Corvane::FileIterator it = folder.iterator(); it.hasNext();)
    {
        const File entry = it.next();
        if (entry.getFullPath().isNull())
            break;
        // The extension has to match exactly, unlike the file name test in bankFileExists, which
        // ignores case.
        if (entry.getFileExtension (true).equals (bankExtension))
            entries.add (entry);
    }
    if (entries.size() >= 2)
        entries.sort (Corvane::Singleton<File::CaseInsensitiveTypeAndNameComparator>::getInstance());

    int added = 0;
    for (int i = 0; i < entries.size(); ++i)
    {
        const std::string path = entries[i].getFullPath().getCharPointer();
        if (listed.count (path) > 0)
            continue; // a listed bank's own file: read again above when it changes
        // Each state of a file is looked at once: one that holds no bank, or a bank whose name is taken,
        // is read again only once it changes.
        const FileStamp stamp = stampOf (entries[i]);
        FileStamp& seen = seenFiles[path];
        if (! stamp.exists() || seen == stamp)
            continue;
        seen = stamp;
        // The name given here is a placeholder until the file has been read. The bank's name comes
        // from the content and not from the file name, so the test for a taken name can only
        // follow the read.
        ProgramBank bank ("Default", app.getPrototypeProgram(), app.getProperties());
        if (! readBank (entries[i], bank) || banks.containsProgramBank (bank.getName()))
            continue;
        app.updateProgramBankToLatestVersion (bank);
        banks.addProgramBank (bank, false);
        ++added;
    }
    return added;
}

//==============================================================================
PresetBankOperations::Outcome PresetBankOperations::newPresetInto (int bankIndex, const String& name, bool intoCurrent)
{
    // Shared by addPreset and savePresetIntoBank: stores the running settings under a new name.
    // With intoCurrent set, target and current are the same bank; otherwise they must differ, and
    // the command also switches banks at the end.
    auto& banks = app.getProgramBanks();
    ProgramBank* target = banks.getProgramBank (bankIndex);
    ProgramBank* current = banks.getDefaultProgramBank();
    if (target == nullptr || current == nullptr || current->getDefaultProgram() == nullptr)
        return failure (Outcome::unchanged, {});
    if (name.isNullOrEmpty())
        return failure (Outcome::emptyName, emptyPresetNameText());

    // Records whether memory knew the name before the file is read. If "Lead" is already in
    // memory, the stored preset is replaced; if "Lead" turns up only in the file, another instance
    // put it there and the command is refused.
    const bool clash = target->containsProgram (name);
    const Program running (*current->getDefaultProgram());
    Outcome refused;
    const auto lock = lockFolder (refused, Outcome::writeFailed, "saving the preset");
    if (lock == nullptr)
        return refused;
    ProgramBank work (*target);
    const Outcome read = readForUpdate (*target, work, Outcome::writeFailed, "saving the preset");
    if (! read.succeeded())
        return read;

    // Built from the copy taken before the lock, under the new name, so later changes to the
    // running preset do not reach it.
    const Program preset = Program::buildFromPrototype (name, running);
    if (! clash && work.containsProgram (name))
        return failure (Outcome::otherInstance, presetStoredByOtherInstanceText (name));
    // Replacing a preset does not raise the count, so the limit applies only to a name that is not
    // there yet. A full bank can still be saved over.
    if (! work.containsProgram (name) && work.size() >= Corvane::BankFileLimits::maximumPrograms)
        return failure (Outcome::writeFailed, bankFullText());

    work.addProgram (preset, false);
    const Corvane::Result written = writeBank (work, getBankFile (target->getName()));
    if (! written.isOK())
        return failure (Outcome::writeFailed, errorText ("saving the preset", written));

    // The bank in memory takes what the file now holds, other instances' presets included.
    if (intoCurrent)
    {
        // The changes now live in the new preset, so the old one goes back to its stored values.
        // This has to come before adoptFileContent, which keeps the running preset as it finds it.
        current->getDefaultProgram()->resetParametersToDefaultValue (true);
        adoptFileContent (*current, work, current->getDefaultProgram());
        current->addProgram (preset, true);
        app.getUndoRedoHandler().resetHistory();
    }
    else
    {
        // The target is not the current bank yet, so it has no running preset to keep. The new
        // preset must be in it before the switch below, which reads its index from the target.
        adoptFileContent (*target, work, nullptr);
        target->addProgram (preset, true);
        current->getDefaultProgram()->resetParametersToDefaultValue (true);
        app.setCurrentBank (bankIndex);
        app.setCurrentProgram (target->getDefaultProgramIndex(), true);
        // The recorded steps belong to the preset that was running before and must not be applied
        // to the new one.
        app.getUndoRedoHandler().resetHistory();
    }
    return {};
}

PresetBankOperations::Outcome PresetBankOperations::addPreset (const String& name)
{
    return newPresetInto (app.getProgramBanks().getDefaultProgramBankIndex(), name, true);
}

PresetBankOperations::Outcome PresetBankOperations::savePresetIntoBank (int bankIndex, const String& name)
{
    // The current bank is turned away because the other branch of newPresetInto adopts the file
    // without keeping a running preset.
    if (bankIndex == app.getProgramBanks().getDefaultProgramBankIndex())
        return failure (Outcome::unchanged, {});
    return newPresetInto (bankIndex, name, false);
}

PresetBankOperations::Outcome PresetBankOperations::savePreset()
{
    ProgramBank* bank = app.getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr || bank->getDefaultProgram()->isReadOnly())
        return failure (Outcome::unchanged, {});

    const Program running (*bank->getDefaultProgram());
    Outcome refused;
    const auto lock = lockFolder (refused, Outcome::writeFailed, "saving the preset");
    if (lock == nullptr)
        return refused;
    ProgramBank work (*bank);
    const Outcome read = readForUpdate (*bank, work, Outcome::writeFailed, "saving the preset");
    if (! read.succeeded())
        return read;

    // Relies on getProgram giving null for the negative index of a name that is not found. A
    // stored preset keeps its place and takes only the settings; a missing one is added as a
    // permanent preset, provided the bank has room.
    if (Program* stored = work.getProgram (work.getProgramIndex (running.getName())))
        stored->copySettingsFrom (running);
    else if (work.size() >= Corvane::BankFileLimits::maximumPrograms)
        return failure (Outcome::writeFailed, bankFullText());
    else
    {
        Program saved (running);
        saved.setTemporary (false);
        work.addProgram (saved, false);
    }
    const Corvane::Result written = writeBank (work, getBankFile (bank->getName()));
    if (! written.isOK())
        return failure (Outcome::writeFailed, errorText ("saving the preset", written));

    adoptFileContent (*bank, work, bank->getDefaultProgram());
    // Fetched again because adoptFileContent has replaced the presets of the bank. The saved
    // values become the new baseline, to which revertPreset will return.
    Program& current = *bank->getDefaultProgram();
    current.setCurrentParametersAsDefaultValue();
    // The preset now lives in the bank file, so it is no longer one a switch would discard.
    current.setTemporary (false);
    return {};
}

PresetBankOperations::Outcome PresetBankOperations::renamePreset (const String& name)
{
    ProgramBank* bank = app.getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr || bank->getDefaultProgram()->isReadOnly())
        return failure (Outcome::unchanged, {});
    if (name.isNullOrEmpty())
        return failure (Outcome::emptyName, emptyPresetNameText());
    // Case is ignored, so changing "lead" to "Lead" counts as no change.
    if (name.equalsIgnoreCase (bank->getDefaultProgram()->getName()))
        return failure (Outcome::unchanged, {});

    const bool clash = bank->containsProgram (name);
    const Program running (*bank->getDefaultProgram());
    Outcome refused;
    const auto lock = lockFolder (refused, Outcome::writeFailed, "saving the preset");
    if (lock == nullptr)
        return refused;
    ProgramBank work (*bank);
    const Outcome read = readForUpdate (*bank, work, Outcome::writeFailed, "saving the preset");
    if (! read.succeeded())
        return read;

    if (! clash && work.containsProgram (name))
        return failure (Outcome::otherInstance, presetStoredByOtherInstanceText (name));
    // The name was already known in this bank, so the preset that holds it gives way to the
    // renamed one.
    if (clash)
    {
        const int inWork = work.getProgramIndex (name);
        if (inWork >= 0)
            work.removeProgram (inWork);
    }

    // Looked up only now because the removal above may have moved it: with the clashing preset at
    // 1 and the running one at 3, the index is now 2. A preset found in the file changes only its
    // name there, so unsaved settings stay in memory; one that is missing is added with its
    // running settings.
    const int index = work.getProgramIndex (running.getName());
    if (index < 0)
        work.addProgram (Program::buildFromPrototype (name, running), false);
    else
        work.getProgram (index)->setName (name);

    const Corvane::Result written = writeBank (work, getBankFile (bank->getName()));
    if (! written.isOK())
        return failure (Outcome::writeFailed, errorText ("saving the preset", written));

    // Memory gets the same removal and rename before the file is adopted. adoptFileContent adds
    // the running preset to the file's content, and under its old name it would end up beside the
    // renamed one.
    if (clash)
        bank->removeProgram (bank->getProgramIndex (name));
    bank->getDefaultProgram()->setName (name);
    adoptFileContent (*bank, work, bank->getDefaultProgram());
    return {};
}

PresetBankOperations::Outcome PresetBankOperations::removePreset()
{
    ProgramBank* bank = app.getProgramBanks().getDefaultProgramBank();
    // At least two presets are needed, so that one is left to switch to.
    if (bank == nullptr || bank->size() < 2 || bank->getDefaultProgram() == nullptr
        || bank->getDefaultProgram()->isReadOnly())
        return failure (Outcome::unchanged, {});

    const int index = bank->getDefaultProgramIndex();
    const String name = bank->getDefaultProgram()->getName();
    Outcome refused;
    const auto lock = lockFolder (refused, Outcome::removeFailed, "removing the preset");
    if (lock == nullptr)
        return refused;
    ProgramBank work (*bank);
    const Outcome read = readForUpdate (*bank, work, Outcome::removeFailed, "removing the preset");
    if (! read.succeeded())
        return read;

    // A preset the file does not hold (a temporary one) leaves the file alone.
    const int inFile = work.getProgramIndex (name);
    if (inFile >= 0)
    {
        // The selection moves to a neighbour before the removal: for index 3 it is 2, and for
        // index 0 it is 1, which then becomes the first.
        work.setDefaultProgramIndex (inFile == 0 ? 1 : inFile - 1);
        work.removeProgram (inFile);
        const Corvane::Result written = writeBank (work, getBankFile (bank->getName()));
        if (! written.isOK())
            return failure (Outcome::removeFailed, errorText ("removing the preset", written));
    }

    // Positions in memory may differ from those in the file, so the neighbour is worked out again
    // from the index in memory. The switch comes before the removal, so the preset being removed
    // is no longer the running one.
    app.setCurrentProgram (index == 0 ? 1 : index - 1, false);
    bank->removeProgram (index);
    adoptFileContent (*bank, work, bank->getDefaultProgram());
    return {};
}

void PresetBankOperations::revertPreset()
{
    ProgramBank* bank = app.getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr)
        return;
    // Goes back to the values last set as the baseline, for example by savePreset. No file is
    // read, so changes that another instance has made to the preset are not picked up here.
    bank->getDefaultProgram()->resetParametersToDefaultValue (true);
    app.setCurrentProgram (bank->getDefaultProgramIndex(), true);
}

void PresetBankOperations::copyPresetToClipboard() const
{
    const ProgramBank* bank = app.getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr)
        return;
    // The clipboard owns a Program of its own, made at the first copy and reused afterwards, so
    // later edits to the running preset do not change what will be pasted.
    if (Clipboard::program != nullptr)
        Clipboard::program->copySettingsFrom (*bank->getDefaultProgram());
    else
        Clipboard::program = std::make_unique<Program> (*bank->getDefaultProgram());
}

bool PresetBankOperations::pastePresetFromClipboard()
{
    ProgramBank* bank = app.getProgramBanks().getDefaultProgramBank();
    if (Clipboard::program == nullptr || bank == nullptr || bank->getDefaultProgram() == nullptr)
        return false;
    // Changes only the running preset in memory; its file stays as it is until the preset is
    // saved. Setting the same index again follows the change, as in revertPreset.
    bank->getDefaultProgram()->copySettingsFrom (*Clipboard::program);
    app.setCurrentProgram (bank->getDefaultProgramIndex(), true);
    return true;
}

//==============================================================================
PresetBankOperations::Outcome PresetBankOperations::checkNewBankName (const String& name, int ignoredBank) const
{
    if (name.isNullOrEmpty())
        return failure (Outcome::emptyName, emptyBankNameText());
    const juce::String refusal = checkBankName (name);
    if (refusal.isNotEmpty())
        return failure (Outcome::invalidName, refusal);
    const int existing = app.getProgramBanks().getProgramBankIndex (name);
    // The ignored index lets a bank that is being renamed pass over itself, and -1 ignores none.
    // The file test needs no such exception: renameBank has already returned for names that differ
    // only in case, so the bank's own file does not match.
    if ((existing >= 0 && existing != ignoredBank) || bankFileExists (name))
        return failure (Outcome::nameTaken, bankNameTakenText (name));
    return {};
}

PresetBankOperations::Outcome PresetBankOperations::addBank (const String& name)
{
    auto& banks = app.getProgramBanks();
    ProgramBank* current = banks.getDefaultProgramBank();
    if (current == nullptr || current->getDefaultProgram() == nullptr)
        return failure (Outcome::unchanged, {});
    // A file left by a bank that failed to load, or just made by another instance, is never overwritten.
    Outcome checked = checkNewBankName (name, -1);
    if (! checked.succeeded())
        return checked;
    const auto lock = lockFolder (checked, Outcome::writeFailed, "saving the bank");
    if (lock == nullptr)
        return checked;
    // Again under the lock: another instance may have made the file meanwhile.
    checked = checkNewBankName (name, -1);
    if (! checked.succeeded())
        return checked;

    const Program& running = *current->getDefaultProgram();
    // The new bank starts with a single preset, a copy of the running one under the same name. It
    // is written before it joins the list, so a failed write leaves the list unchanged.
    const ProgramBank created (name, Program::buildFromPrototype (running.getName(), running),
                               current->getApplicationDescriptor());
    const Corvane::Result written = writeBank (created, getBankFile (name));
    if (! written.isOK())
        return failure (Outcome::writeFailed, errorText ("saving the bank", written));

    // A temporary preset leaves the old bank, as the new bank holds a copy. The reference points
    // into the old bank and must not be used after this removal.
    if (running.isTemporary())
        current->removeDefaultProgram();
    banks.addProgramBank (created, true);
    app.getUndoRedoHandler().resetHistory();
    return {};
}

PresetBankOperations::Outcome PresetBankOperations::renameBank (const String& name)
{
    auto& banks = app.getProgramBanks();
    const int index = banks.getDefaultProgramBankIndex();
    ProgramBank* bank = banks.getDefaultProgramBank();
    if (bank == nullptr || bank->isReadOnly() || bank->getDefaultProgram() == nullptr)
        return failure (Outcome::unchanged, {});
    if (name.isNullOrEmpty())
        return failure (Outcome::emptyName, emptyBankNameText());
    // Names that differ only in case end here, since they would clash with the bank's own file in
    // the checks below.
    if (name.equalsIgnoreCase (bank->getName()))
        return failure (Outcome::unchanged, {});
    Outcome checked = checkNewBankName (name, index);
    if (! checked.succeeded())
        return checked;
    const auto lock = lockFolder (checked, Outcome::writeFailed, "saving the bank");
    if (lock == nullptr)
        return checked;
    // The first check answers without waiting for the lock; this one counts, because no other
    // instance that honours the lock can add a file after it.
    checked = checkNewBankName (name, index);
    if (! checked.succeeded())
        return checked;

    const File oldFile = getBankFile (bank->getName());
    const File newFile = getBankFile (name);
    if (oldFile.getFullPath().isNullOrEmpty())
        return failure (Outcome::writeFailed, bankNotSavedText());

    // Work on a copy: the bank in the list changes only once both files are as they should be.
    const Program running (*bank->getDefaultProgram());
    ProgramBank fromFile (*bank);
    const Outcome read = readForUpdate (*bank, fromFile, Outcome::writeFailed, "saving the bank");
    if (! read.succeeded())
        return read;

    ProgramBank renamed (fromFile);
    renamed.setName (name);
    // The new file is written before the old one is removed, so at no point are the presets
    // without a file.
    const Corvane::Result written = writeBank (renamed, newFile);
    if (! written.isOK())
        return failure (Outcome::writeFailed, errorText ("saving the bank", written));
    const Corvane::Result removed = oldFile.remove();
    if (! removed.isOK())
    {
        // With the old file still there, the new one is taken away again, so that the folder does
        // not hold the same bank under two names. The bank in memory has not been renamed yet.
        newFile.remove();
        return failure (Outcome::writeFailed, errorText ("saving the bank", removed));
    }

    // Clears the selection that readForUpdate had set to the first preset; the running preset is
    // then found by name. Its settings are copied over only now, after the write, so unsaved
    // changes stay in memory and do not enter the file. A preset the file does not hold is added
    // and selected.
    renamed.setDefaultProgramIndex (-1);
    const int runningIndex = renamed.getProgramIndex (running.getName());
    if (runningIndex >= 0)
    {
        renamed.getProgram (runningIndex)->copySettingsFrom (running);
        renamed.setDefaultProgramIndex (runningIndex);
    }
    else
        renamed.addProgram (running, true);
    *bank = renamed;
    return {};
}

PresetBankOperations::Outcome PresetBankOperations::removeBank()
{
    auto& banks = app.getProgramBanks();
    const int index = banks.getDefaultProgramBankIndex();
    ProgramBank* bank = banks.getDefaultProgramBank();
    // The last bank cannot be removed, since the switch below needs another one to go to.
    if (bank == nullptr || bank->isReadOnly() || banks.size() < 2)
        return failure (Outcome::unchanged, {});

    Outcome refused;
    const auto lock = lockFolder (refused, Outcome::removeFailed, "deleting the bank");
    if (lock == nullptr)
        return refused;
    const File file = getBankFile (bank->getName());
    if (file.getFullPath().isNullOrEmpty())
        return failure (Outcome::removeFailed, bankNotDeletedText());
    // The file goes first: if it cannot be removed, the bank stays in the list and remains
    // current.
    const Corvane::Result removed = file.remove();
    if (! removed.isOK())
        return failure (Outcome::removeFailed, errorText ("deleting the bank", removed));

    // Switches to a neighbour while the index is still valid, and only then drops the bank.
    // Removing bank 3 selects 2; removing bank 0 selects 1, which moves to 0 afterwards.
    app.setCurrentBank (index == 0 ? 1 : index - 1);
    banks.removeProgramBank (index);
    return {};
}
