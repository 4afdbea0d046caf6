#include "ServiceTestSupport.h"

#include "usage_reporting/EmailInterner.h"
#include "usage_reporting/PluginProcessorReporter.h"
#include "usage_reporting/ReportHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
int countUploads (const LoopbackHttpServer& server)
{
    int n = 0;
    for (const auto& r : server.getRequests())
        n += r.path == "/v1/usage_reports" ? 1 : 0;
    return n;
}
} // namespace

/** Producers on several "audio threads" paced like audio, the writer merging, the account changing
    underneath (which closes rows of both accounts) and upload passes sending those rows to a live service,
    all at once; then every accepted block must be either in the database or uploaded. */
TEST (ReportHandlerStress, ProducersWriterAndUploaderTogether)
{
    using namespace std::chrono_literals;
    resetSessions();
    LoopbackHttpServer server;
    server.setHandler ([] (const LoopbackHttpServer::Request& r) {
        if (r.path == "/v1/login_v2")
            return LoopbackHttpServer::Response { 201, { { "Authorization", "Bearer " + makeTokenExpiringIn (3600).toStdString() } }, "{\"username\":\"u\"}" };
        return LoopbackHttpServer::Response { 201, {}, "{}" };
    });
    auto account = std::make_shared<FakeAccountProvider>();
    account->set ("a@b.c", makeTokenExpiringIn (3600));
    const auto folder = makeScratchFolder();
    TestPlugin plugin (makeTestConfig (server.getBaseUrl(), folder), account);
    auto manager = AutoLoginManager::getInstance (plugin);
    manager->waitUntilIdle();

    constexpr int blocksPerProducer = 3000;
    std::int64_t accepted = 0;
    {
        auto handler = ReportHandler::getInstance (manager); // writer and uploader threads running
        std::atomic<bool> stop { false };

        std::thread uploader ([&] {
            // Extra upload passes with a clock far ahead, racing the writer for the database and the
            // handler's own uploader thread for the pass.
            auto when = ReportHandler::Clock::now();
            while (! stop)
            {
                when += 400s;
                handler->tryUploadPass (when);
                std::this_thread::sleep_for (2ms);
            }
        });
        std::atomic<bool> producing { true };
        std::thread accountChanger ([&] {
            // Every change closes the open row of each producer: closed rows of both accounts pile up.
            for (int i = 0; producing; ++i)
            {
                std::this_thread::sleep_for (20ms);
                account->store (i % 2 ? "a@b.c" : "b@b.c", makeTokenExpiringIn (3600));
            }
        });
        std::vector<std::thread> producers;
        for (int p = 0; p < 3; ++p)
            producers.emplace_back ([&] {
                PluginProcessorReporter reporter (handler, account);
                for (int block = 0; block < blocksPerProducer; ++block)
                {
                    reporter.report (64, 48000.0);
                    if (block % 2 == 1)
                        std::this_thread::sleep_for (1ms);
                }
            });
        for (auto& t : producers)
            t.join();
        producing = false;
        accountChanger.join();
        // Both accounts have closed rows by now; the passes go on until one upload went through.
        for (int i = 0; i < 500 && countUploads (server) == 0; ++i)
            std::this_thread::sleep_for (10ms);
        stop = true;
        uploader.join();
        accepted = 3 * blocksPerProducer - handler->getNumDroppedReports();
    } // the handler drains the queue, closes every row and joins its threads

    DbStorage storage (folder.getChildFile (".dbob").getFullPathName().toStdString(),
                       plugin.config.usageDatabasePassphrase.toStdString());
    std::int64_t stored = 0;
    for (const auto& row : storage.getAllRows())
    {
        EXPECT_EQ (row.mEntryState, LocalDbReport::closed);
        stored += row.mTotalNumSamples / 64;
    }
    // Every uploaded entry is one row; at 48 kHz its microseconds give back its blocks of 64 samples.
    std::int64_t uploaded = 0;
    for (const auto& r : server.getRequests())
        if (r.path == "/v1/usage_reports")
        {
            const auto entries = juce::JSON::parse (juce::String (r.body));
            for (const auto& entry : *entries.getArray())
                uploaded += std::llround (static_cast<double> (static_cast<juce::int64> (entry["total_usec"])) * 48000.0 / 1e6 / 64.0);
        }
    EXPECT_GT (accepted, 0);
    EXPECT_GT (countUploads (server), 0);
    EXPECT_GT (uploaded, 0);
    EXPECT_EQ (stored + uploaded, accepted);
    manager.reset();
    resetSessions();
}
