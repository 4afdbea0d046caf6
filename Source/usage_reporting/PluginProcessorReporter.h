#pragma once

#include "api/AccountProvider.h"
#include "usage_reporting/IPluginProcReportHandler.h"

#include <atomic>
#include <memory>
#include <string>

/**
    A processor's share of the usage-report handler: its queue slot, its instance id and the account e-mail
    (interned, swapped atomically when the account changes). report() runs on the audio thread and only
    enqueues a small record: no allocation, no lock, no string copy.
*/
class PluginProcessorReporter : private AccountProvider::Listener
{
public:
    PluginProcessorReporter (std::shared_ptr<IPluginProcReportHandler> handler, std::shared_ptr<AccountProvider> account);
    ~PluginProcessorReporter() override;

    /** Audio thread, once per block. */
    void report (int numSamples, double sampleRate) noexcept;

    std::uint32_t getInstanceId() const { return instanceId; }
    IPluginProcReportHandler& getHandler() { return *handler; }

private:
    void accountCredentialsStored() override { refreshEmail(); }
    void accountCredentialsRemoved() override { refreshEmail(); }
    void refreshEmail();

    std::shared_ptr<IPluginProcReportHandler> handler;
    std::unique_ptr<IPluginProcReportHandler::Producer> producer;
    std::shared_ptr<AccountProvider> account;
    std::uint32_t instanceId;
    std::atomic<const std::string*> email { nullptr };
};
