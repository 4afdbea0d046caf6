#pragma once

#include "api/AccountProvider.h"
#include "api/OrbalinClient.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/** What the service layer asks of the application: its service configuration, its account, and the
    preset-exchange operations (which this application answers with empty results). */
class OrbalinPluginInterface
{
public:
    /** A view of one preset, taken by the preset-exchange operations. */
    class ProgramInterface
    {
    public:
        virtual ~ProgramInterface() = default;
    };

    virtual ~OrbalinPluginInterface() = default;

    virtual OrbalinClient::Config getOrbalinClientConfig() const = 0;
    /** Shared: the process-wide session manager may outlive the interface that first handed it over. */
    virtual std::shared_ptr<AccountProvider> getAccountProvider() = 0;
    virtual std::optional<juce::String> getEntityType (const ProgramInterface&) const = 0;
    virtual juce::String getPresetName (const ProgramInterface&) const = 0;
    virtual juce::var getPresetMetadata (const ProgramInterface&) const = 0;
    virtual std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface&) const = 0;
    virtual juce::Result canUploadProgram (const ProgramInterface&) const { return juce::Result::ok(); }
    virtual std::optional<juce::String> getConfirmationMessage (const ProgramInterface&) const { return {}; }
    virtual std::shared_ptr<ProgramInterface> transformProgramForOB (std::shared_ptr<ProgramInterface> program) const
    {
        return program;
    }
    virtual std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock&, std::string) = 0;
    virtual juce::Result saveProgramIntoFolder (const ProgramInterface&, std::string, std::string, std::string) = 0;
    virtual juce::Result canSaveProgramIntoFolder (std::string, std::string, std::string) = 0;
    virtual std::vector<std::string> getExistingFolderChoices (std::string) const = 0;
    virtual juce::String getMetadataText (const juce::var&, std::string) const = 0;
    virtual std::vector<std::string> getEntityFilterOptions() const { return {}; }
    virtual bool isViewInListMode() const = 0;
    virtual void setViewInListMode (bool) = 0;
};
