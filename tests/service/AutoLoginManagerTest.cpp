/*
 * Runs AutoLoginManager against a loopback HTTP server and checks when it signs in, what it keeps
 * in memory and what it writes to the session file. A test prepares the account, the file or the
 * server's answer, obtains the manager, calls waitUntilIdle so that its work has finished, then
 * counts the requests and reads the session. The session in OrbalinClient::sSessionAnon is static,
 * so it must be reset before a new manager can be shown to restore it from the file. The stored
 * text has four parts joined by '|': token, account, product version and user name.
 */
#include "ServiceTestSupport.h"

#include "usage_reporting/AutoLoginManager.h"

#include <corvane_core/crypto/AES128Encryptor.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace
{
using Response = LoopbackHttpServer::Response;
using Block = AutoLoginManager::ByteBlock;

/** A sign-in service: every POST /v1/login_v2 answers 201 with a fresh session token and user "bob". */
struct SessionFixture : LoopbackServiceFixture
{
    // An hour is far outside the three-minute refresh window, so a session just signed in is not
    // renewed by the next full check.
    juce::String serviceToken = makeTokenExpiringIn (3600);

    // The handler is in place before a test creates a manager, because creating one may already
    // send a request. The account token also lasts an hour, beyond the five-minute renewal limit,
    // so a test starts without a renewal unless it sets another token.
    void SetUp() override
    {
        resetSessions();
        server.setHandler ([this] (const LoopbackHttpServer::Request& r) {
            if (r.path == "/v1/login_v2")
                return Response { 201, { { "Authorization", "Bearer " + serviceToken.toStdString() } }, "{\"username\":\"bob\"}" };
            return Response { 404, {}, "{}" };
        });
        plugin = std::make_unique<TestPlugin> (makeTestConfig (server.getBaseUrl(), folder), accountShare);
        account.set ("a@b.c", makeTokenExpiringIn (3600));
    }
    // The session is static and outlives the fixture, so it would otherwise leak into the next
    // test.
    void TearDown() override { resetSessions(); }

    juce::File sessionFile() const { return folder.getChildFile (".ob"); }
    // Counts from the server's request log, whatever the answer was, so the number covers the time
    // since the last clearRequests.
    size_t signIns() const
    {
        size_t n = 0;
        for (const auto& r : server.getRequests())
            n += r.path == "/v1/login_v2" ? 1 : 0;
        return n;
    }
    /** Writes the session file the way the application does, under the configuration's key. */
    void writeSessionText (const juce::String& text)
    {
        Block key, sealed;
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the file
        // unwritten.
        ASSERT_TRUE (AutoLoginManager::parseSessionFileKey (plugin->config.sessionFileKey, key));
        ASSERT_TRUE (AutoLoginManager::sealSessionText (text, key, sealed));
        sessionFile().replaceWithData (sealed.getData(), static_cast<size_t> (sealed.getSize()));
    }
    /** Writes the session file as older versions did: ECB under the key derived from its path or the setting. */
    void writeOlderSessionText (const juce::String& text, const juce::String& keySetting = "derived-from-path")
    {
        Block key, plain, cipher;
        // The setting is either "derived-from-path" or the key itself in hex, so one helper covers
        // both older forms.
        AutoLoginManager::makeSessionFileKey (sessionFile(), keySetting, key);
        AutoLoginManager::copyIntoByteBlock (text, plain);
        ASSERT_TRUE (Corvane::AES128Encryptor::encryptEBC (plain, cipher, key));
        sessionFile().replaceWithData (cipher.getData(), static_cast<size_t> (cipher.getSize()));
    }
    // Reverses writeSessionText. A file that does not open yields a marker text, so a failed
    // comparison shows the reason at once.
    juce::String readSessionText()
    {
        Block key, stored;
        juce::String text;
        AutoLoginManager::parseSessionFileKey (plugin->config.sessionFileKey, key);
        AutoLoginManager::readFromFile (sessionFile(), stored);
        return AutoLoginManager::openSessionFile (stored, key, text) ? text : "<undecipherable>";
    }
    /** Whether the file still deciphers as older versions wrote it (under the path-derived key). */
    bool readsWithThePathDerivedKey()
    {
        Block key, cipher, plain;
        AutoLoginManager::makeSessionFileKey (sessionFile(), "derived-from-path", key);
        AutoLoginManager::readFromFile (sessionFile(), cipher);
        // ECB works on whole 16-byte blocks, hence the size check first. The '|' check then tells
        // session text from bytes that merely decipher to something else.
        return cipher.getSize() % 16 == 0 && Corvane::AES128Encryptor::decryptEBC (cipher, plain, key)
               && AutoLoginManager::parseByteBlock (plain).containsChar ('|');
    }
    // The mask drops the file type and keeps the permission bits, so the result compares directly
    // with 0600. A file that cannot be examined gives 0.
    mode_t sessionFileMode() const
    {
        struct stat info {};
        return ::stat (sessionFile().getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // The pointer to member lets one helper read different text fields. The value is copied while
    // the lock is held, as the manager may be changing the session at the same time.
    juce::String sessionField (juce::String OrbalinClient::Session::*field)
    {
        const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
        return OrbalinClient::sSessionAnon.*field;
    }
};
} // namespace

// The derived key is the first 16 characters of the hex digest taken as text, not the 16 raw bytes
// of the digest. A setting of 32 hex digits is decoded instead, in either letter case: the final
// "0eFF" gives the bytes 14 and 255.
TEST (SessionFileKey, DerivedFromTheMd5OfThePathOrGivenAsHex)
{
    Block key;
    // md5("/tmp/svc_key_probe/.ob") = 85bb15de0ac5324be7da726dbe2c4496 (computed with md5sum)
    AutoLoginManager::makeSessionFileKey (juce::File ("/tmp/svc_key_probe/.ob"), "derived-from-path", key);
    ASSERT_EQ (key.getSize(), 16);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (key.getData()), 16), "85bb15de0ac5324b");

    AutoLoginManager::makeSessionFileKey (juce::File ("/x/.ob"), "000102030405060708090a0b0c0d0eFF", key);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (key.getData()[i], i);
    EXPECT_EQ (key.getData()[15], 0xff);
}

TEST_F (SessionFixture, SignInWritesAPrivateSessionFileThatReadsBack)
{
    auto manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    EXPECT_EQ (signIns(), 1u);
    EXPECT_EQ (manager->getUserEmail(), "a@b.c");
    // The sign-in request carries the account's token. The session token is a different one, taken
    // from the Authorization header of the answer.
    EXPECT_EQ (server.getRequests().front().header ("authorization"), "Bearer " + account.getAccessToken().toStdString());

    ASSERT_TRUE (sessionFile().existsAsFile());
    EXPECT_EQ (sessionFileMode(), 0600u);
    EXPECT_EQ (readSessionText(), serviceToken + "|a@b.c|2.0.1|bob");
    EXPECT_FALSE (readsWithThePathDerivedKey());

    // Same account and version with a user name: a new manager restores it without any request.
    manager.reset();
    // Without this the static session would still hold the values checked below, and they would
    // not prove that the file was read.
    resetSessions();
    manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    // The count still includes the first sign-in, so 1 means that the new manager sent nothing.
    EXPECT_EQ (signIns(), 1u);
    EXPECT_EQ (sessionField (&OrbalinClient::Session::token), serviceToken);
    EXPECT_EQ (sessionField (&OrbalinClient::Session::username), "bob");
    EXPECT_EQ (sessionField (&OrbalinClient::Session::productVersion), "2.0.1");
}

// Construction compares the account, the version, the number of parts and whether the token can be
// read, but not whether it has expired. That is why the first row, ten minutes past its expiry,
// signs in 0 times at first.
TEST_F (SessionFixture, StoredSessionsDecideWhetherConstructionSignsIn)
{
    const auto expired = makeTokenExpiringIn (-600);
    struct Case
    {
        const char* name;
        juce::String text;
        size_t signInsAtConstruction;
    };
    const Case cases[] = {
        { "same account and version, expired, with user name", expired + "|a@b.c|2.0.1|bob", 0 },
        { "other version", expired + "|a@b.c|2.0.0|bob", 1 },
        { "other account", expired + "|z@b.c|2.0.1|bob", 1 },
        { "three parts, no user name", expired + "|a@b.c|2.0.1", 1 },
        { "unreadable token", juce::String ("x.y.z|a@b.c|2.0.1|bob"), 1 },
        { "no separator", juce::String ("just text"), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetSessions();
        server.clearRequests();
        // The file must be there before the manager is created, since that is when it is read.
        writeSessionText (c.text);
        {
            // The inner scope releases this manager before the next row; while it was held,
            // getInstance would return it again and the new file would go unread.
            auto manager = AutoLoginManager::getInstance (*plugin);
            manager->waitUntilIdle();
            EXPECT_EQ (signIns(), c.signInsAtConstruction);
            manager->updateSessionIfNeeded (false); // the full check renews an expired token
            // The first row goes from 0 to 1 as its expired token is renewed. The others stay at
            // 1, because the token they have just received lasts an hour.
            EXPECT_EQ (signIns(), c.signInsAtConstruction + (c.signInsAtConstruction == 0 ? 1 : 0));
            EXPECT_EQ (sessionField (&OrbalinClient::Session::token), serviceToken);
        }
    }
}

// The name "bo|b" makes a fifth part, which is ignored. The remaining "bo" is still a user name,
// so the session is accepted without a sign-in.
TEST_F (SessionFixture, AUserNameWithASeparatorIsCutThere)
{
    writeSessionText (makeTokenExpiringIn (3600) + "|a@b.c|2.0.1|bo|b");
    auto manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    EXPECT_EQ (sessionField (&OrbalinClient::Session::username), "bo");
    EXPECT_EQ (signIns(), 0u);
}

// The sizes are 0, 17 and 32 bytes: nothing, one byte more than a 16-byte block, and two whole
// blocks that do not decipher. In these cases the manager must end up without a user and without
// the file.
TEST_F (SessionFixture, BadSessionFilesAreDiscardedAndDeleted)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "empty", "" },
        { "not a whole block", std::string (17, 'x') },
        { "bad padding", std::string (32, '\x5a') },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetSessions();
        account.set ({}, {}); // no account: nothing signs in, so only the file's fate is seen
        sessionFile().replaceWithData (c.bytes.data(), c.bytes.size());
        auto manager = AutoLoginManager::getInstance (*plugin);
        manager->waitUntilIdle();
        EXPECT_FALSE (sessionFile().exists());
        EXPECT_EQ (manager->getUserEmail(), "");
        EXPECT_EQ (signIns(), 0u);
    }
}

TEST_F (SessionFixture, RefreshWindowIsThreeMinutesStrict)
{
    auto manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    ASSERT_EQ (signIns(), 1u);
    struct Case
    {
        long long secondsLeft;
        bool refreshes;
    };
    // The 180 s row counts as inside the window because the clock runs on between setting the
    // expiry and checking it. The 240 s row is the nearest one that must not refresh.
    const Case cases[] = { { 3 * 60, true }, { 3 * 60 - 30, true }, { 3 * 60 + 60, false }, { 3600, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.secondsLeft);
        {
            // Moving the expiry, in milliseconds, stands in for waiting until a token ages. The
            // scope ends the lock before the manager is called, since the manager works on the
            // same session.
            const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
            OrbalinClient::sSessionAnon.expiryMs = juce::Time::currentTimeMillis() + c.secondsLeft * 1000;
        }
        // Taken anew for each row, as refreshes add up: the total is 1 at the start and 3 after
        // the first two rows.
        const auto before = signIns();
        manager->updateSessionIfNeeded (true);
        EXPECT_EQ (signIns(), before) << "the light check never looks at the token's lifetime";
        manager->updateSessionIfNeeded (false);
        EXPECT_EQ (signIns(), before + (c.refreshes ? 1 : 0));
    }
}

TEST_F (SessionFixture, AccountTokenIsRenewedAtFiveMinutesOrLess)
{
    struct Case
    {
        long long secondsLeft;
        bool renewalSucceeds;
        int renewals;
        size_t signIns;
    };
    // With 360 s left the token is used as it is; with 300 s, or 10 s past its end, it is renewed
    // once and then used. If the renewal fails there is no sign-in, even though that token would
    // last four more minutes.
    const Case cases[] = {
        { 6 * 60, true, 0, 1 },
        { 5 * 60, true, 1, 1 },
        { -10, true, 1, 1 },
        { 4 * 60, false, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.secondsLeft);
        resetSessions();
        // A stored session of the same account would be restored and the sign-in skipped, so the
        // file left by the previous row has to go.
        sessionFile().deleteFile();
        server.clearRequests();
        account.renewals = 0;
        account.renewalSucceeds = c.renewalSucceeds;
        account.renewedToken = makeTokenExpiringIn (3600);
        account.set ("a@b.c", makeTokenExpiringIn (c.secondsLeft));
        auto manager = AutoLoginManager::getInstance (*plugin);
        manager->waitUntilIdle();
        EXPECT_EQ (account.renewals.load(), c.renewals);
        EXPECT_EQ (signIns(), c.signIns);
        if (c.signIns > 0)
        {
            EXPECT_EQ (server.getRequests().back().header ("authorization"),
                       "Bearer " + account.getAccessToken().toStdString()) << "signs in with the token read after renewal";
        }
        EXPECT_EQ (sessionFile().exists(), c.signIns > 0);
    }
}

TEST_F (SessionFixture, FailedSignInLeavesNoSessionAndNoFile)
{
    for (const int status : { 401, 500 })
    {
        SCOPED_TRACE (status);
        writeSessionText (makeTokenExpiringIn (3600) + "|z@b.c|2.0.1|zed"); // another account's session
        server.setHandler ([status] (const LoopbackHttpServer::Request&) { return Response { status, {}, "{}" }; });
        auto manager = AutoLoginManager::getInstance (*plugin);
        manager->waitUntilIdle();
        EXPECT_EQ (manager->getUserEmail(), "");
        EXPECT_FALSE (sessionFile().exists());
    }
}

// Here store and remove act on a manager that is already running, which signs in or drops its
// session without a call to updateSessionIfNeeded. The set calls in these tests come before a
// manager is obtained and just prepare the account.
TEST_F (SessionFixture, AccountNoticesFollowTheAccount)
{
    account.set ({}, {});
    auto manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    EXPECT_EQ (signIns(), 0u) << "no account: nothing signs in";
    EXPECT_EQ (manager->getUserEmail(), "");

    account.store ("a@b.c", makeTokenExpiringIn (3600));
    manager->waitUntilIdle();
    EXPECT_EQ (signIns(), 1u);
    EXPECT_EQ (manager->getUserEmail(), "a@b.c");
    EXPECT_TRUE (sessionFile().exists());

    account.remove();
    // The manager reacts to the removal in its own time, so the checks must wait for it to become
    // idle.
    manager->waitUntilIdle();
    EXPECT_EQ (manager->getUserEmail(), "");
    EXPECT_EQ (sessionField (&OrbalinClient::Session::token), "");
    EXPECT_FALSE (sessionFile().exists());
}

TEST_F (SessionFixture, OneInstanceWhileHeld)
{
    auto a = AutoLoginManager::getInstance (*plugin);
    a->waitUntilIdle();
    auto b = AutoLoginManager::getInstance (*plugin);
    b->waitUntilIdle();
    EXPECT_EQ (a, b);
    EXPECT_EQ (signIns(), 1u);
    a.reset();
    // Both holders have to let go; with one left, getInstance would return the old instance and
    // the file would not be read again.
    b.reset();
    resetSessions();
    auto c = AutoLoginManager::getInstance (*plugin);
    c->waitUntilIdle(); // a new instance, which reads the session file again
    EXPECT_EQ (c->getUserEmail(), "a@b.c");
    // Still 1 from the very first manager: the second holder shared it, and the new instance found
    // its session in the file.
    EXPECT_EQ (signIns(), 1u);
}

// The first thread is held up in a slow sign-in and the second waits behind it. Setting the second
// caller's stop flag must release that caller without a request of its own and without the first
// one having finished.
TEST_F (SessionFixture, ACallerThatStopsGivesUpWaitingForASignInInProgress)
{
    auto manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    const auto signInsBefore = signIns();
    server.setHandler ([this] (const LoopbackHttpServer::Request&) {
        Response r { 201, { { "Authorization", "Bearer " + serviceToken.toStdString() } }, "{\"username\":\"bob\"}" };
        // The answer is sent in small pieces with pauses of 200 ms, which keeps the sign-in in
        // progress while the second caller queues up.
        r.trickleIntervalMs = 200;
        return r;
    });
    {
        const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
        OrbalinClient::sSessionAnon.expiryMs = juce::Time::currentTimeMillis(); // due for a refresh
    }
    std::atomic<bool> stopFirst { false };
    std::thread signingIn ([&] { manager->updateSessionIfNeeded (false, &stopFirst); }); // holds the manager
    // Once the server has logged the request, the first thread is known to be inside its sign-in.
    // Started earlier, the second thread could have been the one to sign in.
    while (signIns() == signInsBefore)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    std::atomic<bool> stop { false };
    std::thread waiting ([&] { manager->updateSessionIfNeeded (false, &stop); });
    // Gives the second thread time to reach its wait, since nothing signals that point.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    const auto start = std::chrono::steady_clock::now();
    stop = true;
    waiting.join();
    const auto took = std::chrono::steady_clock::now() - start;
    // The limit leaves room for a slow machine and is still far below the time the whole answer
    // takes.
    EXPECT_LT (took, std::chrono::seconds (5)) << "the sign-in it waited for trickles for 30 s";
    EXPECT_EQ (signIns(), signInsBefore + 1) << "the stopped caller sent nothing";

    stopFirst = true; // and the first caller's trickled sign-in is abandoned too
    // Both threads must be joined before the function ends: they use the flags and the manager by
    // reference, and destroying a joinable std::thread terminates the program.
    signingIn.join();
}

TEST_F (SessionFixture, OlderSessionFilesAreReadOnceAndWrittenAgainUnderTheInstallationKey)
{
    const auto token = makeTokenExpiringIn (3600);
    const auto text = token + "|a@b.c|2.0.1|bob";
    // The hex row changes plugin->config and does not put it back, so a row added after it would
    // run under that key.
    for (const juce::String keySetting : { "derived-from-path", "000102030405060708090a0b0c0d0e0f" })
    {
        SCOPED_TRACE (keySetting);
        resetSessions();
        server.clearRequests();
        writeOlderSessionText (text, keySetting);
        ::chmod (sessionFile().getFullPathName().toRawUTF8(), 0644);
        if (keySetting != "derived-from-path")
            plugin->config.sessionFileKey = keySetting; // a key the user had set is the key of the new form too
        {
            auto manager = AutoLoginManager::getInstance (*plugin);
            manager->waitUntilIdle();
            EXPECT_EQ (signIns(), 0u) << "the older file's session is used as it is";
            EXPECT_EQ (sessionField (&OrbalinClient::Session::token), token);
        }
        // This tells something for the first row, whose file was under the path-derived key. In
        // the hex row it was not, and there the mode check below shows the rewrite.
        EXPECT_FALSE (readsWithThePathDerivedKey());
        EXPECT_EQ (readSessionText(), text);
        // The file was set to 0644 above, so 0600 shows that writing it again also narrows its
        // permissions.
        EXPECT_EQ (sessionFileMode(), 0600u);

        // The application reads its new file back without any request.
        resetSessions();
        // The manager of the inner scope is gone by now, so this is a new instance that has to
        // read the rewritten file.
        auto manager = AutoLoginManager::getInstance (*plugin);
        manager->waitUntilIdle();
        EXPECT_EQ (signIns(), 0u);
        EXPECT_EQ (manager->getUserEmail(), "a@b.c");
    }
}

// One valid file is kept in memory and put back for each row before that row spoils either its
// bytes or the key it is opened with.
TEST_F (SessionFixture, AlteredOrForeignKeyedSessionFilesAreRefused)
{
    auto manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    manager.reset();
    ASSERT_EQ (signIns(), 1u);
    juce::MemoryBlock good;
    ASSERT_TRUE (sessionFile().loadFileAsData (good));

    struct Case
    {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        { "one bit of the cipher text", [&] {
             // Works on a copy, so that good stays intact for the next row.
             auto bad = good;
             static_cast<char*> (bad.getData())[20] ^= 1;
             sessionFile().replaceWithData (bad.getData(), bad.getSize());
         } },
        { "another installation's key", [&] { plugin->config.sessionFileKey = "ffeeddccbbaa99887766554433221100"; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetSessions();
        server.clearRequests();
        sessionFile().replaceWithData (good.getData(), good.getSize());
        c.spoil();
        auto again = AutoLoginManager::getInstance (*plugin);
        again->waitUntilIdle();
        // The requests were cleared for this row, so 1 counts the new sign-in alone.
        EXPECT_EQ (signIns(), 1u) << "the stored session is not trusted: a new sign-in";
        // The server hands out the same token as before, so the point here is that the file opens
        // again: after the altered bytes in the first row, and under the changed key in the
        // second.
        EXPECT_EQ (readSessionText().upToFirstOccurrenceOf ("|", false, false), serviceToken);
    }
}

// The session is still usable in memory, as the user's address shows, but it is not written back,
// and the older file is removed too.
TEST_F (SessionFixture, WithoutAKeyTheSessionIsNotStored)
{
    writeOlderSessionText (makeTokenExpiringIn (3600) + "|a@b.c|2.0.1|bob");
    plugin->config.sessionFileKey = "derived-from-path";
    auto manager = AutoLoginManager::getInstance (*plugin);
    manager->waitUntilIdle();
    EXPECT_EQ (manager->getUserEmail(), "a@b.c");
    EXPECT_FALSE (sessionFile().exists()) << "no file under a key anyone can compute is left behind";
}
