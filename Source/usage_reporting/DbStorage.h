#pragma once

#include "usage_reporting/LocalDbReport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/** A failed database operation; the text is SQLite's message only, the code SQLite's result code. */
class DbError : public std::runtime_error
{
public:
    explicit DbError (const std::string& message, int resultCode_ = 0)
        : std::runtime_error (message)
        , resultCode (resultCode_)
    {
    }

    int getResultCode() const noexcept { return resultCode; }
    /** Another connection holds the lock the operation needed (SQLITE_BUSY or SQLITE_LOCKED): the database is
        in use, not damaged. */
    bool isBusy() const noexcept;

private:
    int resultCode;
};

/**
    The enciphered usage database: one table "report" of LocalDbReport rows in an SQLCipher file, keyed with a
    passphrase. Every statement is prepared once per schema and every value is bound.

    The file is created with mode 0600 and an existing one of this user is given that mode. A database that
    does not open with the passphrase but does with legacyPassphrase is re-keyed to the passphrase first.
    Opening brings the table to its definition (a table whose columns differ is dropped and made anew),
    checks integrity and empties a damaged or foreign database. When the file cannot be opened or made
    consistent within a few passes (missing or read-only folder, persistent lock), the storage is unusable:
    every operation then throws DbError and the caller goes on without usage storage.

    Other processes of the user open the same file. Opening is done under a lock file ("<path>.lock", mode
    0600), so that a process never keys its connection over a file that another one is still making (the
    cipher would take a salt of its own and find the finished file foreign). Without that lock (another
    process keeps it past openLockTimeoutMs, or the lock file is unusable) the database is not opened at all
    and the storage is unusable, with the reason logged. A database that another
    connection holds is waited for (busyTimeoutMs per operation, cut short by stop) and is never taken for a
    damaged one: only an answer that the file is no database for this key, or is corrupt, deletes or empties it.

    Not thread-safe: the owner serialises all calls.
*/
class DbStorage
{
public:
    static constexpr const char* tableName = "report";
    static constexpr int maxConsistencyPasses = 3;
    /** How long opening waits for another process that is opening the same file. */
    static constexpr int openLockTimeoutMs = 30000;
    /** Attempts of the first schema step while the database is busy (each waits busyTimeoutMs). */
    static constexpr int initialSchemaAttempts = 50;
    /** The passphrase every installation of older versions used. A database that still opens with it is
        re-keyed to the installation's own passphrase when opened; nothing else uses it. */
    static constexpr const char* legacyPassphrase = "3f9a1c27d84e6b05a2c7e91f40d8b36e5c12a7f9e04b8d63c1f5a92e7b04d86c";

    /** stop, when given, abandons retries (used while the application quits). */
    DbStorage (std::string path, std::string passphrase, int busyTimeoutMs = 200,
               const std::atomic<bool>* stop = nullptr);
    ~DbStorage();

    DbStorage (const DbStorage&) = delete;
    DbStorage& operator= (const DbStorage&) = delete;

    bool isUsable() const { return db != nullptr && usable; }

    /** Inserts the row (its id field is not written) and returns the new "mPrimaryId". */
    std::int64_t insert (const LocalDbReport& row);
    /** Writes every field of the row with this "mPrimaryId". */
    void update (const LocalDbReport& row);
    void remove (std::int64_t id);
    /** Rows with this state and e-mail, at most limit, in the database's order. */
    std::vector<LocalDbReport> getRows (std::int32_t state, const std::string& email, int limit);
    std::int64_t countRows (std::int32_t state, const std::string& email);
    std::vector<LocalDbReport> getAllRows();
    std::int64_t countAllRows();

    /** Deletes rows that belong to nobody (empty e-mail); returns how many. */
    std::int64_t removeRowsWithoutEmail();
    /** Closes open rows whose last block is older than the time (milliseconds since 1970): rows that a
        process which ended without closing them left behind. Returns how many. */
    std::int64_t closeOpenRowsOlderThan (std::int64_t timeMillis);
    /** Deletes the oldest rows beyond the newest keep; returns how many. */
    std::int64_t removeAllButNewest (std::int64_t keep);
    /** The wait for another connection's lock from now on (0: fail at once when the database is busy). */
    void setBusyTimeout (int milliseconds);

    void beginExclusiveTransaction();
    void commit();

    void tryToMakeConsistent();
    bool isIntegrityCheckOk();
    void tryToResetDatabase();
    void closeTransactionIfOpen();
    /** Creates the table when missing; drops and creates it when its columns differ. Throws DbError. */
    void syncSchema();

private:
    sqlite3_stmt* statement (const char* sql);
    void finalizeStatements();
    /** Steps a bound statement to its end, one row per result. */
    std::vector<LocalDbReport> readRows (sqlite3_stmt* s);
    void execute (const char* sql);
    /** Opens and keys the connection with the given passphrase (the storage's own when null). */
    void open (const std::string* withPassphrase = nullptr);
    void close();
    /** Whether the keyed connection can read the schema; false only when the file is no database for
        this key (a busy or otherwise failing file counts as readable: it is not ours to re-key). */
    bool opensWithCurrentKey();
    void rekeyFromLegacyPassphrase();
    std::int64_t changes (const char* sql, std::int64_t value);
    /** Brings the table to its definition inside an exclusive transaction; a busy database is tried again,
        a file that is no database for this key is deleted and made anew. */
    void initialSchemaStep();
    static int waitWhileBusy (void* storage, int timesCalled);
    [[noreturn]] void fail() const;

    std::string path;
    std::string passphrase;
    int busyTimeoutMs;
    const std::atomic<bool>* stop;
    sqlite3* db = nullptr;
    bool usable = false;
    std::chrono::steady_clock::time_point busySince;
    std::map<const char*, sqlite3_stmt*> statements;
};
