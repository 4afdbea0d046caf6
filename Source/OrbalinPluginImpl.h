#pragma once

#include "api/OrbalinPluginInterface.h"
#include "api/ServiceSettings.h"
#include "api/SettingsAccountProvider.h"

class QRVVelmoraQJAudioApplication;

/** This application's side of the service layer: the service configuration (from the service settings and
    the override file), the account kept in the settings, and empty answers to every preset-exchange operation
    (this application offers no preset exchange). */
class OrbalinPluginImpl : public OrbalinPluginInterface
{
public:
    /** settings null: the user's service settings file. The processor is kept but not used by any operation
        (it may be null where no processor exists). */
    explicit OrbalinPluginImpl (QRVVelmoraQJAudioApplication* processor,
                                std::shared_ptr<ServiceSettings> settings = nullptr);

    OrbalinClient::Config getOrbalinClientConfig() const override;
    std::shared_ptr<AccountProvider> getAccountProvider() override { return accountProvider; }
    std::optional<juce::String> getEntityType (const ProgramInterface&) const override { return {}; }
    juce::String getPresetName (const ProgramInterface&) const override { return {}; }
    juce::var getPresetMetadata (const ProgramInterface&) const override { return juce::var (new juce::DynamicObject()); }
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface&) const override { return {}; }
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock&, std::string) override
    {
        return nullptr;
    }
    juce::Result saveProgramIntoFolder (const ProgramInterface&, std::string, std::string, std::string) override
    {
        return juce::Result::fail ("NOT SUPPORTED!");
    }
    juce::Result canSaveProgramIntoFolder (std::string, std::string, std::string) override
    {
        return juce::Result::fail ("NOT SUPPORTED!");
    }
    std::vector<std::string> getExistingFolderChoices (std::string) const override { return {}; }
    juce::String getMetadataText (const juce::var&, std::string) const override { return {}; }
    bool isViewInListMode() const override { return false; }
    void setViewInListMode (bool) override {}

    SettingsAccountProvider& getSettingsAccountProvider() { return *accountProvider; }

private:
    [[maybe_unused]] QRVVelmoraQJAudioApplication* processor;
    std::shared_ptr<ServiceSettings> settings;
    std::shared_ptr<SettingsAccountProvider> accountProvider;
};
