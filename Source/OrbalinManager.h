#pragma once

#include "api/OrbalinClient.h"
#include "api/OrbalinPluginInterface.h"
#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/IPluginProcReportHandler.h"
#include "utils/ProfileImageCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Owns the service objects of one processor: the plug-in interface, a client, the shared profile image
    cache, the shared automatic-session manager and, once asked for, the shared usage-report handler. */
class OrbalinManager
{
public:
    explicit OrbalinManager (std::unique_ptr<OrbalinPluginInterface> plugin);
    ~OrbalinManager();

    /** The shared usage-report handler, made on the first call. */
    std::shared_ptr<IPluginProcReportHandler> getPluginProcReportHandler();
    std::shared_ptr<AccountProvider> getAccountProvider() { return accountProvider; }
    const OrbalinClient& getClient() const { return client; }

private:
    std::unique_ptr<OrbalinPluginInterface> plugin;
    OrbalinClient client;
    juce::SharedResourcePointer<ProfileImageCache> imageCache;
    std::shared_ptr<IPluginProcReportHandler> reportHandler;
    std::shared_ptr<AutoLoginManager> autoLoginManager;
    std::shared_ptr<AccountProvider> accountProvider;
};
