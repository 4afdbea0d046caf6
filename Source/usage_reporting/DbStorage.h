#pragma once

#include "usage_reporting/LocalDbReport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/** A failed database operation; the text is SQLite's message only. */
class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
    The enciphered usage database: one table "report" of LocalDbReport rows in an SQLCipher file, keyed with a
    passphrase. Every statement is prepared once per schema and every value is bound.

    Opening brings the table to its definition (a table whose columns differ is dropped and made anew),
    checks integrity and empties a damaged or foreign database. When the file cannot be opened or made
    consistent within a few passes (missing or read-only folder, persistent lock), the storage is unusable:
    every operation then throws DbError and the caller goes on without usage storage.

    Not thread-safe: the owner serialises all calls.
*/
class DbStorage
{
public:
    static constexpr const char* tableName = "report";
    static constexpr int maxConsistencyPasses = 3;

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
    void open();
    void close();
    [[noreturn]] void fail() const;

    std::string path;
    std::string passphrase;
    int busyTimeoutMs;
    const std::atomic<bool>* stop;
    sqlite3* db = nullptr;
    bool usable = false;
    std::map<const char*, sqlite3_stmt*> statements;
};
