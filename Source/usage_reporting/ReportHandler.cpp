/*
 * Moves usage records from the audio thread's queue into database rows and sends finished rows to
 * the service. The writer opens the storage and drains the queue through tryProcessSingleEntry,
 * which tracks the open row of each instance in openRows. The uploader runs tryUploadPass, which
 * counts, reads, sends and then deletes closed rows. Both use the storage under mutex, while
 * uploadPassMutex guards the upload times. At shutdown the stop flag is set first; the writer then
 * empties the queue and closes the open rows before its thread is joined.
 */
#include "usage_reporting/ReportHandler.h"

#include "usage_reporting/RetryWithExceptionHandling.h"
#include "usage_reporting/UsageLog.h"
#include "utils/PrivateFolder.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>

std::weak_ptr<ReportHandler> ReportHandler::mInstance;
std::mutex ReportHandler::mInstanceCreationMutex;

namespace
{
// std::make_shared needs a constructor it can call, and ReportHandler's is protected; this
// subclass opens it to the two factory functions below.
class ReportHandlerMakeSharedEnabler : public ReportHandler
{
public:
    ReportHandlerMakeSharedEnabler (std::shared_ptr<AutoLoginManager> manager, bool startThreads)
        : ReportHandler (std::move (manager), startThreads)
    {
    }
};

class QueueProducer : public IPluginProcReportHandler::Producer
{
public:
    explicit QueueProducer (moodycamel::ConcurrentQueue<PluginProcReport>& queue)
        : token (queue)
    {
    }
    moodycamel::ProducerToken token;
};

// Picks the first id of a run at random from 100 to 999999, which makes it unlikely that two runs
// hand out the same ids; later ids count up from it.
std::uint32_t firstInstanceId()
{
    std::random_device device ("/dev/urandom");
    std::mt19937 generator (device());
    return std::uniform_int_distribution<std::uint32_t> (100, 999999) (generator);
}

constexpr int backgroundNiceness = 10; // the usage threads' scheduling priority (0 normal, 19 lowest)
constexpr int rowAttempts = 100;
constexpr int countAttempts = 1000;
constexpr int retryDelayMs = 5;
} // namespace

// Keeps only a weak reference, so the handler lives as long as some caller holds the pointer, and
// a call after that creates a new one. While a handler exists, the manager passed in is ignored.
std::shared_ptr<ReportHandler> ReportHandler::getInstance (std::shared_ptr<AutoLoginManager> manager)
{
    const std::lock_guard<std::mutex> lock (mInstanceCreationMutex);
    if (auto existing = mInstance.lock())
        return existing;
    std::shared_ptr<ReportHandler> created = std::make_shared<ReportHandlerMakeSharedEnabler> (std::move (manager), true);
    mInstance = created;
    return created;
}

std::shared_ptr<ReportHandler> ReportHandler::createWithoutThreads (std::shared_ptr<AutoLoginManager> manager)
{
    return std::make_shared<ReportHandlerMakeSharedEnabler> (std::move (manager), false);
}

// The path and passphrase are read through the member, because the parameter has already been
// moved from. This relies on autoLoginManager being declared before them in the class.
ReportHandler::ReportHandler (std::shared_ptr<AutoLoginManager> manager, bool startThreads)
    : autoLoginManager (std::move (manager))
    , databasePath (autoLoginManager->getClient().getConfig().databaseFile.getFullPathName().toStdString())
    , passphrase (autoLoginManager->getClient().getConfig().usageDatabasePassphrase.toStdString())
    , nextPluginInstanceId (firstInstanceId())
    , queue (queueCapacity)
{
    openRows.max_load_factor (1.0f);
    // Starting all times at now means the first upload check comes no earlier than uploadInterval
    // (360 s of schedule time) after construction.
    lastPeriodicWrite = lastUpload = lastUploadCheck = Clock::now();
    if (startThreads)
    {
        // Set before the threads start, so they can read it without a lock.
        clockScale = clockScaleFromText (std::getenv (clockScaleVariable));
        // Background work: opening the encrypted store derives its key (a tenth of a second of one core),
        // which must not slow the application's start; the threads yield to everything else.
        writerThread = std::thread ([this] {
            pthread_setname_np (pthread_self(), "Usage writer");
            // On Linux niceness belongs to the single thread, so passing gettid() lowers this
            // thread and leaves the rest of the process alone.
            setpriority (PRIO_PROCESS, static_cast<id_t> (gettid()), backgroundNiceness);
            threadFuncInsertLocalDb();
        });
        uploaderThread = std::thread ([this] {
            pthread_setname_np (pthread_self(), "Usage uploader");
            setpriority (PRIO_PROCESS, static_cast<id_t> (gettid()), backgroundNiceness);
            threadFuncUploadToOB();
        });
    }
    else
    {
        openStorage();
    }
}

ReportHandler::~ReportHandler()
{
    requestStop();
    if (writerThread.joinable())
        writerThread.join();
    if (uploaderThread.joinable())
        uploaderThread.join();
}

void ReportHandler::requestStop()
{
    {
        // Changing the flag under sleepMutex prevents a lost wake-up: a thread in sleepUntil
        // either sees the flag when it tests it or is already waiting when the notification
        // arrives.
        const std::lock_guard<std::mutex> lock (sleepMutex);
        stopFlag = true;
    }
    sleepCondition.notify_all();
}

double ReportHandler::clockScaleFromText (const char* text)
{
    if (text == nullptr || *text == 0)
        return 1.0;
    char* end = nullptr;
    const double value = std::strtod (text, &end);
    // The end pointer must reach the terminator, so trailing characters reject the whole text:
    // "60" gives 60, while "60x", "0.5" and "2000" give 1. The finite test also catches NaN, which
    // would pass both range comparisons.
    if (*end != 0 || ! std::isfinite (value) || value < 1.0 || value > maxClockScale)
        return 1.0;
    return value;
}

// Stretches the time since clockOrigin: at scale 60, 2 real seconds after the origin read as 120
// s.
ReportHandler::Clock::time_point ReportHandler::scheduleNow() const
{
    const auto now = Clock::now();
    if (clockScale == 1.0)
        return now;
    return clockOrigin + std::chrono::duration_cast<Clock::duration> ((now - clockOrigin) * clockScale);
}

void ReportHandler::sleepUntil (Clock::time_point until)
{
    // The inverse of scheduleNow(): at scale 60, a target 360 s after the origin is reached 6 real
    // seconds after it.
    const auto realUntil = clockScale == 1.0
        ? until
        : clockOrigin + std::chrono::duration_cast<Clock::duration> ((until - clockOrigin) / clockScale);
    std::unique_lock<std::mutex> lock (sleepMutex);
    sleepCondition.wait_until (lock, realUntil, [this] { return stopFlag.load(); });
}

void ReportHandler::openStorage()
{
    ensurePrivateFolder (juce::File (juce::String::fromUTF8 (databasePath.c_str())).getParentDirectory());
    // Built before the mutex is taken, so a slow opening blocks nobody; until the pointer is moved
    // in, other threads find a null storage and do without it.
    auto opened = std::make_unique<DbStorage> (databasePath, passphrase, 200, &stopFlag);
    const std::lock_guard<std::mutex> lock (mutex);
    storage = std::move (opened);
    tidyStorage (true);
}

// Must be called with mutex held. The counter is reset first, so a failed prune is not repeated at
// the very next insert but after another insertsBetweenPrunes rows. Exceptions end here and do not
// disturb the caller's row.
void ReportHandler::tidyStorage (bool closeStaleRows)
{
    insertsSincePrune = 0;
    if (storage == nullptr || ! storage->isUsable())
        return;
    try
    {
        if (closeStaleRows)
        {
            storage->removeRowsWithoutEmail();
            // Rows carry wall-clock milliseconds since 1970, so their age is measured with
            // system_clock and not with the steady clock of the schedule.
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds> (
                std::chrono::system_clock::now().time_since_epoch());
            storage->closeOpenRowsOlderThan (now.count() - staleOpenRowMillis);
        }
        if (const auto removed = storage->removeAllButNewest (maxStoredRows); removed > 0)
            UsageLog::print ("The usage store was over its limit: " + std::to_string (removed)
                             + " old rows removed");
    }
    catch (const std::exception& e)
    {
        UsageLog::print (e.what()); // tried again at the next opening or prune
    }
}

//==============================================================================
std::unique_ptr<IPluginProcReportHandler::Producer> ReportHandler::makeProducer()
{
    return std::make_unique<QueueProducer> (queue);
}

bool ReportHandler::handlePluginProcReport (Producer& producer, const PluginProcReport& report)
{
    // The cast requires a producer that came from makeProducer(). try_enqueue fails instead of
    // allocating when there is no room, so an overflowing record is counted and dropped and the
    // audio thread never waits.
    if (queue.try_enqueue (static_cast<QueueProducer&> (producer).token, report))
        return true;
    droppedReports.fetch_add (1, std::memory_order_relaxed);
    return false;
}

std::uint32_t ReportHandler::getAnotherPluginInstanceId()
{
    return nextPluginInstanceId.fetch_add (1);
}

//==============================================================================
void ReportHandler::writeRow (const LocalDbReport& row, const char* retryName)
{
    // The sleeps between 100 failed attempts add up to half a second, during which the caller
    // still holds mutex.
    runWithRetriesAndExceptionHandling ([&] { storage->update (row); }, rowAttempts, retryDelayMs, retryName,
                                        &stopFlag);
}

void ReportHandler::insertNewRow (const PluginProcReport& report, const char* retryName)
{
    LocalDbReport row;
    row.mUserEmail = report.getEmail();
    row.mSamplerate = report.sampleRate;
    row.mPluginInstanceId = report.instanceId;
    row.mTotalNumSamples = report.numSamples;
    row.mTotalUsec = LocalDbReport::microsecondsFor (row.mTotalNumSamples, row.mSamplerate);
    row.mInitialTstamp = row.mLastCallTstamp = report.timeMillis;
    row.mEntryState = LocalDbReport::open;
    // The old entry goes before the insert, so a failed insert leaves the instance without a row
    // and its next report starts afresh. It is also needed because emplace does not replace an
    // existing key.
    openRows.erase (report.instanceId);
    row.mPrimaryId = runWithRetriesAndExceptionHandling ([&] { return storage->insert (row); }, rowAttempts,
                                                         retryDelayMs, retryName, &stopFlag);
    // Cached only once the insert has returned the primary id, which later updates and the removal
    // after upload depend on.
    openRows.emplace (report.instanceId, row);
    if (++insertsSincePrune >= insertsBetweenPrunes)
        tidyStorage (false);
}

bool ReportHandler::tryProcessSingleEntry (Clock::time_point now)
{
    PluginProcReport report;
    // The result tells whether a record was taken, not whether it was stored: a dropped or failed
    // record still gives true, so the writer's loops go on to the next one.
    if (! queue.try_dequeue (report))
        return false;

    const std::lock_guard<std::mutex> lock (mutex);
    if (storage == nullptr || ! storage->isUsable())
        return true; // no usage storage in this run: the record is dropped

    try
    {
        auto found = openRows.find (report.instanceId);
        if (report.getEmail().empty())
        {
            // Nobody signed in: nothing of this can ever be sent, so nothing is stored. The instance's row of
            // an account ends here, as it would on any change of e-mail.
            if (found != openRows.end())
            {
                // Copied and erased before the write, so that even if the write throws, no later
                // report is merged into a row that has ended.
                auto closing = found->second;
                openRows.erase (found);
                closing.mEntryState = LocalDbReport::closed;
                writeRow (closing, "tryProcessSingleEntry-update2");
            }
            return true;
        }
        if (found != openRows.end() && found->second.canAccumulateFromProcReport (report))
        {
            auto& row = found->second;
            row.mTotalNumSamples += report.numSamples;
            // Recomputed from the sample total so that truncation does not add up: 100 blocks of
            // 512 samples at 44100 Hz give 1160997 µs, while summing the truncated blocks would
            // give 1160900.
            row.mTotalUsec = LocalDbReport::microsecondsFor (row.mTotalNumSamples, row.mSamplerate);
            row.mLastCallTstamp = report.timeMillis;
            if (now - lastPeriodicWrite >= periodicWrite)
            {
                writeRow (row, "tryProcessSingleEntry-update1");
                // Reached only when the write succeeded; after a failure the interval still counts
                // as elapsed.
                lastPeriodicWrite = now;
            }
        }
        else if (found != openRows.end())
        {
            auto closing = found->second;
            openRows.erase (found);
            closing.mEntryState = LocalDbReport::closed;
            writeRow (closing, "tryProcessSingleEntry-update2");
            insertNewRow (report, "tryProcessSingleEntry-insert1");
        }
        else
        {
            insertNewRow (report, "tryProcessSingleEntry-insert2");
        }

        // Looked up again because the branches above may have erased or replaced the entry. The
        // limit equals 25 minutes of audio: at 48000 Hz a row closes with the block that takes it
        // past 72,000,000 samples.
        found = openRows.find (report.instanceId);
        if (found != openRows.end() && found->second.mTotalUsec > maxRowUsec)
        {
            auto closing = found->second;
            openRows.erase (found);
            closing.mEntryState = LocalDbReport::closed;
            writeRow (closing, "tryProcessSingleEntry-update3");
        }
    }
    catch (const std::exception& e)
    {
        // The step is abandoned; the next report of the instance starts a new row.
        UsageLog::print (e.what());
        storage->closeTransactionIfOpen();
    }
    return true;
}

void ReportHandler::closeAllOpenRows()
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (storage == nullptr || ! storage->isUsable())
    {
        openRows.clear();
        return;
    }
    // Quitting: one try, never waiting for another process's lock.
    storage->setBusyTimeout (0);
    try
    {
        // A single transaction closes the rows together or not at all.
        runWithRetriesAndExceptionHandling (
            [&] {
                storage->beginExclusiveTransaction();
                for (auto& entry : openRows)
                {
                    if (entry.second.mEntryState != LocalDbReport::open)
                        continue;
                    auto closing = entry.second;
                    closing.mEntryState = LocalDbReport::closed;
                    storage->update (closing);
                }
                storage->commit();
            },
            1, 0, "threadFuncInsertLocal-update");
    }
    catch (const std::exception& e)
    {
        UsageLog::print (e.what());
        storage->closeTransactionIfOpen();
    }
    openRows.clear();
}

void ReportHandler::threadFuncInsertLocalDb()
{
    openStorage();
    while (! stopFlag)
        if (! tryProcessSingleEntry (scheduleNow()))
            sleepUntil (scheduleNow() + std::chrono::milliseconds (100));
    {
        // The remaining reports are merged without waiting for another process's lock either.
        const std::lock_guard<std::mutex> lock (mutex);
        if (storage != nullptr)
            storage->setBusyTimeout (0);
    }
    // The stop flag is already set here, so a retried operation gets its first attempt and gives
    // up if that fails, which keeps shutdown short.
    while (tryProcessSingleEntry (scheduleNow()))
    {
    }
    closeAllOpenRows();
}

//==============================================================================
bool ReportHandler::tryUploadPass (Clock::time_point now)
{
    const std::unique_lock<std::mutex> pass (uploadPassMutex, std::try_to_lock);
    if (! pass.owns_lock())
        return false;
    const auto email = autoLoginManager->getUserEmail();
    if (now - lastUpload < uploadInterval || now - lastUploadCheck < checkInterval || email.empty())
        return false;
    // Set before counting, so a pass that finds too few rows also waits checkInterval before it
    // queries the database again.
    lastUploadCheck = now;

    std::vector<LocalDbReport> rows;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (storage == nullptr || ! storage->isUsable())
            return false;
        try
        {
            const auto count = runWithRetriesAndExceptionHandling (
                [&] { return storage->countRows (LocalDbReport::closed, email); }, countAttempts, retryDelayMs,
                "threadFuncUpload-count", &stopFlag);
            if (count < minRowsToUpload)
                return false;
            rows = storage->getRows (LocalDbReport::closed, email, maxRowsPerUpload);
        }
        catch (const std::exception& e)
        {
            UsageLog::print (e.what());
            return false;
        }
    }

    // Network work without the handler's lock: the writer keeps merging meanwhile.
    autoLoginManager->updateSessionIfNeeded (false, &stopFlag);
    if (stopFlag || autoLoginManager->getUserEmail() != email)
        return false; // the session now belongs to another account: these rows are not sent under it

    OrbalinClient::PostUsageReportRequest request;
    for (const auto& row : rows)
        request.entries.push_back ({ row.mTotalUsec, row.mInitialTstamp, row.mLastCallTstamp });
    // Set before the request, so a failed upload waits the full interval too; its rows stay closed
    // in the store for a later pass.
    lastUpload = now;
    OrbalinClient::PostUsageReportResponse response;
    if (! autoLoginManager->getClient().sendPostUsageReportRequest (request, response, &stopFlag).wasOk())
        return true;

    const std::lock_guard<std::mutex> lock (mutex);
    try
    {
        // No stop flag is passed: the service has accepted these rows, and any left in the store
        // would be sent again.
        runWithRetriesAndExceptionHandling ([&] { storage->beginExclusiveTransaction(); }, countAttempts,
                                            retryDelayMs, "threadFuncUpload-begin_exclusive_transaction");
        // Removing by id spares rows that the writer closed while the request was running.
        for (const auto& row : rows)
            storage->remove (row.mPrimaryId);
        storage->commit();
    }
    catch (const std::exception& e)
    {
        UsageLog::print (e.what());
        storage->closeTransactionIfOpen();
    }
    return true;
}

ReportHandler::Clock::time_point ReportHandler::getNextUploadPassTime()
{
    const std::lock_guard<std::mutex> pass (uploadPassMutex);
    // The later of the two limits decides: with an upload at 0 s and a fruitless check at 360 s,
    // the next pass is due at 375 s.
    return std::max (lastUpload + uploadInterval, lastUploadCheck + checkInterval);
}

void ReportHandler::threadFuncUploadToOB()
{
    // Between passes that did nothing the uploader sleeps until the next pass can do something; once that
    // time has come (no account signed in yet, no database) it looks again every 100 ms.
    constexpr auto poll = std::chrono::milliseconds (100);
    while (! stopFlag)
        if (! tryUploadPass (scheduleNow()))
            sleepUntil (std::max (getNextUploadPassTime(), scheduleNow() + poll));
}
