/*
 * Exercises the usage report database, its retry wrapper and its file locking against real files
 * in scratch folders. Tests drive a DbStorage and then look at the same file through rawQuery, a
 * separate SQLCipher connection, so that what is checked is the state on disk and not the
 * storage's own view. Two first starts at once need real processes: the parent test spawns this
 * binary twice, waits for both marker files, releases both children with a "go" file and compares
 * what they left in the shared home folder.
 */
#include "ServiceTestSupport.h"

#include "api/ServiceSettings.h"
#include "usage_reporting/DbStorage.h"
#include "usage_reporting/RetryWithExceptionHandling.h"
#include "utils/PrivateFileLock.h"
#include "utils/PrivateFolder.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <tuple>

extern char** environ;

namespace
{
const std::string passphrase = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

/** Runs one statement on a raw connection (keyed when key is not empty); returns SQLite's message or "ok"
    and the rows' first columns. */
std::pair<std::string, std::vector<std::string>> rawQuery (const std::string& path, const std::string& key,
                                                           const std::string& sql)
{
    // A wrong key is not noticed when the file is opened or keyed. SQLCipher fails at the first
    // read of a page, so the outcome comes from sqlite3_exec. The create flag lets tests prepare a
    // database at a path where no file exists yet.
    sqlite3* db = nullptr;
    sqlite3_open_v2 (path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (! key.empty())
        sqlite3_key (db, key.data(), static_cast<int> (key.size()));
    std::vector<std::string> rows;
    char* error = nullptr;
    // The callback runs once per result row and joins the columns with a bar, writing NULL for a
    // null value: a row of 0, x and null becomes "0|x|NULL". Returning 0 lets SQLite go on to the
    // next row; another value would abort the statement.
    const int rc = sqlite3_exec (
        db, sql.c_str(),
        [] (void* out, int n, char** values, char**) {
            std::string row;
            for (int i = 0; i < n; ++i)
                row += std::string (i ? "|" : "") + (values[i] ? values[i] : "NULL");
            static_cast<std::vector<std::string>*> (out)->push_back (row);
            return 0;
        },
        &rows, &error);
    // SQLite allocates the error text, so it is copied into the string before being freed. Freeing
    // a null pointer does nothing, which covers the successful case.
    std::string message = rc == SQLITE_OK ? "ok" : (error ? error : "error");
    sqlite3_free (error);
    sqlite3_close (db);
    return { message, rows };
}

// Builds a report with fixed values except for the fields the tests tell rows apart by. The time
// stamps matter to the tidying test, whose cut-off lies later than the last call set here.
LocalDbReport row (const std::string& email, std::int32_t state, std::uint32_t usec = 10)
{
    LocalDbReport r;
    r.mUserEmail = email;
    r.mTotalUsec = usec;
    r.mSamplerate = 48000;
    r.mTotalNumSamples = 480;
    r.mPluginInstanceId = 4242;
    r.mInitialTstamp = 1700000000000LL;
    r.mLastCallTstamp = 1700000000100LL;
    r.mEntryState = state;
    return r;
}

// Each call makes its own scratch folder, so a test that needs two databases, or the same one
// again, must keep the returned path rather than call this twice.
std::string newPath()
{
    return makeScratchFolder().getChildFile (".dbob").getFullPathName().toStdString();
}

//==============================================================================
// Two first starts at once: this test binary started twice more, each running only the child test below
// against one fresh home folder given in the environment.
const char* const firstStartHomeVariable = "ARDMOOR_TEST_FIRST_START_HOME";
const char* const firstStartIndexVariable = "ARDMOOR_TEST_FIRST_START_INDEX";

// Parent and child both derive the path from here, so the file the children fill is the one the
// parent queries afterwards.
juce::File firstStartDatabase (const juce::File& home)
{
    return home.getChildFile (".local/share/QRV/Velmora/Ardmoor/.dbob");
}

// Takes the default settings path relative to this process's home and applies it to the given one,
// so the test follows the default wherever it lies below the home folder. HOME must still be the
// process's own when this is called.
juce::File firstStartSettings (const juce::File& home)
{
    const auto ownHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return home.getChildFile (ServiceSettings::defaultFile().getRelativePathFrom (ownHome));
}

// Returns the child's process id, or -1 when the binary's path cannot be read or the spawn fails;
// the caller asserts that the id is above 0.
pid_t startChild (const juce::File& home, int index)
{
    char self[4096] = {};
    // readlink adds no terminating zero. The buffer starts zeroed and one byte is held back, so
    // the path is terminated even when it fills the rest.
    const auto length = ::readlink ("/proc/self/exe", self, sizeof (self) - 1);
    if (length <= 0)
        return -1;
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
        variables.emplace_back (*v);
    variables.push_back (std::string (firstStartHomeVariable) + "=" + home.getFullPathName().toStdString());
    variables.push_back (std::string (firstStartIndexVariable) + "=" + std::to_string (index));
    // The pointers refer into the strings of the vector above, so they are taken after the last
    // variable was added: growing that vector would move the strings and leave the pointers
    // dangling. The list must end with a null pointer.
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);
    std::string filter = "--gtest_filter=DbStorageFirstStart.ChildStartsWhenTheTwoStartTestAsks";
    char* argv[] = { self, filter.data(), nullptr };

    const auto output = home.getChildFile ("child-" + juce::String (index) + ".out").getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // File actions run in the order they were added. Standard output is opened on the file first
    // and standard error is then made a copy of it; the other way round, errors would go to the
    // parent's output and be missing from the file the parent reads.
    posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = -1;
    if (::posix_spawn (&pid, self, &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

/** Waits for the child; false (and the child killed) when it takes longer than the bound. */
bool childEndedWell (pid_t pid, std::chrono::seconds bound)
{
    // The steady clock is not moved by changes to the system time, so the bound holds even if the
    // wall clock is set meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs, which leads on to the
        // deadline check and a short sleep. A child ended by a signal, or with an exit code other
        // than 0, counts as failed.
        const auto done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0;
        if (done < 0)
            return false;
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            // The child has been killed and then waited for without WNOHANG, so it is reaped and
            // leaves no zombie behind.
            return false;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

// The child's half of the two-start test. In an ordinary run the two variables are unset and it
// skips itself. A failed assertion here turns into the non-zero exit code that the parent looks
// for.
TEST (DbStorageFirstStart, ChildStartsWhenTheTwoStartTestAsks)
{
    const char* home = std::getenv (firstStartHomeVariable);
    const char* index = std::getenv (firstStartIndexVariable);
    if (home == nullptr || index == nullptr)
        GTEST_SKIP() << "started by TwoFirstStartsAtOnceAgreeAndKeepTheDatabase only";
    ::setenv ("HOME", home, 1);
    const juce::File homeFolder (home);
    // Tells the parent that this process is up. The work below waits for "go", so that differences
    // in process start time do not keep the two starts from overlapping.
    homeFolder.getChildFile (juce::String ("ready-") + index).create();
    const auto go = homeFolder.getChildFile ("go");
    // Bounded at 20000 sleeps of half a millisecond, about 10 seconds. After that the child goes
    // on without the signal instead of hanging.
    for (int i = 0; i < 20000 && ! go.exists(); ++i)
        std::this_thread::sleep_for (std::chrono::microseconds (500));

    // The start of the usage reports: the installation's passphrase, then the database.
    ServiceSettings settings;
    const auto phrase = settings.get (ServiceSettings::usageDatabasePassphraseKey).trim().toStdString();
    const auto database = firstStartDatabase (homeFolder);
    ensurePrivateFolder (database.getParentDirectory());
    DbStorage storage (database.getFullPathName().toStdString(), phrase);
    // On failure the assertion leaves the test at once, so neither the row nor the passphrase file
    // is written.
    ASSERT_TRUE (storage.isUsable());
    storage.insert (row (std::string ("child-") + index, 2));
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the process ends and the parent reads it.
    std::ofstream (homeFolder.getChildFile (juce::String ("passphrase-") + index).getFullPathName().toStdString())
        << phrase;
}

TEST (DbStorageFirstStart, TwoFirstStartsAtOnceAgreeAndKeepTheDatabase)
{
    // Lock files as they are made, and replaced before the starts by entries that hold nothing (both the
    // settings' and the database's): each start must still wait for the other.
    enum class Entry { none, link, fifo };
    // The number is the count of rounds: 10, 5 and 5, so 20 pairs of processes in all. A race
    // shows itself only in some runs, hence the repetition.
    const std::tuple<const char*, Entry, int> kinds[] = {
        { "no lock files yet", Entry::none, 10 },
        { "symbolic links", Entry::link, 5 },
        { "FIFOs", Entry::fifo, 5 },
    };
    for (const auto& [kind, entry, rounds] : kinds)
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (kind);
        SCOPED_TRACE (round);
        const auto home = makeScratchFolder();
        // Both locks get the same kind of entry. The link points to "elsewhere", which does not
        // exist in the fresh home, so it dangles.
        for (const auto& lockFile : { firstStartSettings (home).getFullPathName() + ".lock",
                                      firstStartDatabase (home).getFullPathName() + ".lock" })
        {
            if (entry == Entry::none)
                continue;
            // The home folder is new and empty, so the folders above the lock file have to be made
            // before an entry can be placed there.
            ASSERT_TRUE (juce::File (lockFile).getParentDirectory().createDirectory());
            const auto made = entry == Entry::link
                                  ? ::symlink (home.getChildFile ("elsewhere").getFullPathName().toRawUTF8(), lockFile.toRawUTF8())
                                  : ::mkfifo (lockFile.toRawUTF8(), 0600);
            ASSERT_EQ (made, 0) << lockFile;
        }
        pid_t children[2] = { startChild (home, 0), startChild (home, 1) };
        ASSERT_GT (children[0], 0);
        ASSERT_GT (children[1], 0);
        const auto bothReady = [&] {
            return home.getChildFile ("ready-0").exists() && home.getChildFile ("ready-1").exists();
        };
        // Gives up after about 10 seconds and creates "go" all the same, so that a child which did
        // come up is released and can end.
        for (int i = 0; i < 20000 && ! bothReady(); ++i)
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        home.getChildFile ("go").create();
        bool ended[2] = {};
        // Collects both results before anything is asserted. Stopping at the first failure would
        // leave the other child running or unreaped.
        for (int i = 0; i < 2; ++i)
            ended[i] = childEndedWell (children[i], std::chrono::seconds (60));
        const auto output = home.getChildFile ("child-0.out").loadFileAsString() + "\n"
                          + home.getChildFile ("child-1.out").loadFileAsString();
        ASSERT_TRUE (ended[0] && ended[1]) << output;
        // Neither child may have taken the other's half-made database for a damaged one; these
        // texts in the log would show that it had started on deleting or checking it.
        EXPECT_FALSE (output.contains ("Trying to delete file")) << output;
        EXPECT_FALSE (output.contains ("Integrity check")) << output;

        // Both used the passphrase now stored, and both rows are in the one database.
        const auto phrase0 = home.getChildFile ("passphrase-0").loadFileAsString().toStdString();
        const auto phrase1 = home.getChildFile ("passphrase-1").loadFileAsString().toStdString();
        EXPECT_EQ (phrase0, phrase1);
        // Copied into a string because the pointer from getenv may no longer be valid once setenv
        // has changed the variable.
        const std::string ownHome = std::getenv ("HOME");
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // HOME points to the round's folder just while the settings are read, and is put back
        // before the next round works out its paths from the process's own home.
        const auto stored = ServiceSettings().get (ServiceSettings::usageDatabasePassphraseKey).toStdString();
        ::setenv ("HOME", ownHome.c_str(), 1);
        EXPECT_EQ (stored, phrase0);
        const auto rows = rawQuery (firstStartDatabase (home).getFullPathName().toStdString(), stored,
                                    "SELECT mUserEmail FROM report ORDER BY mUserEmail");
        EXPECT_EQ (rows.first, "ok");
        // Two rows prove that neither start replaced the file after the other had inserted. The
        // query sorts them, since either child may have come first.
        EXPECT_EQ (rows.second, (std::vector<std::string> { "child-0", "child-1" }));
    }
}

TEST (DbStorage, ADatabaseInUseIsWaitedForAndKept)
{
    // Another connection holds the database for longer than one busy wait while this one opens it.
    const auto path = newPath();
    {
        // The inner block closes this connection before the next one takes its exclusive lock.
        DbStorage first (path, passphrase);
        first.insert (row ("a@b.c", 2));
    }
    sqlite3* other = nullptr;
    sqlite3_open_v2 (path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key (other, passphrase.data(), static_cast<int> (passphrase.size()));
    ASSERT_EQ (sqlite3_exec (other, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is held for 600 ms while the storage below is opened with a wait of 50, so a single
    // wait cannot outlast it and opening must try again.
    std::thread holder ([other] {
        std::this_thread::sleep_for (std::chrono::milliseconds (600));
        sqlite3_exec (other, "COMMIT", nullptr, nullptr, nullptr);
    });

    ::testing::internal::CaptureStdout();
    {
        DbStorage storage (path, passphrase, 50);
        EXPECT_TRUE (storage.isUsable());
    }
    const auto out = ::testing::internal::GetCapturedStdout();
    // The thread still uses the connection until its COMMIT returns, so it is joined before the
    // connection is closed.
    holder.join();
    sqlite3_close (other);
    EXPECT_THAT (out, ::testing::Not (::testing::HasSubstr ("delete")));
    EXPECT_EQ (rawQuery (path, passphrase, "SELECT mUserEmail FROM report").second,
               std::vector<std::string> { "a@b.c" });
}

// Checks the file from outside: unreadable without the right key, and with exactly the columns,
// constraints and id rule that the storage relies on.
TEST (DbStorage, FileIsEncipheredAndHoldsTheReportTable)
{
    const auto path = newPath();
    {
        DbStorage storage (path, passphrase);
        ASSERT_TRUE (storage.isUsable());
        storage.insert (row ("a@b.c", 2));
    }
    // Without the passphrase (or with another) the file reads as no database at all.
    EXPECT_THAT (rawQuery (path, "", "SELECT * FROM sqlite_master").first, ::testing::HasSubstr ("not a database"));
    EXPECT_THAT (rawQuery (path, "another passphrase", "SELECT * FROM sqlite_master").first,
                 ::testing::HasSubstr ("not a database"));
    // This check is left out on machines without the command line tool; the two keyed checks above
    // run regardless.
    if (juce::File ("/usr/bin/sqlite3").existsAsFile()) // plain SQLite, no cipher at all
    {
        juce::ChildProcess plain;
        ASSERT_TRUE (plain.start (juce::StringArray { "/usr/bin/sqlite3", juce::String (path), "SELECT * FROM sqlite_master;" },
                                  juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
        EXPECT_THAT (plain.readAllProcessOutput().toStdString(), ::testing::HasSubstr ("file is not a database"));
    }

    // AUTOINCREMENT makes SQLite keep a table of its own, sqlite_sequence, so names with the
    // reserved prefix are left out of the comparison.
    const auto tables = rawQuery (path, passphrase, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    EXPECT_EQ (tables.first, "ok");
    EXPECT_EQ (tables.second, std::vector<std::string> { "report" });

    const auto info = rawQuery (path, passphrase, "PRAGMA table_info(\"report\")");
    // Each entry is position, name, type, not-null flag, default and primary key flag.
    // "1|mUserEmail|TEXT|1|NULL|0" is thus the second column: text, required, without a default
    // and not part of the key.
    const std::vector<std::string> expected = {
        "0|mPrimaryId|INTEGER|1|NULL|1",       "1|mUserEmail|TEXT|1|NULL|0",
        "2|mTotalUsec|INTEGER|1|NULL|0",       "3|mSamplerate|INTEGER|1|NULL|0",
        "4|mTotalNumSamples|INTEGER|1|NULL|0", "5|mPluginInstanceId|INTEGER|1|NULL|0",
        "6|mInitialTstamp|INTEGER|1|NULL|0",   "7|mLastCallTstamp|INTEGER|1|NULL|0",
        "8|mEntryState|INTEGER|1|NULL|0",
    };
    EXPECT_EQ (info.second, expected);
    const auto sql = rawQuery (path, passphrase, "SELECT sql FROM sqlite_master WHERE name = 'report'");
    ASSERT_EQ (sql.second.size(), 1u);
    EXPECT_NE (sql.second[0].find ("AUTOINCREMENT"), std::string::npos);
    // The id is assigned by SQLite and the email is given, so the first column left without a
    // value is mTotalUsec, and that is the one the message names.
    EXPECT_EQ (rawQuery (path, passphrase, "INSERT INTO report (mUserEmail) VALUES ('x')").first,
               "NOT NULL constraint failed: report.mTotalUsec");
}

TEST (DbStorage, RowsRoundTripAndIdsNeverComeBack)
{
    DbStorage storage (newPath(), passphrase);
    const auto a = storage.insert (row ("a@b.c", 2, 1));
    const auto b = storage.insert (row ("a@b.c", 1, 2));
    const auto c = storage.insert (row ("o@b.c", 2, 3));
    const auto d = storage.insert (row ("a@b.c", 2, 4));
    EXPECT_EQ (storage.countRows (2, "a@b.c"), 2);
    EXPECT_EQ (storage.countRows (2, "o@b.c"), 1);
    EXPECT_EQ (storage.getRows (2, "a@b.c", 1).size(), 1u);

    // The second row was inserted with state 1. Updating it by its id to state 2 raises the count
    // for this email from 2 to 3.
    auto updated = row ("a@b.c", 2, 99);
    updated.mPrimaryId = b;
    storage.update (updated);
    EXPECT_EQ (storage.countRows (2, "a@b.c"), 3);
    // The row removed has the highest id. Without AUTOINCREMENT SQLite would give the next row the
    // highest remaining id plus one, which is the same id again.
    storage.remove (d);
    const auto e = storage.insert (row ("a@b.c", 2, 5));
    EXPECT_GT (e, d) << "AUTOINCREMENT never reuses an id";

    const auto all = storage.getAllRows();
    // Five inserts less one removal leave four rows, expected in the order of their ids: a, b with
    // its new value, c and e.
    ASSERT_EQ (all.size(), 4u);
    EXPECT_EQ (all[0].mPrimaryId, a);
    EXPECT_EQ (all[1].mTotalUsec, 99u);
    EXPECT_EQ (all[2].mPrimaryId, c);
    EXPECT_EQ (all[3].mPrimaryId, e);
    EXPECT_EQ (all[3].mInitialTstamp, 1700000000000LL);

    // A value is bound, never formatted into the statement.
    const std::string hostile = "x'); DROP TABLE report; --";
    storage.insert (row (hostile, 2));
    EXPECT_EQ (storage.countRows (2, hostile), 1);
}

TEST (DbStorage, ForeignOrDamagedFilesAndOtherSchemasAreRebuilt)
{
    struct Case
    {
        const char* name;
        std::function<void (const std::string&)> prepare;
    };
    // The first two files cannot be read as a database under the passphrase in use. The last two
    // open normally and differ in their columns alone, so they reach the schema comparison. All
    // but the text file hold a row, which shows that old contents are gone afterwards.
    const Case cases[] = {
        { "another passphrase", [] (const std::string& p) {
             rawQuery (p, "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100",
                       "CREATE TABLE report (x); INSERT INTO report VALUES (1)");
         } },
        { "not a database", [] (const std::string& p) { juce::File (p).replaceWithText ("hello, this is text"); } },
        { "extra column", [] (const std::string& p) {
             // The nine usual columns are all present and correct, so just the surplus tenth can
             // give this table away.
             rawQuery (p, passphrase,
                       "CREATE TABLE report (mPrimaryId INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, mUserEmail TEXT NOT "
                       "NULL, mTotalUsec INTEGER NOT NULL, mSamplerate INTEGER NOT NULL, mTotalNumSamples INTEGER NOT "
                       "NULL, mPluginInstanceId INTEGER NOT NULL, mInitialTstamp INTEGER NOT NULL, mLastCallTstamp "
                       "INTEGER NOT NULL, mEntryState INTEGER NOT NULL, extra INTEGER); INSERT INTO report VALUES "
                       "(1,'a',1,1,1,1,1,1,2,0)");
         } },
        { "missing column", [] (const std::string& p) {
             rawQuery (p, passphrase, "CREATE TABLE report (mPrimaryId INTEGER PRIMARY KEY, mUserEmail TEXT NOT NULL); "
                                      "INSERT INTO report VALUES (1,'a')");
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = newPath();
        c.prepare (path);
        DbStorage storage (path, passphrase);
        ASSERT_TRUE (storage.isUsable());
        EXPECT_TRUE (storage.getAllRows().empty());
        EXPECT_TRUE (storage.isIntegrityCheckOk());
        // An insert and a count show that the rebuilt table works and is not merely empty.
        storage.insert (row ("a@b.c", 2));
        EXPECT_EQ (storage.countRows (2, "a@b.c"), 1);
    }
}

TEST (DbStorage, ResetEmptiesTheDatabaseAndTheCheckMakesItAgain)
{
    const auto path = newPath();
    DbStorage storage (path, passphrase);
    storage.insert (row ("a@b.c", 2));
    storage.beginExclusiveTransaction();
    storage.tryToResetDatabase();
    // Asked through a second connection, so the reset must be visible outside the storage. If the
    // transaction begun above still held its lock, the query would fail and give no row instead of
    // "0".
    EXPECT_EQ (rawQuery (path, passphrase, "SELECT count(*) FROM sqlite_master WHERE name = 'report'").second,
               std::vector<std::string> { "0" });
    // The same object makes its table anew; it need not be constructed again after a reset.
    storage.tryToMakeConsistent();
    ASSERT_TRUE (storage.isUsable());
    EXPECT_TRUE (storage.getAllRows().empty());
}

TEST (DbStorage, AMissingOrReadOnlyFolderLeavesTheStorageUnusable)
{
    const auto folder = makeScratchFolder();
    const auto readOnly = folder.getChildFile ("ro");
    // Mode 0500 lets the owner list and enter the folder but not create files in it, so neither a
    // database nor a lock file can be made there.
    readOnly.createDirectory();
    ::chmod (readOnly.getFullPathName().toRawUTF8(), 0500);
    for (const auto& path : { folder.getChildFile ("missing/.dbob"), readOnly.getChildFile (".dbob") })
    {
        if (::geteuid() == 0 && path.getParentDirectory() == readOnly)
            continue; // root writes anywhere
        DbStorage storage (path.getFullPathName().toStdString(), passphrase);
        EXPECT_FALSE (storage.isUsable()) << path.getFullPathName();
        // A report that cannot be stored is signalled by an exception and not dropped silently.
        EXPECT_THROW (storage.insert (row ("a@b.c", 2)), DbError);
    }
}

TEST (DbStorage, IsNeverOpenedWithoutItsLockFile)
{
    // Another process is making the database: it holds the lock file (a symbolic link before, which it
    // replaced). A lock of this process's own, on a file it opened itself, excludes just as another's.
    const auto path = newPath();
    const juce::File lockFile (path + ".lock");
    ASSERT_EQ (::symlink ("elsewhere", lockFile.getFullPathName().toRawUTF8()), 0);
    {
        const PrivateFileLock other (lockFile, 0);
        ASSERT_TRUE (other.isLocked()) << other.getProblem();
        std::atomic<bool> stop { false };
        std::thread quitting ([&stop] {
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            stop = true;
        });
        // The lock stays held throughout, so the constructor can return only by giving up. The
        // flag is raised after 300 ms, while it is waiting, and it must then leave no database
        // file behind.
        const DbStorage storage (path, passphrase, 200, &stop);
        quitting.join();
        EXPECT_FALSE (storage.isUsable());
        EXPECT_FALSE (juce::File (path).exists());
    }

    // A lock file that cannot be replaced: the storage is unusable and the log names it.
    ASSERT_EQ (::unlink (lockFile.getFullPathName().toRawUTF8()), 0);
    // A folder cannot be unlinked like a file or link, so the storage has no way to put its own
    // lock file in this place.
    ASSERT_TRUE (lockFile.createDirectory());
    ::testing::internal::CaptureStdout();
    const DbStorage storage (path, passphrase);
    const auto output = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE (storage.isUsable());
    EXPECT_FALSE (juce::File (path).exists());
    EXPECT_NE (output.find ("The lock file is a folder, not a plain file: " + lockFile.getFullPathName().toStdString()),
               std::string::npos)
        << output;
}

// Checks how many times the operation is called, what is printed for each failure and what is
// thrown once the attempts are used up.
TEST (RetryWrapper, AttemptsMessagesAndFailure)
{
    struct Case
    {
        int attempts;
        int failures; // before the operation succeeds
        bool throws;
        int calls;
    };
    // With 5 attempts and 3 failures the fourth call succeeds. With 3 and 3 no attempt is left and
    // the wrapper throws. Zero attempts throw without a single call, while -1 sets no such limit
    // here: 7 failures are followed by an eighth call that succeeds.
    const Case cases[] = {
        { 5, 3, false, 4 },
        { 3, 3, true, 3 },
        { 0, 0, true, 0 },
        { -1, 7, false, 8 },
        { 1, 0, false, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attempts);
        int calls = 0;
        ::testing::internal::CaptureStdout();
        bool threw = false;
        std::string what;
        try
        {
            const int value = runWithRetriesAndExceptionHandling (
                [&] {
                    // The counter is raised before the message is built, so the first failure
                    // reads "busy 1".
                    if (calls++ < c.failures)
                        throw std::runtime_error ("busy " + std::to_string (calls));
                    return 42;
                },
                c.attempts, 0, "unit-op");
            EXPECT_EQ (value, 42);
        }
        catch (const std::runtime_error& e)
        {
            threw = true;
            what = e.what();
        }
        const auto out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ (threw, c.throws);
        EXPECT_EQ (calls, c.calls);
        if (threw)
        {
            EXPECT_EQ (what, "runWithRetriesAndExceptionHandling (unit-op) failed");
        }
        std::string expected;
        // One line is expected per failed call, so the case with 5 attempts and 3 failures prints
        // "busy 1" to "busy 3" and nothing for the call that succeeds.
        for (int i = 1; i <= std::min (c.failures, c.calls); ++i)
            expected += "Exception in runWithRetriesAndExceptionHandling (unit-op): busy " + std::to_string (i) + "\n";
        EXPECT_EQ (out, expected);
    }
}

TEST (DbStorage, TheFileAndItsJournalArePrivate)
{
    // The second round starts from a file that others may read, so opening must tighten the mode
    // of an existing file as well as set that of a new one.
    for (const bool existedOpen : { false, true })
    {
        SCOPED_TRACE (existedOpen);
        const auto path = newPath();
        if (existedOpen)
        {
            DbStorage older (path, passphrase);
            ::chmod (path.c_str(), 0644);
        }
        DbStorage storage (path, passphrase);
        ASSERT_TRUE (storage.isUsable());
        // The journal exists while a transaction has uncommitted changes, so both modes are
        // checked between the insert and the commit.
        storage.beginExclusiveTransaction();
        storage.insert (row ("a@b.c", 2));
        struct stat info {};
        ASSERT_EQ (::stat (path.c_str(), &info), 0);
        // The mask drops the file type from the mode and keeps the permission bits together with
        // the set-id and sticky bits.
        EXPECT_EQ (info.st_mode & 07777, 0600u);
        ASSERT_EQ (::stat ((path + "-journal").c_str(), &info), 0) << "the transaction's journal is on disk";
        EXPECT_EQ (info.st_mode & 07777, 0600u);
        storage.commit();
    }
}

TEST (DbStorage, ADatabaseUnderTheOldSharedPassphraseIsRekeyedAndKeepsItsRows)
{
    const auto path = newPath();
    {
        DbStorage older (path, DbStorage::legacyPassphrase);
        older.insert (row ("a@b.c", 2, 7));
        older.insert (row ("a@b.c", 1, 8));
    }
    // Makes sure the starting point is real: the file must be readable under the old passphrase,
    // or the rekeying below would prove nothing.
    ASSERT_EQ (rawQuery (path, DbStorage::legacyPassphrase, "SELECT count(*) FROM report").second,
               std::vector<std::string> { "2" });

    {
        ::testing::internal::CaptureStdout();
        DbStorage storage (path, passphrase);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE (storage.isUsable());
        const auto rows = storage.getAllRows();
        ASSERT_EQ (rows.size(), 2u);
        EXPECT_EQ (rows[0].mTotalUsec, 7u);
        EXPECT_EQ (rows[1].mEntryState, 1);
    }
    // Once rekeyed, the file no longer opens under the old passphrase, while the next check finds
    // both rows under the new one.
    EXPECT_THAT (rawQuery (path, DbStorage::legacyPassphrase, "SELECT count(*) FROM report").first,
                 ::testing::HasSubstr ("not a database"));
    EXPECT_EQ (rawQuery (path, passphrase, "SELECT count(*) FROM report").second, std::vector<std::string> { "2" });

    // A database under some other passphrase is still foreign: emptied, not adopted.
    const auto foreign = newPath();
    {
        DbStorage other (foreign, "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
        other.insert (row ("a@b.c", 2));
    }
    DbStorage storage (foreign, passphrase);
    ASSERT_TRUE (storage.isUsable());
    EXPECT_TRUE (storage.getAllRows().empty());
}

TEST (DbStorage, TidyingRemovesRowsOfNobodyClosesStaleRowsAndKeepsTheNewest)
{
    DbStorage storage (newPath(), passphrase);
    storage.beginExclusiveTransaction();
    // Multiples of 3 get no email, which makes 10 of the 30 rows. Of the other 20, the even ones
    // have state 1 and the odd ones state 2, 10 each.
    for (int i = 0; i < 30; ++i)
        storage.insert (row (i % 3 == 0 ? "" : "a@b.c", i % 2 == 0 ? 1 : 2, static_cast<std::uint32_t> (i)));
    storage.commit();

    EXPECT_EQ (storage.removeRowsWithoutEmail(), 10);
    EXPECT_EQ (storage.countAllRows(), 20);
    auto fresh = row ("a@b.c", 1, 100);
    fresh.mLastCallTstamp = 1800000000000LL;
    storage.insert (fresh);
    // The 10 rows in state 1 made by the loop have a last call before the cut-off and are closed.
    // The fresh row's last call lies after it, so it alone stays in state 1.
    EXPECT_EQ (storage.closeOpenRowsOlderThan (1750000000000LL), 10);
    EXPECT_EQ (storage.countRows (1, "a@b.c"), 1);

    // There are 21 rows now, so 16 go. The newest five carry the values 25, 26, 28, 29 and 100; 27
    // is a multiple of 3 and went with the rows without an email.
    EXPECT_EQ (storage.removeAllButNewest (5), 16);
    const auto kept = storage.getAllRows();
    ASSERT_EQ (kept.size(), 5u);
    EXPECT_EQ (kept.back().mTotalUsec, 100u);
    EXPECT_EQ (kept.front().mTotalUsec, 25u);
    EXPECT_EQ (storage.removeAllButNewest (5), 0);
}
