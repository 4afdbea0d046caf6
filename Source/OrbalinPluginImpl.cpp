/*
 * Gives the service layer its client configuration and account provider, both drawn from one
 * shared ServiceSettings object.
 */
#include "OrbalinPluginImpl.h"

#include "api/ServiceConfigBuilder.h"

#include <PluginProperties.h>
#include <corvane_audio/application/ApplicationFolders.h>
#include <corvane_core/files/JuceFileConversion.h>

// settings_ may be moved from here, so accountProvider takes the member, which is declared, and so
// initialised, before it.
OrbalinPluginImpl::OrbalinPluginImpl (QRVVelmoraQJAudioApplication* processor_, std::shared_ptr<ServiceSettings> settings_)
    : processor (processor_)
    , settings (settings_ != nullptr ? std::move (settings_) : std::make_shared<ServiceSettings>())
    , accountProvider (std::make_shared<SettingsAccountProvider> (settings))
{
}

OrbalinClient::Config OrbalinPluginImpl::getOrbalinClientConfig() const
{
    const auto& properties = Corvane::Singleton<PluginProperties const>::getInstance();
    const auto documents = Corvane::ApplicationFolders::getUserDocumentsFile (PluginProperties::productPath);
    // The constructor replaces null settings, so this dereference holds; each call builds the
    // configuration afresh.
    return ServiceConfigBuilder::build (*settings, documents.toJuceFile(),
                                        properties.getSharedDocumentsFolder().toJuceFile());
}
