/*
 * Gives out instance ids and counts reports through atomics, with one handler shared by all
 * managers.
 */
#include "UsageReporting.h"

#include <random>

UsageReportHandler::UsageReportHandler()
{
    std::random_device device;
    nextId.store (std::uniform_int_distribution<int> (100, 999999) (device));
}

int UsageReportHandler::getAnotherPluginInstanceId()
{
    // fetch_add returns the value before the addition, so the first caller gets the random start
    // value itself.
    return nextId.fetch_add (1);
}

void UsageReportHandler::handlePluginProcReport (const PluginProcReport&)
{
    numReports.fetch_add (1, std::memory_order_relaxed);
}

std::shared_ptr<UsageReportHandler> OrbalinManagerStandIn::getPluginProcReportHandler()
{
    static std::shared_ptr<UsageReportHandler> shared = std::make_shared<UsageReportHandler>();
    if (handler == nullptr)
        handler = shared;
    return handler;
}
