/*
 * Builds one small usage record per audio block and passes it to the usage handler, with the
 * account e-mail published to the audio thread as an atomic pointer to an interned string.
 */
#include "usage_reporting/PluginProcessorReporter.h"

#include "usage_reporting/EmailInterner.h"

#include <juce_core/juce_core.h>

PluginProcessorReporter::PluginProcessorReporter (std::shared_ptr<IPluginProcReportHandler> handler_,
                                                  std::shared_ptr<AccountProvider> account_)
    : handler (std::move (handler_))
    , producer (handler->makeProducer())
    , account (std::move (account_))
    , instanceId (handler->getAnotherPluginInstanceId())
{
    refreshEmail();
    account->addListener (this);
}

PluginProcessorReporter::~PluginProcessorReporter()
{
    account->removeListener (this);
}

void PluginProcessorReporter::refreshEmail()
{
    email.store (EmailInterner::intern (account->getEmail().toStdString()), std::memory_order_release);
}

void PluginProcessorReporter::report (int numSamples, double sampleRate) noexcept
{
    PluginProcReport record;
    record.timeMillis = juce::Time::currentTimeMillis();
    record.numSamples = numSamples > 0 ? static_cast<std::uint32_t> (numSamples) : 0u;
    // The range is tested before the cast, because converting a negative, NaN or oversized double
    // to an unsigned integer is undefined; such rates become 0, while 44100.5 becomes 44100.
    record.sampleRate = (sampleRate > 0.0 && sampleRate < 4.0e9) ? static_cast<std::uint32_t> (sampleRate) : 0u;
    record.instanceId = instanceId;
    record.email = email.load (std::memory_order_acquire);
    handler->handlePluginProcReport (*producer, record);
}
