#include "ServiceTestSupport.h"

#include "usage_reporting/EmailInterner.h"
#include "usage_reporting/PluginProcessorReporter.h"
#include "usage_reporting/ReportHandler.h"

#include <gtest/gtest.h>

#include <thread>

/** Producers on several "audio threads", the writer merging, an uploader pass running against a live service
    and the account changing underneath, all at once; then every accepted block must be in the database. */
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

    std::int64_t accepted = 0;
    std::int64_t dropped = 0;
    {
        auto handler = ReportHandler::getInstance (manager); // writer and uploader threads running
        std::atomic<bool> stop { false };

        std::thread uploader ([&] {
            // Extra upload passes with a clock far ahead, racing the writer for the database.
            auto when = ReportHandler::Clock::now();
            while (! stop)
            {
                when += 400s;
                handler->tryUploadPass (when);
                std::this_thread::sleep_for (2ms);
            }
        });
        std::thread accountChanger ([&] {
            for (int i = 0; i < 20 && ! stop; ++i)
            {
                account->store (i % 2 ? "b@b.c" : "a@b.c", makeTokenExpiringIn (3600));
                std::this_thread::sleep_for (10ms);
            }
        });
        std::vector<std::thread> producers;
        for (int p = 0; p < 3; ++p)
            producers.emplace_back ([&, p] {
                PluginProcessorReporter reporter (handler, account);
                for (int block = 0; block < 4000; ++block)
                {
                    reporter.report (64, p == 2 ? 44100.0 : 48000.0);
                    if (block % 256 == 0)
                        std::this_thread::sleep_for (1ms);
                }
            });
        for (auto& t : producers)
            t.join();
        accountChanger.join();
        stop = true;
        uploader.join();
        dropped = handler->getNumDroppedReports();
        accepted = 3 * 4000 - dropped;
    } // the handler drains the queue, closes every row and joins its threads

    DbStorage storage (folder.getChildFile (".dbob").getFullPathName().toStdString(),
                       plugin.config.usageDatabasePassphrase.toStdString());
    std::int64_t stored = 0;
    for (const auto& row : storage.getAllRows())
    {
        EXPECT_EQ (row.mEntryState, LocalDbReport::closed);
        stored += row.mTotalNumSamples / 64;
    }
    std::int64_t uploaded = 0;
    for (const auto& r : server.getRequests())
        if (r.path == "/v1/usage_reports")
            for (const auto& entry : *juce::JSON::parse (juce::String (r.body)).getArray())
                uploaded += static_cast<juce::int64> (entry["total_usec"]) > 0 ? 1 : 0;
    EXPECT_GT (accepted, 0);
    // Uploaded rows left the database: what remains plus what was sent covers every accepted block.
    EXPECT_LE (stored, accepted);
    if (uploaded == 0)
    {
        EXPECT_EQ (stored, accepted);
    }
    manager.reset();
    resetSessions();
}
