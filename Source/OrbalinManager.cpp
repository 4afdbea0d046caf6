#include "OrbalinManager.h"

#include "usage_reporting/ReportHandler.h"

OrbalinManager::OrbalinManager (std::unique_ptr<OrbalinPluginInterface> plugin_)
    : plugin (std::move (plugin_))
    , client (plugin->getOrbalinClientConfig())
    , autoLoginManager (AutoLoginManager::getInstance (*plugin))
    , accountProvider (plugin->getAccountProvider())
{
}

OrbalinManager::~OrbalinManager()
{
    // Reverse order of declaration, as the members would go, but explicit: the session manager first.
    autoLoginManager.reset();
    reportHandler.reset();
}

std::shared_ptr<IPluginProcReportHandler> OrbalinManager::getPluginProcReportHandler()
{
    if (reportHandler == nullptr)
        reportHandler = ReportHandler::getInstance (autoLoginManager);
    return reportHandler;
}
