#pragma once

#include "usage_reporting/PluginProcReport.h"

#include <cstdint>
#include <memory>

/** What a processor sees of the usage-report handler. */
class IPluginProcReportHandler
{
public:
    /** One processor's slot in the report queue, made off the audio thread; used by one thread at a time. */
    class Producer
    {
    public:
        virtual ~Producer() = default;
    };

    virtual ~IPluginProcReportHandler() = default;

    /** Audio thread: queues a copy of the report into preallocated space; never allocates, locks or waits.
        Returns false when the queue is full (the report is dropped and counted). */
    virtual bool handlePluginProcReport (Producer& producer, const PluginProcReport& report) = 0;
    /** The next plug-in instance id (consecutive from a random start between 100 and 999999). */
    virtual std::uint32_t getAnotherPluginInstanceId() = 0;
    /** Message thread: a queue slot for one processor. */
    virtual std::unique_ptr<Producer> makeProducer() = 0;
};
