#include "PluginInitializer.h"

#include <FactoryBanks.h>

#include <corvane_core/files/FileReplacer.h>

PluginInitializer::PluginInitializer (const Corvane::File& folder) : banksFolder (folder)
{
}

PluginInitializer::~PluginInitializer() = default;

bool PluginInitializer::initialize()
{
    const std::lock_guard<std::mutex> guard (lock);

    if (! banksFolder.isDirectory() && ! banksFolder.createDirectory().isOK())
        return false;

    const struct
    {
        const char* fileName;
        const char* text;
    } banks[] = {
        { "Ardmoor.bank", FactoryBanks::ardmoor_bank },
        { "Quarvel.bank", FactoryBanks::quarvel_bank },
        { "Brannock.bank", FactoryBanks::brannock_bank },
    };

    for (const auto& bank : banks)
        if (! writeBankFile (banksFolder.getChildFile (bank.fileName), Corvane::String (bank.text)))
            return false;
    return true;
}

bool PluginInitializer::writeBankFile (const Corvane::File& file, const Corvane::String& text)
{
    if (file.exists())
        return true;
    // A new file only: the creation never replaces a file, so one another process (a second instance)
    // wrote after the check above is kept as it is.
    return Corvane::FileReplacer::createWithText (file, text, 0644).isOK() || file.exists();
}
