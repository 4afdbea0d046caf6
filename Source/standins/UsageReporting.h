#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

/** Stand-ins for the online service manager and the usage reporter: the processor hands one record per
    block to the handler, which only counts them (no queue, no network). */
struct PluginProcReport
{
    int sampleRate = 0;
    int numSamples = 0;
    int instanceId = 0;
    std::int64_t timeMillis = 0;
    const char* email = "";
};

class UsageReportHandler
{
public:
    UsageReportHandler();
    /** A new id for each processor: starts at a random value between 100 and 999999, then counts up. */
    int getAnotherPluginInstanceId();
    /** Audio thread: takes the record without locking or allocating. */
    void handlePluginProcReport (const PluginProcReport& report);
    std::int64_t getNumReports() const { return numReports.load (std::memory_order_relaxed); }

private:
    std::atomic<int> nextId;
    std::atomic<std::int64_t> numReports { 0 };
};

class OrbalinManagerStandIn
{
public:
    /** The one handler, made on the first call. */
    std::shared_ptr<UsageReportHandler> getPluginProcReportHandler();

private:
    std::shared_ptr<UsageReportHandler> handler;
};
