#pragma once

#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/DbStorage.h"
#include "usage_reporting/IPluginProcReportHandler.h"

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

/**
    The usage-report pipeline. The audio thread queues one record per block (lock-free, preallocated); the
    writer thread merges the records of each processor instance into an open usage row, writes it at most
    every 300 s and closes it when its e-mail or sample rate changes or it passes 1,500,000,000 µs; the
    uploader thread sends closed rows of the automatic session's account in batches of at most 50 and deletes
    what the service accepted.

    Records without an account e-mail are not stored (no row could ever be sent): such a record closes the
    instance's open row and is dropped. The store never grows without bound: rows of nobody are removed when
    it is opened, and only the newest maxStoredRows rows are kept.

    The database is opened on the writer thread, so a slow or broken database never delays start-up; when it
    cannot be used the pipeline runs without storage. The uploader never holds the mutex across a network call.
    Destruction merges every queued record, closes every open row and joins both threads; the stop flag ends
    the uploader's session refresh (its wait for the session manager, a renewal, a sign-in) and an upload in
    progress at once.
*/
class ReportHandler : public IPluginProcReportHandler
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr size_t queueCapacity = 1024;
    static constexpr auto periodicWrite = std::chrono::seconds (300);
    static constexpr auto uploadInterval = std::chrono::seconds (360);
    static constexpr auto checkInterval = std::chrono::seconds (15);
    static constexpr std::uint32_t maxRowUsec = 1500000000u;
    static constexpr int minRowsToUpload = 10;
    static constexpr int maxRowsPerUpload = 50;
    /** The store keeps at most this many rows (the newest); older ones go, sent or not. */
    static constexpr std::int64_t maxStoredRows = 10000;
    /** Rows inserted between two checks of that bound. */
    static constexpr int insertsBetweenPrunes = 100;
    /** An open row whose last block is older than this when the store is opened was left by a process that
        ended without closing it (a crash, or a quit while another process held the database): it is closed. */
    static constexpr std::int64_t staleOpenRowMillis = 60 * 60 * 1000;
    /** Automated runs only: the environment variable that makes the threaded handler's schedule (periodic
        writes, upload and check intervals) run this many times faster than real time, so an end-to-end run
        reaches the first upload in seconds while driving the real application. Rows still hold real
        processing time. */
    static constexpr const char* clockScaleVariable = "ARDMOOR_TEST_CLOCK_SCALE";
    static constexpr double maxClockScale = 1000.0;
    /** The schedule's speed-up for a value of clockScaleVariable: 1 unless the text is a number from 1 to
        maxClockScale. */
    static double clockScaleFromText (const char* text);

    static std::shared_ptr<ReportHandler> getInstance (std::shared_ptr<AutoLoginManager> manager);
    /** A handler whose threads are not started and whose database is opened at once: tests drive
        tryProcessSingleEntry and tryUploadPass with their own clock. */
    static std::shared_ptr<ReportHandler> createWithoutThreads (std::shared_ptr<AutoLoginManager> manager);

    ~ReportHandler() override;

    bool handlePluginProcReport (Producer& producer, const PluginProcReport& report) override;
    std::uint32_t getAnotherPluginInstanceId() override;
    std::unique_ptr<Producer> makeProducer() override;

    /** Merges one queued report; false when the queue was empty. */
    bool tryProcessSingleEntry (Clock::time_point now);
    /** One uploader pass; true when it sent a request. One pass runs at a time: a call while another
        thread's pass is running returns false at once. */
    bool tryUploadPass (Clock::time_point now);
    /** Sets the stop flag and wakes the sleeping threads: retries are abandoned and an upload in progress
        is cancelled (the destructor's first step). */
    void requestStop();
    /** When the uploader's next pass can do more than return at once: once both the upload interval
        since the last upload and the check interval since the last check have passed. */
    Clock::time_point getNextUploadPassTime();
    /** Closes and writes every open row (what the writer does at shutdown): one try in one transaction,
        without waiting for another process that holds the database. Rows it cannot write stay open in the
        store and are closed when a later run opens it. */
    void closeAllOpenRows();

    std::int64_t getNumDroppedReports() const { return droppedReports.load (std::memory_order_relaxed); }
    /** The database (null until the writer opened it); only under the handler's lock in threaded mode. */
    DbStorage* getStorage() { return storage.get(); }
    std::mutex& getMutex() { return mutex; }

protected:
    ReportHandler (std::shared_ptr<AutoLoginManager> manager, bool startThreads);

private:
    void threadFuncInsertLocalDb();
    void threadFuncUploadToOB();
    void openStorage();
    void insertNewRow (const PluginProcReport& report, const char* retryName);
    void writeRow (const LocalDbReport& row, const char* retryName);
    /** Keeps the store bounded: rows of nobody, stale open rows, rows beyond maxStoredRows. One try each. */
    void tidyStorage (bool closeStaleRows);
    /** The threads' time on the handler's schedule (real time unless scaled for an automated run). */
    Clock::time_point scheduleNow() const;
    /** Sleeps until the schedule's time or a stop request, whichever comes first. */
    void sleepUntil (Clock::time_point until);

    std::shared_ptr<AutoLoginManager> autoLoginManager;
    std::string databasePath;
    std::string passphrase;
    std::atomic<std::uint32_t> nextPluginInstanceId;
    moodycamel::ConcurrentQueue<PluginProcReport> queue;
    std::atomic<bool> stopFlag { false };
    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
    std::atomic<std::int64_t> droppedReports { 0 };
    std::thread writerThread;
    std::thread uploaderThread;
    std::mutex mutex;
    /** Held by the running upload pass (never by the writer): it alone reads and sets the upload times,
        and no row is sent twice by passes that overlap. */
    std::mutex uploadPassMutex;
    std::unique_ptr<DbStorage> storage;
    std::unordered_map<std::uint32_t, LocalDbReport> openRows;
    int insertsSincePrune = 0;
    Clock::time_point lastPeriodicWrite, lastUpload, lastUploadCheck;
    const Clock::time_point clockOrigin = Clock::now();
    double clockScale = 1.0;

    static std::weak_ptr<ReportHandler> mInstance;
    static std::mutex mInstanceCreationMutex;
};
