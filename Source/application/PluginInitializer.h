#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/text/String.h>

#include <mutex>

/** Writes the factory bank files that are missing from the banks folder ("Ardmoor.bank",
    "Quarvel.bank", "Brannock.bank"). An existing file is never touched, whatever it holds, so a user's
    edits of a factory bank survive every start. Runs serialised: two processors built at once do not
    both write a file. */
class PluginInitializer
{
public:
    explicit PluginInitializer (const Corvane::File& banksFolder);
    ~PluginInitializer();

    PluginInitializer (const PluginInitializer&) = delete;
    PluginInitializer& operator= (const PluginInitializer&) = delete;

    /** Creates the banks folder when missing, then writes each missing factory bank in the order
        Ardmoor, Quarvel, Brannock; stops at the first failure. True when all three files exist. */
    bool initialize();

    /** Writes text to file unless the file exists (true, untouched). A new file appears complete or
        not at all: it is written to a temporary file that is then renamed. */
    bool writeBankFile (const Corvane::File& file, const Corvane::String& text);

    const Corvane::File& getBanksFolder() const { return banksFolder; }

private:
    std::mutex lock;
    Corvane::File banksFolder;
};
