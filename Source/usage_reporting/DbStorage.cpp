/*
 * Keeps usage rows in one encrypted SQLite table and brings that table into a known state before
 * callers may use it. The constructor holds a lock file while it opens and keys the connection,
 * checks the key, settles the schema and runs the consistency passes, which alone set usable. Row
 * operations then test isUsable(), take a cached prepared statement, bind, step and reset it.
 * Failures travel as DbError, built in fail() from the connection's last error, and isBusy()
 * decides between waiting and repairing.
 */
#include "usage_reporting/DbStorage.h"

#include "usage_reporting/RetryWithExceptionHandling.h"
#include "usage_reporting/UsageLog.h"
#include "utils/PrivateFileLock.h"

// Must come before the include: the header declares sqlite3_key and sqlite3_rekey only when this
// is defined.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace
{
struct Column
{
    const char* name;
    const char* type;
    bool primaryKey;
};

// Order matters: syncSchema() compares by position and readRow() reads by position. Keep this in
// step with createTableSql, because a difference between the two would make syncSchema() drop the
// table, rows included, at each opening.
const Column columns[] = {
    { "mPrimaryId", "INTEGER", true },         { "mUserEmail", "TEXT", false },
    { "mTotalUsec", "INTEGER", false },        { "mSamplerate", "INTEGER", false },
    { "mTotalNumSamples", "INTEGER", false },  { "mPluginInstanceId", "INTEGER", false },
    { "mInitialTstamp", "INTEGER", false },    { "mLastCallTstamp", "INTEGER", false },
    { "mEntryState", "INTEGER", false },
};

const char* const createTableSql =
    "CREATE TABLE \"report\" (\"mPrimaryId\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "\"mUserEmail\" TEXT NOT NULL, \"mTotalUsec\" INTEGER NOT NULL, \"mSamplerate\" INTEGER NOT NULL, "
    "\"mTotalNumSamples\" INTEGER NOT NULL, \"mPluginInstanceId\" INTEGER NOT NULL, "
    "\"mInitialTstamp\" INTEGER NOT NULL, \"mLastCallTstamp\" INTEGER NOT NULL, \"mEntryState\" INTEGER NOT NULL)";

// Names the same eight columns in the same order as updateSql, so that bindRow() serves both; the
// id is left out and SQLite assigns it.
const char* const insertSql =
    "INSERT INTO \"report\" (\"mUserEmail\", \"mTotalUsec\", \"mSamplerate\", \"mTotalNumSamples\", "
    "\"mPluginInstanceId\", \"mInitialTstamp\", \"mLastCallTstamp\", \"mEntryState\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
const char* const updateSql =
    "UPDATE \"report\" SET \"mUserEmail\" = ?, \"mTotalUsec\" = ?, \"mSamplerate\" = ?, \"mTotalNumSamples\" = ?, "
    "\"mPluginInstanceId\" = ?, \"mInitialTstamp\" = ?, \"mLastCallTstamp\" = ?, \"mEntryState\" = ? "
    "WHERE \"mPrimaryId\" = ?";
const char* const removeSql = "DELETE FROM \"report\" WHERE \"mPrimaryId\" = ?";
const char* const selectSql = "SELECT * FROM \"report\" WHERE \"mEntryState\" = ? AND \"mUserEmail\" = ? LIMIT ?";
const char* const selectAllSql = "SELECT * FROM \"report\" ORDER BY \"mPrimaryId\"";
const char* const countSql = "SELECT COUNT(*) FROM \"report\" WHERE \"mEntryState\" = ? AND \"mUserEmail\" = ?";
const char* const countAllSql = "SELECT COUNT(*) FROM \"report\"";
const char* const removeWithoutEmailSql = "DELETE FROM \"report\" WHERE \"mUserEmail\" = ''";
// The comparison is strict: with a bound time of 1000, a row last called at 999 goes from state 1
// to 2 and one at 1000 stays.
const char* const closeStaleSql =
    "UPDATE \"report\" SET \"mEntryState\" = 2 WHERE \"mEntryState\" = 1 AND \"mLastCallTstamp\" < ?";
// OFFSET skips the rows to keep, and the next id down is the highest one deleted. With ids 1 to 5
// and 2 bound, the subquery gives 3, so 1 to 3 go and 4 and 5 stay. With no more rows than the
// offset it gives NULL, the comparison is not true and nothing is deleted.
const char* const removeOldestSql =
    "DELETE FROM \"report\" WHERE \"mPrimaryId\" <= "
    "(SELECT \"mPrimaryId\" FROM \"report\" ORDER BY \"mPrimaryId\" DESC LIMIT 1 OFFSET ?)";
const char* const tableInfoSql = "PRAGMA table_info(\"report\")";
const char* const integritySql = "PRAGMA integrity_check";

/** Resets a statement (and its bindings) when the step is over, whatever happened. */
struct StatementReset
{
    // Borrowed from the statement cache, so it is reset here but not finalized. A SELECT left
    // unreset would keep its read lock.
    sqlite3_stmt* s;
    ~StatementReset()
    {
        sqlite3_reset (s);
        sqlite3_clear_bindings (s);
    }
};

// Fills parameters 1 to 8 of insertSql or updateSql; update() adds the id as the ninth.
// SQLITE_TRANSIENT makes SQLite copy the text, so the row need not outlive the call.
void bindRow (sqlite3_stmt* s, const LocalDbReport& row)
{
    sqlite3_bind_text (s, 1, row.mUserEmail.data(), static_cast<int> (row.mUserEmail.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64 (s, 2, row.mTotalUsec);
    sqlite3_bind_int64 (s, 3, row.mSamplerate);
    sqlite3_bind_int64 (s, 4, row.mTotalNumSamples);
    sqlite3_bind_int64 (s, 5, row.mPluginInstanceId);
    sqlite3_bind_int64 (s, 6, row.mInitialTstamp);
    sqlite3_bind_int64 (s, 7, row.mLastCallTstamp);
    sqlite3_bind_int64 (s, 8, row.mEntryState);
}

// Relies on SELECT * giving the columns in the order that syncSchema() has checked.
LocalDbReport readRow (sqlite3_stmt* s)
{
    LocalDbReport row;
    row.mPrimaryId = sqlite3_column_int64 (s, 0);
    // The text is fetched before its byte count, since the fetch may convert the value and change
    // its length. A NULL leaves the e-mail as the row was constructed.
    if (const auto* text = sqlite3_column_text (s, 1))
        row.mUserEmail.assign (reinterpret_cast<const char*> (text), static_cast<size_t> (sqlite3_column_bytes (s, 1)));
    row.mTotalUsec = static_cast<std::uint32_t> (sqlite3_column_int64 (s, 2));
    row.mSamplerate = static_cast<std::uint32_t> (sqlite3_column_int64 (s, 3));
    row.mTotalNumSamples = static_cast<std::uint32_t> (sqlite3_column_int64 (s, 4));
    row.mPluginInstanceId = static_cast<std::uint32_t> (sqlite3_column_int64 (s, 5));
    row.mInitialTstamp = sqlite3_column_int64 (s, 6);
    row.mLastCallTstamp = sqlite3_column_int64 (s, 7);
    row.mEntryState = static_cast<std::int32_t> (sqlite3_column_int64 (s, 8));
    return row;
}

/** Creates the file with mode 0600 before SQLite sees it (SQLite would make it 0644), or gives an existing
    file of this user that mode; SQLite's journal files take the database file's mode. */
void makeDatabaseFilePrivate (const std::string& path)
{
    // Without O_EXCL or O_TRUNC an existing file is opened with its contents untouched; O_NOFOLLOW
    // refuses a symbolic link as the last part of the path.
    const int descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return; // SQLite reports what is wrong with the place
    struct stat info {};
    // Checked and changed through the descriptor, so both act on the very file that was opened,
    // even if the path is replaced meanwhile. The mask 07777 also catches set-user-id,
    // set-group-id and sticky bits.
    if (::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && (info.st_mode & 07777) != 0600
        && info.st_uid == ::geteuid())
        ::fchmod (descriptor, 0600);
    ::close (descriptor);
}
} // namespace

bool DbError::isBusy() const noexcept
{
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY.
    const int primary = resultCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Does not report failure by its own exception: an early return leaves usable false, which callers
// see through isUsable(). The lock is a local object, so it is held until the consistency passes
// are over.
DbStorage::DbStorage (std::string path_, std::string passphrase_, int busyTimeoutMs_, const std::atomic<bool>* stop_)
    : path (std::move (path_))
    , passphrase (std::move (passphrase_))
    , busyTimeoutMs (busyTimeoutMs_)
    , stop (stop_)
{
    // One process at a time makes or mends the file; the others open it once it is whole.
    const PrivateFileLock opening (juce::File (juce::String::fromUTF8 (path.c_str()) + ".lock"), openLockTimeoutMs,
                                   stop);
    if (! opening.isLocked())
    {
        // Never opened without it: another process may be making the file, and would find it foreign.
        if (stop == nullptr || ! stop->load())
            UsageLog::print ("Usage storage unavailable: "
                             + (opening.getProblem().isNotEmpty()
                                    ? opening.getProblem().toStdString()
                                    : "another process keeps the database's lock file " + path + ".lock"));
        return;
    }

    open();
    if (db == nullptr)
        return;
    if (! opensWithCurrentKey())
        rekeyFromLegacyPassphrase();
    // Re-keying closes and reopens the connection, and the reopening can fail; the schema step
    // below has the same effect, hence the second check.
    if (db == nullptr)
        return;
    initialSchemaStep();
    if (db == nullptr)
        return;
    tryToMakeConsistent();
}

// With the default timeout of 200 ms, 50 attempts wait about 10 seconds in all. A busy answer
// leads to another attempt, while other errors lead to a new file.
void DbStorage::initialSchemaStep()
{
    bool toldBusy = false;
    for (int attempt = 0; attempt < initialSchemaAttempts; ++attempt)
    {
        // Tested from the second attempt on, so one attempt is made even when stop is already set.
        if (attempt > 0 && stop != nullptr && stop->load())
            return;
        std::string problem;
        try
        {
            beginExclusiveTransaction();
            syncSchema();
            commit();
            return;
        }
        catch (const DbError& e)
        {
            if (e.isBusy())
            {
                // In use by another connection: wait on; the file is not ours to judge.
                if (sqlite3_get_autocommit (db) == 0)
                    sqlite3_exec (db, "ROLLBACK", nullptr, nullptr, nullptr);
                if (! toldBusy)
                    UsageLog::print (std::string ("The usage database is in use, waiting: ") + e.what());
                toldBusy = true;
                continue;
            }
            problem = e.what();
        }
        catch (const std::exception& e)
        {
            problem = e.what();
        }
        UsageLog::print ("Exception in initial sync_schema: " + problem);
        UsageLog::print ("Trying to delete file");
        close();
        if (std::remove (path.c_str()) != 0)
            UsageLog::print ("Failed to remove db file: " + path);
        // Only opens the connection; the table in a new file is made by the syncSchema() call in
        // tryToMakeConsistent().
        open();
        return;
    }
    // Still in use: the consistency check waits further.
}

DbStorage::~DbStorage()
{
    close();
}

void DbStorage::open (const std::string* withPassphrase)
{
    makeDatabaseFilePrivate (path);
    // SQLite usually hands back a handle even when opening fails. It carries the error message and
    // still has to be closed.
    if (sqlite3_open_v2 (path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        UsageLog::print (std::string ("Usage storage unavailable: ")
                         + (db != nullptr ? sqlite3_errmsg (db) : "out of memory"));
        close();
        return;
    }
    const auto& key = withPassphrase != nullptr ? *withPassphrase : passphrase;
    // Keying has to precede any other use of the connection. It does not read the file, so a wrong
    // passphrase passes here and shows up at the first query.
    if (key.empty() || sqlite3_key (db, key.data(), static_cast<int> (key.size())) != SQLITE_OK)
    {
        // Never go on without the cipher: the rows would be written in the clear.
        UsageLog::print ("Usage storage unavailable: the database could not be keyed");
        close();
        return;
    }
    sqlite3_busy_handler (db, &DbStorage::waitWhileBusy, this);
}

// SQLite calls this again and again while a lock is held: 0 gives up, anything else tries again.
// The limit is measured in elapsed time from call 0, not by adding up sleeps. A timeout of 0 gives
// up on the first call, because 0 ms elapsed already reaches it.
int DbStorage::waitWhileBusy (void* opaque, int timesCalled)
{
    auto& self = *static_cast<DbStorage*> (opaque);
    const auto now = std::chrono::steady_clock::now();
    if (timesCalled == 0)
        self.busySince = now;
    if ((self.stop != nullptr && self.stop->load())
        || now - self.busySince >= std::chrono::milliseconds (self.busyTimeoutMs))
        return 0; // SQLITE_BUSY for the caller
    // Short sleeps first, to catch locks that are soon released: the first ten calls wait 1 ms,
    // later ones 5 ms.
    std::this_thread::sleep_for (std::chrono::milliseconds (timesCalled < 10 ? 1 : 5));
    return 1;
}

bool DbStorage::opensWithCurrentKey()
{
    // Reading sqlite_master forces the first page to be read and deciphered, which is where a key
    // that does not fit gives SQLITE_NOTADB.
    return sqlite3_exec (db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_NOTADB;
}

void DbStorage::rekeyFromLegacyPassphrase()
{
    // The key that has just failed would only be tried a second time.
    if (passphrase == legacyPassphrase)
        return;
    // A key belongs to its connection, so trying another passphrase takes a new one.
    close();
    const std::string legacy (legacyPassphrase);
    open (&legacy);
    if (db != nullptr && sqlite3_exec (db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
    {
        if (sqlite3_rekey (db, passphrase.data(), static_cast<int> (passphrase.size())) == SQLITE_OK)
            UsageLog::print ("The usage database now has this installation's own passphrase");
        else
            UsageLog::print (std::string ("The usage database could not be given a new passphrase: ")
                             + sqlite3_errmsg (db));
    }
    close();
    open(); // with the installation's passphrase; a database that still does not open is rebuilt
}

void DbStorage::setBusyTimeout (int milliseconds)
{
    busyTimeoutMs = milliseconds; // read by the busy handler at its next call
}

// May be called repeatedly, and also after a failed open; afterwards isUsable() is false until
// tryToMakeConsistent() succeeds again.
void DbStorage::close()
{
    // Must come first: sqlite3_close refuses with SQLITE_BUSY while prepared statements remain,
    // and the connection would leak.
    finalizeStatements();
    if (db != nullptr)
        sqlite3_close (db);
    db = nullptr;
    usable = false;
}

// Call it straight after the failing SQLite call, since a later call on the connection replaces
// the message and code. Without a connection the code is 0, so isBusy() is false.
void DbStorage::fail() const
{
    if (db == nullptr)
        throw DbError ("usage storage unavailable");
    throw DbError (sqlite3_errmsg (db), sqlite3_extended_errcode (db));
}

// Returns a statement owned by the cache, so callers reset it and do not finalize it. Needs a
// connection but not usable, because the schema and integrity checks run before that is set.
sqlite3_stmt* DbStorage::statement (const char* sql)
{
    if (db == nullptr)
        fail();
    // The map compares pointers, not text, so pass the named constants above; an equal string at
    // another address would be prepared again.
    auto found = statements.find (sql);
    if (found != statements.end())
        return found->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2 (db, sql, -1, &s, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize (s);
        fail();
    }
    statements[sql] = s;
    return s;
}

void DbStorage::finalizeStatements()
{
    for (auto& entry : statements)
        sqlite3_finalize (entry.second);
    statements.clear();
}

void DbStorage::execute (const char* sql)
{
    if (db == nullptr)
        fail();
    if (sqlite3_exec (db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

//==============================================================================
std::int64_t DbStorage::insert (const LocalDbReport& row)
{
    if (! isUsable())
        fail();
    auto* s = statement (insertSql);
    const StatementReset reset { s };
    bindRow (s, row);
    if (sqlite3_step (s) != SQLITE_DONE)
        fail();
    // An INTEGER PRIMARY KEY column is SQLite's rowid under another name, so this is the new
    // mPrimaryId.
    return sqlite3_last_insert_rowid (db);
}

// An id that is not in the table changes nothing and is no error; the same goes for remove().
void DbStorage::update (const LocalDbReport& row)
{
    if (! isUsable())
        fail();
    auto* s = statement (updateSql);
    const StatementReset reset { s };
    bindRow (s, row);
    sqlite3_bind_int64 (s, 9, row.mPrimaryId);
    if (sqlite3_step (s) != SQLITE_DONE)
        fail();
}

void DbStorage::remove (std::int64_t id)
{
    if (! isUsable())
        fail();
    auto* s = statement (removeSql);
    const StatementReset reset { s };
    sqlite3_bind_int64 (s, 1, id);
    if (sqlite3_step (s) != SQLITE_DONE)
        fail();
}

std::vector<LocalDbReport> DbStorage::getRows (std::int32_t state, const std::string& email, int limit)
{
    if (! isUsable())
        fail();
    auto* s = statement (selectSql);
    const StatementReset reset { s };
    sqlite3_bind_int64 (s, 1, state);
    sqlite3_bind_text (s, 2, email.data(), static_cast<int> (email.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64 (s, 3, limit);
    return readRows (s);
}

std::vector<LocalDbReport> DbStorage::getAllRows()
{
    if (! isUsable())
        fail();
    auto* s = statement (selectAllSql);
    const StatementReset reset { s };
    return readRows (s);
}

std::int64_t DbStorage::countAllRows()
{
    if (! isUsable())
        fail();
    auto* s = statement (countAllSql);
    const StatementReset reset { s };
    if (sqlite3_step (s) != SQLITE_ROW)
        fail();
    // The value is read before the reset object's destructor runs, after which the row is gone.
    return sqlite3_column_int64 (s, 0);
}

std::int64_t DbStorage::changes (const char* sql, std::int64_t value)
{
    if (! isUsable())
        fail();
    auto* s = statement (sql);
    const StatementReset reset { s };
    // Gives every parameter the same value, so it suits statements with at most one distinct
    // argument. removeWithoutEmailSql has none, and its 0 goes unused.
    for (int i = 1; i <= sqlite3_bind_parameter_count (s); ++i)
        sqlite3_bind_int64 (s, i, value);
    if (sqlite3_step (s) != SQLITE_DONE)
        fail();
    // Read at once, as it counts the rows touched by the connection's latest completed INSERT,
    // UPDATE or DELETE.
    return sqlite3_changes (db);
}

std::int64_t DbStorage::removeRowsWithoutEmail()
{
    return changes (removeWithoutEmailSql, 0);
}

std::int64_t DbStorage::closeOpenRowsOlderThan (std::int64_t timeMillis)
{
    return changes (closeStaleSql, timeMillis);
}

std::int64_t DbStorage::removeAllButNewest (std::int64_t keep)
{
    // A negative keep counts as 0: the offset then lands on the newest id and all rows are
    // deleted.
    return changes (removeOldestSql, std::max<std::int64_t> (keep, 0));
}

std::vector<LocalDbReport> DbStorage::readRows (sqlite3_stmt* s)
{
    std::vector<LocalDbReport> rows;
    int rc;
    while ((rc = sqlite3_step (s)) == SQLITE_ROW)
        rows.push_back (readRow (s));
    // The loop also ends on an error; throwing here keeps a partial list from passing as the full
    // result.
    if (rc != SQLITE_DONE)
        fail();
    return rows;
}

std::int64_t DbStorage::countRows (std::int32_t state, const std::string& email)
{
    if (! isUsable())
        fail();
    auto* s = statement (countSql);
    const StatementReset reset { s };
    sqlite3_bind_int64 (s, 1, state);
    sqlite3_bind_text (s, 2, email.data(), static_cast<int> (email.size()), SQLITE_TRANSIENT);
    if (sqlite3_step (s) != SQLITE_ROW)
        fail();
    return sqlite3_column_int64 (s, 0);
}

// EXCLUSIVE takes the lock now instead of at the first write, so a busy database is reported here,
// before any schema work has begun.
void DbStorage::beginExclusiveTransaction()
{
    execute ("BEGIN EXCLUSIVE TRANSACTION");
}

void DbStorage::commit()
{
    execute ("COMMIT");
}

//==============================================================================
void DbStorage::syncSchema()
{
    std::vector<std::string> found;
    bool matches = true;
    {
        // The inner block ends the reset object's life before finalizeStatements() below;
        // otherwise its destructor would touch a finalized statement.
        auto* s = statement (tableInfoSql);
        const StatementReset reset { s };
        int rc;
        size_t index = 0;
        while ((rc = sqlite3_step (s)) == SQLITE_ROW)
        {
            const auto* name = reinterpret_cast<const char*> (sqlite3_column_text (s, 1));
            const auto* type = reinterpret_cast<const char*> (sqlite3_column_text (s, 2));
            const bool notNull = sqlite3_column_int (s, 3) != 0;
            const bool pk = sqlite3_column_int (s, 5) != 0;
            found.emplace_back (name != nullptr ? name : "");
            // The index test comes first and guards the array against a table with more columns
            // than expected.
            if (index >= std::size (columns) || found.back() != columns[index].name || type == nullptr
                || std::string (type) != columns[index].type || ! notNull || pk != columns[index].primaryKey)
                matches = false;
            ++index;
        }
        if (rc != SQLITE_DONE)
            fail();
    }
    // The count catches a table that is too short: if only the first eight of nine columns exist,
    // each one matches, yet 8 is not 9. An empty list means there is no table, so it is created
    // without a drop.
    if (! found.empty() && matches && found.size() == std::size (columns))
        return;

    finalizeStatements();
    if (! found.empty())
        execute ("DROP TABLE \"report\"");
    execute (createTableSql);
}

bool DbStorage::isIntegrityCheckOk()
{
    auto* s = statement (integritySql);
    const StatementReset reset { s };
    std::vector<std::string> results;
    int rc;
    while ((rc = sqlite3_step (s)) == SQLITE_ROW)
    {
        const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (s, 0));
        results.emplace_back (text != nullptr ? text : "");
    }
    if (rc != SQLITE_DONE)
        fail();
    // SQLite answers a sound database with the single row "ok"; otherwise the rows describe
    // problems, and they are logged.
    if (results.size() == 1 && results.front() == "ok")
        return true;
    UsageLog::print ("Integrity check results: " + std::to_string (results.size()));
    for (const auto& line : results)
        UsageLog::print (line);
    return false;
}

void DbStorage::closeTransactionIfOpen()
{
    // Autocommit is off only between BEGIN and the end of its transaction, so nonzero means there
    // is nothing to close.
    if (db == nullptr || sqlite3_get_autocommit (db) != 0)
        return;
    try
    {
        commit();
    }
    catch (const std::exception& e)
    {
        UsageLog::print (std::string ("Exception in closeTransactionIfOpen: ") + e.what());
        // Leaves no transaction open after a failed commit, so that a later BEGIN can start.
        sqlite3_exec (db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// Empties the schema only inside a transaction that is already open, so without one just the
// VACUUM runs.
void DbStorage::tryToResetDatabase()
{
    if (db == nullptr)
        return;
    finalizeStatements();
    if (sqlite3_get_autocommit (db) == 0)
        sqlite3_exec (db, "PRAGMA writable_schema = 1; DELETE FROM sqlite_master; PRAGMA writable_schema = 0",
                      nullptr, nullptr, nullptr);
    // VACUUM fails inside a transaction, so this has to come before it.
    closeTransactionIfOpen();
    if (sqlite3_exec (db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        UsageLog::print (std::string ("Exception in tryToResetDatabase: ") + sqlite3_errmsg (db));
}

// Passes are numbered 0 to 2. A failure that is not busy empties the database in place, and pass 2
// replaces the file if damaged is still set. One pass has to get through BEGIN, schema, integrity
// check and COMMIT for usable to become true.
void DbStorage::tryToMakeConsistent()
{
    usable = false;
    bool damaged = false; // a pass got the transaction but found the database unusable
    for (int pass = 0; pass < maxConsistencyPasses && db != nullptr; ++pass)
    {
        if (pass > 0 && stop != nullptr && stop->load())
            break; // quitting: no further passes
        if (pass == maxConsistencyPasses - 1 && damaged)
        {
            // Emptying in place did not help: start from a new file.
            close();
            std::remove (path.c_str());
            open();
            if (db == nullptr)
                break;
        }
        try
        {
            runWithRetriesAndExceptionHandling ([this] { beginExclusiveTransaction(); }, 1000, 5,
                                                "tryToMakeConsistent-begin_exclusive_transaction", stop);
            // Set as soon as the lock is held, so a failure in the steps below counts against the
            // database unless it turns out to be busy.
            damaged = true;
            syncSchema();
            if (! isIntegrityCheckOk())
                throw std::runtime_error ("Integrity check failed");
            commit();
            closeTransactionIfOpen();
            usable = true;
            return;
        }
        catch (const std::exception& e)
        {
            UsageLog::print (std::string ("Exception in tryToMakeConsistent: ") + e.what());
            if (const auto* error = dynamic_cast<const DbError*> (&e); error != nullptr && error->isBusy())
            {
                // Another connection holds the database: nothing to empty, the next pass waits again.
                damaged = false;
                if (db != nullptr && sqlite3_get_autocommit (db) == 0)
                    sqlite3_exec (db, "ROLLBACK", nullptr, nullptr, nullptr);
                continue;
            }
            tryToResetDatabase();
        }
    }
    UsageLog::print ("Usage storage unavailable: the database could not be made consistent");
}
