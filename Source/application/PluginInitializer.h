#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/text/String.h>
#include <corvane_core/values/Result.h>

#include <functional>
#include <mutex>

/** Writes the factory bank files that are missing from the banks folder ("Ardmoor.bank",
    "Quarvel.bank", "Brannock.bank"). An existing file is not touched here, so a user's edits of a
    factory bank survive every start; one the bank scan finds damaged is put back with restoreBankFile.
    Runs serialised: two processors built at once do not both write a file. Also removes the
    temporaries that saves killed midway left in the folder, those of the bank files and of their numbered
    backups. */
class PluginInitializer
{
public:
    /** How long a rebuild waits for another instance that holds the banks folder's lock ".banks.lock" (it runs
        on the message thread at start; a bank it cannot rebuild now is left out until the next start). */
    static constexpr int defaultLockTimeoutMilliseconds = 200;

    explicit PluginInitializer (const Corvane::File& banksFolder, int lockTimeoutMilliseconds = defaultLockTimeoutMilliseconds);
    ~PluginInitializer();

    PluginInitializer (const PluginInitializer&) = delete;
    PluginInitializer& operator= (const PluginInitializer&) = delete;

    /** Creates the banks folder when missing, then writes each missing factory bank in the order
        Ardmoor, Quarvel, Brannock; stops at the first failure. True when all three files exist; otherwise
        failure (when given) holds the system's reason (a read-only folder: "Permission denied"). */
    bool initialize (Corvane::Result* failure = nullptr);

    /** Writes text to file unless the file exists (true, untouched). A new file appears complete or
        not at all: it is written to a temporary file that is then renamed. */
    bool writeBankFile (const Corvane::File& file, const Corvane::String& text);

    const Corvane::File& getBanksFolder() const { return banksFolder; }

    /** The built-in text of a factory bank's file name ("Ardmoor.bank" ...), or null for any other name. */
    static const char* getFactoryText (const Corvane::String& fileName);

    /** Puts the built-in copy in place of a damaged factory bank file, after keeping the file's bytes as a
        numbered backup (backup names it). Holds the banks folder's lock ".banks.lock" meanwhile, like every
        other writer of banks; isIntact (when given) then reads the file again, and a file that is no longer
        damaged (another instance rebuilt or saved it) is left as it is: success with backup left empty. A
        file that cannot be opened is left alone, and so is every file while another holder keeps the lock
        (failure). */
    Corvane::Result restoreBankFile (const Corvane::File& file, Corvane::File& backup,
                                     const std::function<bool (const Corvane::File&)>& isIntact = {});

private:
    Corvane::Result writeMissingBankFile (const Corvane::File& file, const Corvane::String& text);

    std::mutex lock;
    Corvane::File banksFolder;
    int lockTimeout;
};
