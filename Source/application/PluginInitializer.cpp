/*
 * Puts the built-in bank texts on disk: at start it fills in the ones the folder lacks, and later
 * it can swap a damaged one for its built-in copy. Both paths take their text from one table keyed
 * by file name and hold the same mutex, so threads sharing this object take turns. Against other
 * processes, the start relies on a creation that never replaces a file, while a rebuild, which
 * does replace one, takes a lock file in the folder.
 */
#include "PluginInitializer.h"

#include <FactoryBanks.h>

#include <corvane_core/files/FileLock.h>
#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/streams/FileInputStream.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace
{
const struct
{
    const char* fileName;
    const char* text;
} factoryBanks[] = {
    { "Ardmoor.bank", FactoryBanks::ardmoor_bank },
    { "Quarvel.bank", FactoryBanks::quarvel_bank },
    { "Brannock.bank", FactoryBanks::brannock_bank },
};
} // namespace

PluginInitializer::PluginInitializer (const Corvane::File& folder, int lockTimeoutMilliseconds)
    : banksFolder (folder), lockTimeout (lockTimeoutMilliseconds)
{
}

PluginInitializer::~PluginInitializer() = default;

bool PluginInitializer::initialize (Corvane::Result* failure)
{
    const std::lock_guard<std::mutex> guard (lock);

    const auto failed = [failure] (const Corvane::Result& reason) {
        if (failure != nullptr)
            *failure = reason;
        return false;
    };
    if (! banksFolder.isDirectory())
    {
        const Corvane::Result made = banksFolder.createDirectory();
        if (! made.isOK())
            return failed (made);
    }

    Corvane::FileReplacer::removeStaleTemporaries (banksFolder, ".bank");
    Corvane::FileReplacer::removeStaleBackupTemporaries (banksFolder, ".bank");

    for (const auto& bank : factoryBanks)
    {
        const Corvane::Result written = writeMissingBankFile (banksFolder.getChildFile (bank.fileName),
                                                              Corvane::String (bank.text));
        if (! written.isOK())
            return failed (written);
    }
    return true;
}

bool PluginInitializer::writeBankFile (const Corvane::File& file, const Corvane::String& text)
{
    return writeMissingBankFile (file, text).isOK();
}

// Takes no lock itself: initialize() calls it with the mutex held, and a std::mutex must not be
// locked twice by one thread.
Corvane::Result PluginInitializer::writeMissingBankFile (const Corvane::File& file, const Corvane::String& text)
{
    if (file.exists())
        return Corvane::SystemResult::success();
    // A new file only: the creation never replaces a file, so one another process (a second instance)
    // wrote after the check above is kept as it is.
    const Corvane::Result written = Corvane::FileReplacer::createWithText (file, text, 0644);
    // A creation that failed because another process made the file in the meantime counts as
    // success; the error is passed on only while the file is still absent.
    return written.isOK() || file.exists() ? Corvane::SystemResult::success() : written;
}

const char* PluginInitializer::getFactoryText (const Corvane::String& fileName)
{
    for (const auto& bank : factoryBanks)
        if (fileName.equals (Corvane::String (bank.fileName)))
            return bank.text;
    return nullptr;
}

Corvane::Result PluginInitializer::restoreBankFile (const Corvane::File& file, Corvane::File& backup,
                                                    const std::function<bool (const Corvane::File&)>& isIntact)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Only the bare name is compared, so any other name is refused before a lock is taken or the
    // disk is touched.
    const char* text = getFactoryText (file.getFileName (true));
    if (text == nullptr)
        return Corvane::SystemResult::forError (EINVAL);

    // Another instance may be saving into this bank or rebuilding it at its own start.
    const Corvane::FileLock folderLock (file.getParentDirectory().getChildFile (".banks.lock"), lockTimeout);
    if (! folderLock.isLocked())
        return folderLock.getResult();
    // Asked only once the folder lock is held, since the previous holder may have repaired the
    // file during the wait.
    if (isIntact && isIntact (file))
    {
        backup = Corvane::File();
        return Corvane::SystemResult::success();
    }

    // Checked before opening, because opening a named pipe for reading could block; a link to a
    // regular file passes, as stat follows it.
    struct stat info {};
    if (stat (file.getFullPath().getCharPointer(), &info) != 0 || ! S_ISREG (info.st_mode))
        return Corvane::SystemResult::failure ("The file cannot be opened.");
    Corvane::FileInputStream in (file);
    if (! in.isOpen())
        return Corvane::SystemResult::failure ("The file cannot be opened.");
    const long long total = in.getTotalLength();
    std::vector<char> bytes (static_cast<size_t> (total > 0 ? total : 0));
    // An empty file skips the read and is backed up as zero bytes; a short read stops here, so no
    // truncated backup is made.
    if (total > 0 && in.read (bytes.data(), total) != total)
        return Corvane::SystemResult::failure ("The file cannot be read.");

    const Corvane::Result kept =
        Corvane::FileReplacer::writeNumberedBackup (file, bytes.data(), static_cast<long long> (bytes.size()), &backup);
    // The damaged file is overwritten only after its bytes are kept; otherwise a failed backup
    // would lose them.
    if (! kept.isOK())
        return kept;
    return Corvane::FileReplacer::replaceWithData (file, text, static_cast<long long> (std::strlen (text)), 0644);
}
