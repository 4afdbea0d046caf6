/*
 * Drives usage reports by hand along their whole path: from a block into the queue, from the queue
 * into a database row, and from closed rows into an upload request that a loopback server records.
 * Most tests use a handler without threads, so its steps run only when called, with invented times
 * counted from t0; the shutdown and allocation tests use the threaded one. Handler, login manager
 * and test share one account, one scratch folder with the database, and the static login sessions.
 * The sign-in has to be finished before uploads are tried, because a pass without a session sends
 * nothing.
 */
#include "ServiceTestSupport.h"

#include "usage_reporting/EmailInterner.h"
#include "usage_reporting/PluginProcessorReporter.h"
#include "usage_reporting/ReportHandler.h"

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <set>

// The SQLCipher header declares sqlite3_key only when this is defined, so it has to stand before
// the include.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace
{
using Response = LoopbackHttpServer::Response;
using Clock = ReportHandler::Clock;
using namespace std::chrono_literals;

/** A service that signs anybody in and answers uploads with a settable status. */
struct PipelineFixture : LoopbackServiceFixture
{
    // The server's callback reads these three switches while a test may be changing them, hence
    // the atomics.
    std::atomic<int> uploadStatus { 201 };
    std::atomic<bool> hangUploads { false };
    std::atomic<bool> trickleSignIns { false };
    std::shared_ptr<AutoLoginManager> manager;
    std::shared_ptr<ReportHandler> handler;
    std::unique_ptr<IPluginProcReportHandler::Producer> producer;
    // Base of the invented times: tests add 300 s or 360 s to it instead of waiting.
    Clock::time_point t0;

    void SetUp() override
    {
        // The sessions are static, so a sign-in left by one test would still be there in the next.
        resetSessions();
        server.setHandler ([this] (const LoopbackHttpServer::Request& r) {
            if (r.path == "/v1/login_v2")
            {
                // The token lasts an hour of real time; tests that want a renewal set the
                // session's expiry themselves.
                Response answer { 201, { { "Authorization", "Bearer " + makeTokenExpiringIn (3600).toStdString() } },
                                  "{\"username\":\"bob\"}" };
                answer.trickleIntervalMs = trickleSignIns ? 200 : 0;
                return answer;
            }
            // Every path but the login gets this answer. The body stays the same even for 200 and
            // 201, so only the status tells the handler whether its rows were accepted.
            Response answer { uploadStatus.load(), {}, "{\"detail\":\"refused\"}" };
            answer.hang = hangUploads.load();
            return answer;
        });
        plugin = std::make_unique<TestPlugin> (makeTestConfig (server.getBaseUrl(), folder), accountShare);
        account.set ("a@b.c", makeTokenExpiringIn (3600));
        manager = AutoLoginManager::getInstance (*plugin);
        manager->waitUntilIdle();
        // Without the writer and uploader threads nothing moves between two calls, which is what
        // lets the tests compare exact row contents and exact pass times.
        handler = ReportHandler::createWithoutThreads (manager);
        t0 = Clock::now(); // the handler's timers start no later than this
        producer = handler->makeProducer();
        ASSERT_TRUE (handler->getStorage()->isUsable());
    }
    // Resetting an empty pointer does nothing, so a test may already have released the handler or
    // the producer.
    void TearDown() override
    {
        producer.reset();
        handler.reset();
        manager.reset();
        resetSessions();
    }

    // Queues one block and merges it at once, so the rows can be checked as soon as this returns.
    // The two times are independent: now drives the handler's write timer, while stamp travels in
    // the report and ends up in the row's timestamps. A failed ASSERT in here leaves only this
    // helper, not the calling test.
    void feed (std::uint32_t instance, std::uint32_t samples, std::uint32_t rate, const std::string& email,
               Clock::time_point now, std::int64_t stamp = 1000)
    {
        PluginProcReport report;
        report.instanceId = instance;
        report.numSamples = samples;
        report.sampleRate = rate;
        report.email = EmailInterner::intern (email);
        report.timeMillis = stamp;
        ASSERT_TRUE (handler->handlePluginProcReport (*producer, report));
        ASSERT_TRUE (handler->tryProcessSingleEntry (now));
    }
    std::vector<LocalDbReport> rows() { return handler->getStorage()->getAllRows(); }
    // Inserts rows straight into the storage, past the queue and the timers. Row i lasts 1000 + i
    // microseconds and runs from stamp 10 * i to 10 * i + 5; a second call starts again at i = 0,
    // so these values repeat between batches.
    void addClosedRows (int n, const std::string& email)
    {
        for (int i = 0; i < n; ++i)
        {
            LocalDbReport row;
            row.mUserEmail = email;
            row.mTotalUsec = static_cast<std::uint32_t> (1000 + i);
            row.mSamplerate = 48000;
            row.mInitialTstamp = 10 * i;
            row.mLastCallTstamp = 10 * i + 5;
            row.mEntryState = LocalDbReport::closed;
            handler->getStorage()->insert (row);
        }
    }
    // Returns copies, so a reference from front() or back() on the result is valid only until the
    // end of that full expression.
    std::vector<LoopbackHttpServer::Request> uploads()
    {
        std::vector<LoopbackHttpServer::Request> found;
        for (const auto& r : server.getRequests())
            if (r.path == "/v1/usage_reports")
                found.push_back (r);
        return found;
    }
    // The body is a JSON array with one entry per row; text that is no array counts as 0.
    static int entriesIn (const LoopbackHttpServer::Request& r) { return juce::JSON::parse (juce::String (r.body)).size(); }
};

std::uint32_t usecOf (std::uint64_t samples, std::uint64_t rate)
{
    // Multiplying first keeps the precision and needs 64 bits: 48441 samples make 48441000000
    // before the division. The fraction is dropped, so at 48000 Hz they give 1009187, not
    // 1009187.5.
    return static_cast<std::uint32_t> (samples * 1000000 / rate); // exact integer oracle for these values
}
} // namespace

TEST_F (PipelineFixture, AStreamAccumulatesIntoOneRowWrittenEveryFiveMinutes)
{
    // The first block of an instance is inserted at once, without waiting for the timer.
    feed (7, 480, 48000, "a@b.c", t0, 111);
    auto stored = rows();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].mEntryState, LocalDbReport::open);
    EXPECT_EQ (stored[0].mTotalUsec, usecOf (480, 48000));
    EXPECT_EQ (stored[0].mInitialTstamp, 111);

    // These 99 blocks are merged in memory only: at 299 s the row in the database still shows the
    // first block alone.
    for (int i = 1; i < 100; ++i)
        feed (7, 480, 48000, "a@b.c", t0 + 299s, 111 + i);
    stored = rows();
    EXPECT_EQ (stored[0].mTotalNumSamples, 480u) << "nothing written before 300 s";

    // This block is merged before the due write, so it is part of what is stored: 100 * 480 + 441
    // = 48441 samples. The first stamp stays 111 and the last one becomes 999.
    feed (7, 441, 48000, "a@b.c", t0 + 300s, 999);
    stored = rows();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].mTotalNumSamples, 100u * 480 + 441);
    EXPECT_EQ (stored[0].mTotalUsec, usecOf (100 * 480 + 441, 48000));
    EXPECT_EQ (stored[0].mInitialTstamp, 111);
    EXPECT_EQ (stored[0].mLastCallTstamp, 999);

    // The write at 300 s restarted the timer, so this block stays in memory and the stored total
    // does not move.
    feed (7, 480, 48000, "a@b.c", t0 + 301s);
    EXPECT_EQ (rows()[0].mTotalNumSamples, 100u * 480 + 441) << "one timer for the handler: next write 300 s later";
}

TEST_F (PipelineFixture, RowsCloseOnRateOrEmailChangeAndAboveTheLengthLimit)
{
    struct Step
    {
        std::uint32_t samples, rate;
        const char* email;
        // State 1 is an open row, 2 a closed one.
        std::vector<std::pair<std::uint32_t, std::int32_t>> expected; // (usec, state) of every row, in id order
    };
    // 24000000 samples, which are 500000000 microseconds at 48 kHz; three such blocks land exactly
    // on the limit of 1.5e9.
    const std::uint32_t block500s = 48000u * 500;
    // The stored length of an open row lags behind the one in memory. All steps happen at t0 + 1s,
    // before the first timed write, so the fifth and sixth still show 500000000 although 1000 s
    // and 1500 s have been merged. Closing writes the true total: one more second makes
    // 1501000000, and the next block starts a new row.
    const Step steps[] = {
        { 480, 48000, "a@b.c", { { 10000, 1 } } },
        { 441, 44100, "a@b.c", { { 10000, 2 }, { 10000, 1 } } },                 // rate change
        { 441, 44100, "z@b.c", { { 10000, 2 }, { 10000, 2 }, { 10000, 1 } } },   // e-mail change
        { block500s, 48000, "z@b.c", { { 10000, 2 }, { 10000, 2 }, { 10000, 2 }, { 500000000, 1 } } },
        { block500s, 48000, "z@b.c", { { 10000, 2 }, { 10000, 2 }, { 10000, 2 }, { 500000000, 1 } } },
        { block500s, 48000, "z@b.c", { { 10000, 2 }, { 10000, 2 }, { 10000, 2 }, { 500000000, 1 } } }, // exactly 1.5e9: open
        { 48000, 48000, "z@b.c", { { 10000, 2 }, { 10000, 2 }, { 10000, 2 }, { 1501000000, 2 } } },   // above: closed
        { 480, 48000, "z@b.c", { { 10000, 2 }, { 10000, 2 }, { 10000, 2 }, { 1501000000, 2 }, { 10000, 1 } } },
    };
    int index = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (index++);
        // Instance and time never change, so only the rate, the e-mail or the length can close a
        // row here.
        feed (3, step.samples, step.rate, step.email, t0 + 1s);
        const auto stored = rows();
        ASSERT_EQ (stored.size(), step.expected.size());
        for (size_t i = 0; i < stored.size(); ++i)
        {
            EXPECT_EQ (stored[i].mTotalUsec, step.expected[i].first) << i;
            EXPECT_EQ (stored[i].mEntryState, step.expected[i].second) << i;
        }
    }
    // A set drops duplicates, so equal sizes mean that no two rows share an id.
    std::set<std::int64_t> ids;
    for (const auto& row : rows())
        ids.insert (row.mPrimaryId);
    EXPECT_EQ (ids.size(), rows().size());
}

TEST_F (PipelineFixture, InstancesKeepTheirOwnRowsAndIdsAreConsecutive)
{
    feed (1, 480, 48000, "a@b.c", t0);
    feed (2, 960, 48000, "a@b.c", t0);
    // Reaching 300 s writes the merged total of instance 1, 480 + 480 = 960, into its existing
    // row; the block of instance 2 in between did not close it.
    feed (1, 480, 48000, "a@b.c", t0 + 300s);
    const auto stored = rows();
    ASSERT_EQ (stored.size(), 2u);
    EXPECT_EQ (stored[0].mPluginInstanceId, 1u);
    EXPECT_EQ (stored[0].mTotalNumSamples, 960u);
    EXPECT_EQ (stored[1].mPluginInstanceId, 2u);
    EXPECT_EQ (stored[1].mEntryState, LocalDbReport::open);

    // The first id is known only to lie within a range, so the following ones are compared with it
    // rather than with fixed numbers.
    const auto first = handler->getAnotherPluginInstanceId();
    EXPECT_GE (first, 100u);
    EXPECT_LE (first, 999999u);
    EXPECT_EQ (handler->getAnotherPluginInstanceId(), first + 1);
    EXPECT_EQ (handler->getAnotherPluginInstanceId(), first + 2);
}

TEST_F (PipelineFixture, ShutdownMergesQueuedReportsAndClosesEveryRow)
{
    // The handler without threads goes first, so that the threaded one has the database to itself.
    handler.reset();
    producer.reset();
    auto threaded = ReportHandler::getInstance (manager);
    auto slot = threaded->makeProducer();
    PluginProcReport report;
    report.numSamples = 256;
    report.sampleRate = 48000;
    report.email = EmailInterner::intern ("a@b.c");
    for (std::uint32_t instance : { 11u, 12u })
        for (int i = 0; i < 500; ++i)
        {
            report.instanceId = instance;
            ASSERT_TRUE (threaded->handlePluginProcReport (*slot, report));
        }
    slot.reset();
    threaded.reset(); // joins the writer, which drains the queue and closes the rows

    // Reads through a connection of its own, after the handler is gone, so the checks see what
    // really reached the file.
    DbStorage storage (folder.getChildFile (".dbob").getFullPathName().toStdString(),
                       plugin->config.usageDatabasePassphrase.toStdString());
    const auto stored = storage.getAllRows();
    ASSERT_EQ (stored.size(), 2u);
    for (const auto& row : stored)
    {
        EXPECT_EQ (row.mEntryState, LocalDbReport::closed);
        EXPECT_EQ (row.mTotalNumSamples, 500u * 256);
        // 128000 samples give 2666666 microseconds. Adding up 500 blocks, each cut down to 5333,
        // would give 2666500, so rounding block by block would show here.
        EXPECT_EQ (row.mTotalUsec, usecOf (500 * 256, 48000));
    }
}

TEST_F (PipelineFixture, UploadsWaitForTheirGatesAndSendAtMostFiftyRows)
{
    addClosedRows (9, "a@b.c");
    // With these there are 39 closed rows, yet the pass at 361 s must still find too few: only
    // rows of the signed-in account count towards the minimum.
    addClosedRows (30, "other@b.c");
    // The uploader thread sleeps until the next pass that can get past the gates.
    EXPECT_LE (handler->getNextUploadPassTime(), t0 + 360s);
    // The handler's timer started slightly before t0, so its first pass time lies a little under
    // t0 + 360s; a second of slack covers the creation.
    EXPECT_GT (handler->getNextUploadPassTime(), t0 + 359s);
    EXPECT_FALSE (handler->tryUploadPass (t0 + 359s)) << "not before 360 s";
    EXPECT_FALSE (handler->tryUploadPass (t0 + 361s)) << "9 rows are too few";
    // The refused pass at 361 s counted the rows, and a count that finds too few puts the next one
    // off by 15 s: 361 + 15 = 376.
    EXPECT_EQ (handler->getNextUploadPassTime(), t0 + 376s) << "the next check";
    addClosedRows (111, "a@b.c"); // 120 of the session's account
    // Enough rows are there now, but the time gate comes first.
    EXPECT_FALSE (handler->tryUploadPass (t0 + 370s)) << "15 s between checks";
    EXPECT_TRUE (uploads().empty());

    // The 120 rows leave in three passes of 50, 50 and 20, so 70 remain after this one.
    EXPECT_TRUE (handler->tryUploadPass (t0 + 376s));
    EXPECT_EQ (uploads().size(), 1u);
    EXPECT_EQ (entriesIn (uploads().back()), 50);
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 70);
    EXPECT_EQ (handler->getNextUploadPassTime(), t0 + 376s + 360s) << "the next upload";

    EXPECT_FALSE (handler->tryUploadPass (t0 + 376s + 359s)) << "360 s between uploads";
    // The 360 s run from the previous upload at 376 s, and exactly 360 s is enough.
    EXPECT_TRUE (handler->tryUploadPass (t0 + 376s + 360s));
    EXPECT_TRUE (handler->tryUploadPass (t0 + 376s + 720s));
    EXPECT_EQ (entriesIn (uploads().back()), 20);
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 0);
    EXPECT_EQ (handler->getStorage()->countRows (2, "other@b.c"), 30) << "another account's rows are never sent";

    // The first entry sent is a row made with i = 0: 1000 microseconds, last stamp 5.
    const auto body = juce::JSON::parse (juce::String (uploads().front().body));
    EXPECT_EQ (static_cast<int> (body[0]["total_usec"]), 1000);
    EXPECT_EQ (static_cast<int> (body[0]["last_call_tstamp"]), 5);
}

TEST_F (PipelineFixture, OnlyAcceptedUploadsDeleteRowsAnd401EndsTheSession)
{
    // Ten rows are enough for a pass where nine were not.
    addClosedRows (10, "a@b.c");
    uploadStatus = 500;
    // True means that an upload was attempted, not that the service took it: the refused rows are
    // all still there.
    EXPECT_TRUE (handler->tryUploadPass (t0 + 360s));
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 10);

    uploadStatus = 401;
    EXPECT_TRUE (handler->tryUploadPass (t0 + 720s));
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 10);
    EXPECT_EQ (manager->getUserEmail(), "") << "a 401 empties the automatic session";
    const auto sent = uploads().size();
    EXPECT_FALSE (handler->tryUploadPass (t0 + 1080s)) << "no session: nothing is counted or sent";
    EXPECT_EQ (uploads().size(), sent);

    // 200 counts as accepted just like the 201 the other tests use.
    uploadStatus = 200;
    // Unlike set, store gives notice of the change, and that notice is what starts the new
    // sign-in.
    account.store ("a@b.c", makeTokenExpiringIn (3600)); // credentials stored again: signs in
    manager->waitUntilIdle();
    EXPECT_TRUE (handler->tryUploadPass (t0 + 1440s));
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 0);
}

TEST_F (PipelineFixture, APassWhoseRefreshChangesTheAccountSendsNothing)
{
    addClosedRows (10, "a@b.c");
    {
        const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
        OrbalinClient::sSessionAnon.expiryMs = juce::Time::currentTimeMillis(); // due for renewal
    }
    account.set ("z@b.c", makeTokenExpiringIn (3600)); // the account changed without a notice
    EXPECT_FALSE (handler->tryUploadPass (t0 + 360s));
    EXPECT_TRUE (uploads().empty());
    EXPECT_EQ (manager->getUserEmail(), "z@b.c");
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 10);
}

TEST_F (PipelineFixture, StoppingCancelsAHangingUpload)
{
    addClosedRows (10, "a@b.c");
    hangUploads = true;
    // The pass blocks until its request ends, so it needs a thread of its own while this one asks
    // for the stop.
    std::thread uploader ([&] { handler->tryUploadPass (t0 + 360s); });
    // Once the server has recorded the request, the stop is sure to meet an upload under way and
    // not one still to be sent.
    while (uploads().empty())
        std::this_thread::sleep_for (5ms);
    const auto start = std::chrono::steady_clock::now();
    handler->requestStop();
    uploader.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    std::cout << "[ measured ] a hanging upload ended " << took.count() << " ms after the stop request" << std::endl;
    // A cancelled upload was never accepted, so its rows stay for a later pass.
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 10);
}

TEST_F (PipelineFixture, StoppingCancelsTheUploadersTrickledSignIn)
{
    addClosedRows (10, "a@b.c");
    {
        // The braces release the session lock before the uploader thread starts, since that thread
        // needs the session.
        const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
        OrbalinClient::sSessionAnon.expiryMs = juce::Time::currentTimeMillis(); // the pass signs in first
    }
    trickleSignIns = true;
    // The sign-in from SetUp is already recorded, so only a growing count shows that the renewal
    // has reached the server.
    const auto before = server.getRequests().size();
    std::thread uploader ([&] { handler->tryUploadPass (t0 + 360s); });
    while (server.getRequests().size() == before)
        std::this_thread::sleep_for (5ms);
    // Gives the trickled answer time to begin, so the stop falls in the middle of it.
    std::this_thread::sleep_for (100ms);
    const auto start = std::chrono::steady_clock::now();
    handler->requestStop();
    uploader.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    std::cout << "[ measured ] a trickled sign-in of the uploader ended " << took.count() << " ms after the stop request"
              << std::endl;
    EXPECT_LT (took, 5s) << "only the stop can end it this soon: the request's own limit is 30 s";
    // The sign-in did not finish, so the pass must not go on to the upload.
    EXPECT_TRUE (uploads().empty());
    EXPECT_EQ (handler->getStorage()->countRows (2, "a@b.c"), 10);
}

TEST_F (PipelineFixture, AFullQueueDropsAndCountsReports)
{
    PluginProcReport report;
    report.instanceId = 5;
    report.numSamples = 64;
    report.sampleRate = 48000;
    report.email = EmailInterner::intern ("a@b.c");
    int accepted = 0;
    // No thread empties the queue during this loop, so it fills up and the remaining reports are
    // refused; each refusal has to appear in the dropped count.
    for (int i = 0; i < 3000; ++i)
        accepted += handler->handlePluginProcReport (*producer, report) ? 1 : 0;
    EXPECT_GE (accepted, static_cast<int> (ReportHandler::queueCapacity) - 32);
    EXPECT_EQ (handler->getNumDroppedReports(), 3000 - accepted);
    // False means that the queue is empty.
    while (handler->tryProcessSingleEntry (t0 + 1s))
    {
    }
    // Needed before reading the total: at t0 + 1s no timed write is due, so until the row is
    // closed the database holds only its first 64 samples.
    handler->closeAllOpenRows();
    EXPECT_EQ (rows().at (0).mTotalNumSamples, static_cast<std::uint32_t> (accepted) * 64);
}

TEST_F (PipelineFixture, ReportingFromTheAudioThreadAllocatesNothing)
{
    handler.reset();
    producer.reset();
    auto threaded = ReportHandler::getInstance (manager);
    PluginProcessorReporter reporter (threaded, accountShare);
    // What the first report sets up must not be counted, so it runs before the counter exists, and
    // the pause lets the writer handle it.
    reporter.report (256, 48000.0); // first use of the slot
    std::this_thread::sleep_for (200ms);
    Corvane::Testing::AllocationCounter counter;
    for (int block = 0; block < 20000; ++block)
    {
        reporter.report (256, 48000.0);
        if (block % 512 == 0)
            std::this_thread::sleep_for (1ms); // let the writer drain so the queue's space is reused
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    // The reporter took its id from the handler's own sequence, so the next one handed out follows
    // it directly.
    EXPECT_EQ (reporter.getInstanceId() + 1, threaded->getAnotherPluginInstanceId());
}

TEST_F (PipelineFixture, ReportsWithoutAnAccountAreNotStored)
{
    // The report is still accepted and taken from the queue; it just leaves no row.
    feed (1, 480, 48000, "", t0);
    EXPECT_TRUE (rows().empty()) << "nobody signed in: nothing that could ever be sent is stored";
    feed (1, 480, 48000, "a@b.c", t0);
    feed (1, 480, 48000, "", t0);
    // A second block without an account finds no open row to close and must not create one either.
    feed (1, 480, 48000, "", t0);
    auto stored = rows();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].mEntryState, LocalDbReport::closed) << "signing out ends the account's row";
    EXPECT_EQ (stored[0].mTotalNumSamples, 480u);
    // A closed row is not opened again, even for the same account and instance: this block starts
    // a second one.
    feed (1, 480, 48000, "a@b.c", t0);
    EXPECT_EQ (rows().size(), 2u);
}

TEST_F (PipelineFixture, TheStoreIsTidiedWhenOpenedAndNeverGrowsBeyondItsBound)
{
    // Tidying happens when a handler opens the store, so the fixture's handler has to go before
    // the leftovers are written.
    handler.reset();
    producer.reset();
    const auto now = juce::Time::currentTimeMillis();
    {
        // What older versions and crashed runs leave: rows of nobody, open rows nobody will close, and more
        // rows than the bound.
        DbStorage older (folder.getChildFile (".dbob").getFullPathName().toStdString(),
                         plugin->config.usageDatabasePassphrase.toStdString());
        // One transaction for all the rows, so that not every insert has to be committed by
        // itself.
        older.beginExclusiveTransaction();
        LocalDbReport row;
        row.mSamplerate = 48000;
        row.mEntryState = LocalDbReport::closed;
        row.mUserEmail = "";
        for (int i = 0; i < 3; ++i)
            older.insert (row);
        row.mUserEmail = "other@b.c";
        for (std::int64_t i = 0; i < ReportHandler::maxStoredRows + 5; ++i)
            older.insert (row);
        row.mEntryState = LocalDbReport::open;
        // One second past the age at which an open row counts as abandoned; the next one is well
        // within it.
        row.mLastCallTstamp = now - ReportHandler::staleOpenRowMillis - 1000;
        older.insert (row);
        row.mLastCallTstamp = now - 1000; // another running instance's row: left alone
        older.insert (row);
        older.commit();
    }
    handler = ReportHandler::createWithoutThreads (manager);
    producer = handler->makeProducer();
    auto* storage = handler->getStorage();
    ASSERT_TRUE (storage->isUsable());
    // The block above wrote maxStoredRows + 10 rows: 3 of nobody, maxStoredRows + 5 closed and 2
    // open. Dropping those of nobody leaves 7 too many, and the oldest 7 go.
    EXPECT_EQ (storage->countAllRows(), ReportHandler::maxStoredRows);
    EXPECT_EQ (storage->countRows (LocalDbReport::closed, ""), 0);
    // The stale row was closed and the recent one left open; both were inserted last, so the
    // pruning did not reach them.
    EXPECT_EQ (storage->countRows (LocalDbReport::open, "other@b.c"), 1);

    // Rows made while running are bounded too.
    for (std::uint32_t instance = 0; instance < 2 * ReportHandler::insertsBetweenPrunes; ++instance)
        feed (1000 + instance, 480, 48000, "a@b.c", t0);
    // Pruning happens only once in a number of inserts, so the count may exceed the bound by that
    // number in between.
    EXPECT_LE (storage->countAllRows(), ReportHandler::maxStoredRows + ReportHandler::insertsBetweenPrunes);
    EXPECT_EQ (storage->countRows (LocalDbReport::open, "a@b.c"), 2 * ReportHandler::insertsBetweenPrunes)
        << "the newest rows are kept";
}

TEST_F (PipelineFixture, QuittingWhileAnotherProcessHoldsTheDatabaseDoesNotWait)
{
    // Two open rows, so that giving up after the first failure and trying each row in turn would
    // both have something to work on.
    feed (1, 480, 48000, "a@b.c", t0);
    feed (2, 480, 48000, "a@b.c", t0);
    const auto path = folder.getChildFile (".dbob").getFullPathName().toStdString();
    const auto key = plugin->config.usageDatabasePassphrase.toStdString();

    sqlite3* other = nullptr; // another instance of the application, in the middle of its own transaction
    ASSERT_EQ (sqlite3_open_v2 (path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // SQLCipher wants the key before the first statement that touches the file.
    ASSERT_EQ (sqlite3_key (other, key.data(), static_cast<int> (key.size())), SQLITE_OK);
    // EXCLUSIVE takes the lock right away and keeps other connections from writing until the
    // COMMIT below.
    ASSERT_EQ (sqlite3_exec (other, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStdout();
    handler->closeAllOpenRows();
    ::testing::internal::GetCapturedStdout();
    const auto took = std::chrono::steady_clock::now() - start;
    // Before, it retried 100 times, each waiting 200 ms for the lock: 20 s.
    EXPECT_LT (took, 2s) << "one try, no waiting for the other process";
    // Releases the lock first, as the count below reads the same database.
    sqlite3_exec (other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close (other);

    EXPECT_EQ (handler->getStorage()->countRows (LocalDbReport::open, "a@b.c"), 2) << "left open for a later run";
    handler.reset();
    producer.reset();
    // A later run closes what was left open (its blocks are long past), so it is sent in the end.
    handler = ReportHandler::createWithoutThreads (manager);
    producer = handler->makeProducer();
    // feed stamped both blocks with 1000 ms, far older than the limit for abandoned rows, so
    // opening the store closes them.
    EXPECT_EQ (handler->getStorage()->countRows (LocalDbReport::closed, "a@b.c"), 2);
}

TEST (ReportHandlerClockScale, OnlyANumberFromOneToTheLimitSpeedsTheScheduleUp)
{
    // Both ends of the range count: 1 and 1000 are taken, 0.5 and 1001 fall back to 1. The whole
    // text must be a number, so "12x" gives 1 and not 12. NaN compares false with everything, so a
    // check that only looks for values outside the range would let it through.
    const std::pair<const char*, double> cases[] = {
        { nullptr, 1.0 }, { "", 1.0 }, { "12", 12.0 }, { "2.5", 2.5 }, { "1000", 1000.0 }, { "1", 1.0 },
        { "0", 1.0 },     { "-12", 1.0 }, { "0.5", 1.0 }, { "1001", 1.0 }, { "12x", 1.0 }, { "inf", 1.0 },
        { "nan", 1.0 },   { "fast", 1.0 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (ReportHandler::clockScaleFromText (text), expected) << (text ? text : "(unset)");
}
