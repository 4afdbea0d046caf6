/*
 * Checks how the service configuration is built from the settings, a documents folder and a shared
 * folder, and how the plugin, the managers and the image cache behave around it. Most tests begin
 * with settings held in memory, and a loopback server plays the network side, so a test can count
 * the requests that really arrived. The manager tests work on session objects that outlive a
 * single manager, which is why they call resetSessions before leaving them to the next test. The
 * quitting and image tests depend on the order of destruction: owners are released while a request
 * or a posted message is still outstanding.
 */
#include "ServiceTestSupport.h"

#include "OrbalinManager.h"
#include "OrbalinPluginImpl.h"
#include "api/ServiceConfigBuilder.h"
#include "usage_reporting/DbStorage.h"
#include "usage_reporting/PluginProcessorReporter.h"
#include "utils/ProfileImageCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace
{
// Each call wraps a new, empty property set, so two results share no values. A test that stands
// for one installation must keep one result and pass it to every build; a second call stands for
// another installation.
std::shared_ptr<ServiceSettings> memorySettings()
{
    return std::make_shared<ServiceSettings> (std::make_shared<juce::PropertySet>());
}
} // namespace

// Reads the chosen base address back through two URLs, so both endpoints must follow the same
// choice. A refused override gives no error: the build falls back to the production address from
// the settings.
TEST (ServiceConfig, OverrideFileIsTrimmedAndOnlySafeAddressesAreTaken)
{
    const auto settings = memorySettings();
    settings->set (ServiceSettings::productionBaseUrlKey, "https://prod.example");
    struct Case
    {
        const char* fileText; // null: no override file
        const char* base;
    };
    const Case cases[] = {
        { nullptr, "https://prod.example" },
        { "https://staging.example\n", "https://staging.example" },
        { "  https://staging.example:8443  ", "https://staging.example:8443" },
        { "http://127.0.0.1:5000", "http://127.0.0.1:5000" },
        { "http://localhost:5000\n", "http://localhost:5000" },
        { "http://staging.example", "https://prod.example" },   // plain http to another host: refused
        { "ftp://staging.example", "https://prod.example" },
        { "local", "https://prod.example" },
        { "", "https://prod.example" },
        { "https://a.example https://b.example", "https://prod.example" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileText == nullptr ? "(none)" : c.fileText);
        const auto documents = makeScratchFolder();
        // A null text writes no file at all, which differs from the "" row, where the file exists
        // but is empty. Both must end at the production address.
        if (c.fileText != nullptr)
            documents.getChildFile (ServiceConfigBuilder::overrideFileName).replaceWithText (c.fileText);
        const auto config = ServiceConfigBuilder::build (*settings, documents, juce::File ("/tmp/shared"));
        EXPECT_EQ (config.loginV2Url, juce::String (c.base) + "/v1/login_v2");
        EXPECT_EQ (config.usageReportsUrl, juce::String (c.base) + "/v1/usage_reports");
    }
}

// Wherever there is text to read, it is the same acceptable staging address, so the kind of
// directory entry or its size alone decides between staging and production.
TEST (ServiceConfig, OverrideFileIsReadOnlyWhenItIsARegularFileWithinTheBound)
{
    const auto settings = memorySettings();
    settings->set (ServiceSettings::productionBaseUrlKey, "https://prod.example");
    const juce::String staging ("https://staging.example");
    enum class Kind { namedPipe, overLong, atTheBound, linkToFile, danglingLink };
    struct Case
    {
        Kind kind;
        const char* base;
    };
    const Case cases[] = {
        { Kind::namedPipe, "https://prod.example" },
        { Kind::overLong, "https://prod.example" },
        { Kind::atTheBound, "https://staging.example" },
        { Kind::linkToFile, "https://staging.example" },
        { Kind::danglingLink, "https://prod.example" },
    };
    for (const auto& c : cases)
    {
        // The trace prints the enumerator's number, counted from 0: a failure under 2 is
        // atTheBound.
        SCOPED_TRACE (static_cast<int> (c.kind));
        // mkfifo and symlink fail when the name is already taken, so each case needs a folder
        // without an earlier override file.
        const auto documents = makeScratchFolder();
        const auto file = documents.getChildFile (ServiceConfigBuilder::overrideFileName);
        const auto path = file.getFullPathName().toStdString();
        // Spaces bring the 23 characters of the address up to exactly `size`. They would be
        // trimmed on reading, so the over-long file holds a usable address too and can be refused
        // for its length only.
        const auto padded = [&] (juce::int64 size) {
            return staging + juce::String::repeatedString (" ", static_cast<int> (size) - staging.length());
        };
        switch (c.kind)
        {
            // Nothing opens this pipe for writing, so an ordinary blocking open for reading would
            // not return.
            case Kind::namedPipe: ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); break;
            case Kind::overLong: file.replaceWithText (padded (ServiceConfigBuilder::maxOverrideFileBytes + 1)); break;
            case Kind::atTheBound: file.replaceWithText (padded (ServiceConfigBuilder::maxOverrideFileBytes)); break;
            case Kind::linkToFile:
                // The relative link target is resolved from the link's own folder, so it leads to
                // this target.txt whatever the working directory is.
                documents.getChildFile ("target.txt").replaceWithText (staging);
                ASSERT_EQ (::symlink ("target.txt", path.c_str()), 0);
                break;
            // symlink succeeds although missing.txt does not exist. The override name is then
            // present but leads nowhere, which has to count as no override.
            case Kind::danglingLink: ASSERT_EQ (::symlink ("missing.txt", path.c_str()), 0); break;
        }

        // A build that waits for a writer to the pipe is failed, and released, after a generous while.
        auto building = std::async (std::launch::async, [&] {
            return ServiceConfigBuilder::build (*settings, documents, juce::File ("/tmp/shared"));
        });
        if (building.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "building the configuration waits on the override file";
            // Opening the write end releases a reader that is blocked in its own open, and closing
            // it gives that reader the end of the file. Without this, get() below would block for
            // good. O_NONBLOCK makes this open fail at once, rather than wait, when no reader is
            // there.
            const int writer = ::open (path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }
        EXPECT_EQ (building.get().loginV2Url, juce::String (c.base) + "/v1/login_v2");
    }
}

TEST (ServiceConfig, ProductValuesFilesAndSecretsComeFromTheSettings)
{
    const auto settings = memorySettings();
    const auto config = ServiceConfigBuilder::build (*settings, makeScratchFolder(), juce::File ("/tmp/shared"));
    EXPECT_EQ (config.productId, "velmora_ardmoor");
    EXPECT_EQ (config.productName, "QRV Velmora - Ardmoor");
    EXPECT_EQ (config.productVersion, "2.0.1");
    EXPECT_EQ (config.presetApiVersion, "2.0.1");
    // The three paths lie directly below the third argument, not below the documents folder passed
    // as the second.
    EXPECT_EQ (config.sessionFile.getFullPathName(), "/tmp/shared/.ob");
    EXPECT_EQ (config.databaseFile.getFullPathName(), "/tmp/shared/.dbob");
    EXPECT_EQ (config.imageCacheFolder.getFullPathName(), "/tmp/shared/img_cache");
    // These settings name no base address and no override file was written, so the built-in
    // production address is used.
    EXPECT_TRUE (config.loginV2Url.startsWith (ServiceSettings::defaultProductionBaseUrl));
    // The secrets are this installation's own: made once, kept, and different for another installation.
    EXPECT_TRUE (config.usageDatabasePassphrase.containsOnly ("0123456789abcdef"));
    // containsOnly also holds for an empty string, so the length check is what rules out a missing
    // passphrase.
    EXPECT_EQ (config.usageDatabasePassphrase.length(), 64);
    EXPECT_NE (config.usageDatabasePassphrase, DbStorage::legacyPassphrase);
    EXPECT_TRUE (config.sessionFileKey.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (config.sessionFileKey.length(), 32);
    // Same settings, another documents folder: the secrets follow the settings object, and the
    // second build finds what the first one stored.
    const auto again = ServiceConfigBuilder::build (*settings, makeScratchFolder(), juce::File ("/tmp/shared"));
    EXPECT_EQ (again.usageDatabasePassphrase, config.usageDatabasePassphrase);
    EXPECT_EQ (again.sessionFileKey, config.sessionFileKey);
    const auto other = ServiceConfigBuilder::build (*memorySettings(), makeScratchFolder(), juce::File ("/tmp/shared"));
    EXPECT_NE (other.usageDatabasePassphrase, config.usageDatabasePassphrase);
    EXPECT_NE (other.sessionFileKey, config.sessionFileKey);

    // A stored passphrase is handed on unchanged, even one of two digits. The length of 64
    // describes those that are made, and is not demanded of those that are found.
    settings->set (ServiceSettings::usageDatabasePassphraseKey, "ab");
    EXPECT_EQ (ServiceConfigBuilder::build (*settings, makeScratchFolder(), juce::File ("/tmp/s")).usageDatabasePassphrase, "ab");
}

// Saving answers with an error text, the lookups with empty optionals or a null program, and
// transformProgramForOB with the very pointer it was given. canUploadProgram still says ok, so its
// answer tells nothing about whether saving works.
TEST (ServicePlugin, PresetExchangeIsNotOffered)
{
    OrbalinPluginImpl plugin (nullptr, memorySettings());
    struct Program : OrbalinPluginInterface::ProgramInterface
    {
    } program;
    EXPECT_EQ (plugin.saveProgramIntoFolder (program, "a", "b", "c").getErrorMessage(), "NOT SUPPORTED!");
    EXPECT_EQ (plugin.canSaveProgramIntoFolder ("a", "b", "c").getErrorMessage(), "NOT SUPPORTED!");
    EXPECT_TRUE (plugin.canUploadProgram (program).wasOk());
    EXPECT_FALSE (plugin.getEntityType (program).has_value());
    EXPECT_FALSE (plugin.dumpProgramToMemoryBlock (program).has_value());
    EXPECT_TRUE (plugin.getPresetMetadata (program).isObject());
    EXPECT_EQ (plugin.loadProgramFromMemoryBlock ({}, "x"), nullptr);
    auto shared = std::make_shared<Program>();
    EXPECT_EQ (plugin.transformProgramForOB (shared), shared);
    EXPECT_FALSE (plugin.isViewInListMode());
    EXPECT_TRUE (plugin.getEntityFilterOptions().empty());
}

// The provider is created once and the settings change beneath it, so it must read the renewal
// address and token at the time of each call. The steps are: nothing set, a refused token, an
// accepted token.
TEST (ServicePlugin, NoAccountMeansNoEmailAndNoRenewal)
{
    const auto settings = memorySettings();
    SettingsAccountProvider account (settings);
    EXPECT_EQ (account.getEmail(), "");
    EXPECT_FALSE (account.renewAccessToken().wasOk());

    LoopbackHttpServer server;
    server.setHandler ([] (const LoopbackHttpServer::Request& r) {
        // The token must arrive as a Bearer authorization header. Anything else gets a 401, so the
        // success further down proves both the header's form and the token's value.
        if (r.header ("authorization") == "Bearer renew-me")
            return LoopbackHttpServer::Response { 200, {}, "{\"access_token\":\"fresh\"}" };
        return LoopbackHttpServer::Response { 401, {}, "{}" };
    });
    settings->set (ServiceSettings::accountRenewalUrlKey, server.getBaseUrl() + "/renew");
    settings->set (ServiceSettings::accountRenewalTokenKey, "wrong");
    EXPECT_FALSE (account.renewAccessToken().wasOk());
    settings->set (ServiceSettings::accountRenewalTokenKey, "renew-me");
    EXPECT_TRUE (account.renewAccessToken().wasOk());
    EXPECT_EQ (account.getAccessToken(), "fresh");
}

TEST (ServiceManager, TheHandlerIsMadeOnceAndSharedByManagers)
{
    LoopbackHttpServer server;
    auto account = std::make_shared<FakeAccountProvider>();
    const auto config = makeTestConfig (server.getBaseUrl(), makeScratchFolder());
    // Two managers, each with a plugin of its own, but with the same configuration and account.
    auto first = std::make_unique<OrbalinManager> (std::make_unique<TestPlugin> (config, account));
    auto second = std::make_unique<OrbalinManager> (std::make_unique<TestPlugin> (config, account));
    const auto a = first->getPluginProcReportHandler();
    EXPECT_EQ (first->getPluginProcReportHandler(), a);
    EXPECT_EQ (second->getPluginProcReportHandler(), a);
    first.reset(); // the first processor goes; the shared objects stay usable for the second
    account->store ("a@b.c", makeTokenExpiringIn (3600));
    // The temporary plugin serves only to reach the shared instance. It lives until the end of the
    // full expression, so it still exists while waitUntilIdle runs.
    AutoLoginManager::getInstance (*std::make_unique<TestPlugin> (config, account))->waitUntilIdle();
    // One request shows that storing the account led to a sign-in after the first manager had
    // gone, and that it was not sent twice.
    EXPECT_EQ (server.getRequests().size(), 1u) << "the shared session manager still follows the account";
    second.reset();
    resetSessions();
}

TEST (ServiceManager, QuittingDuringATrickledSignInOrRenewalDoesNotWait)
{
    for (const bool renewal : { false, true })
    {
        SCOPED_TRACE (renewal ? "renewal" : "sign-in");
        resetSessions();
        LoopbackHttpServer server;
        server.setHandler ([] (const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response r { 201, { { "Authorization", "Bearer x" } }, "{\"access_token\":\"t\"}" };
            r.trickleIntervalMs = 200;
            return r;
        });
        // Every time limit is two minutes: only cancellation can end these requests within the test.
        const auto settings = memorySettings();
        settings->set (ServiceSettings::accountEmailKey, "a@b.c");
        // The token's lifetime selects the request under test: with 60 it is due for renewal, so
        // /renew is asked first; with 3600 the sign-in goes straight to /v1/login_v2.
        settings->set (ServiceSettings::accountAccessTokenKey, makeTokenExpiringIn (renewal ? 60 : 3600));
        settings->set (ServiceSettings::accountRenewalUrlKey, server.getBaseUrl() + "/renew");
        settings->set (ServiceSettings::accountRenewalTokenKey, "renewal-secret");
        auto account = std::make_shared<SettingsAccountProvider> (settings);
        account->setRenewalLimits ({ 120000, 120000 });
        auto config = makeTestConfig (server.getBaseUrl(), makeScratchFolder());
        config.connectionTimeoutMs = config.requestTimeoutMs = 120000;

        // What the processor holds, in its order: the manager, then the reporter on the shared handler.
        auto manager = std::make_unique<OrbalinManager> (std::make_unique<TestPlugin> (config, account));
        auto reporter = std::make_unique<PluginProcessorReporter> (manager->getPluginProcReportHandler(),
                                                                   manager->getAccountProvider());
        // Releasing the objects before a request has arrived would test an idle shutdown instead
        // of an interrupted one.
        while (server.getRequests().empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_EQ (server.getRequests().front().path, renewal ? "/renew" : "/v1/login_v2");
        std::this_thread::sleep_for (std::chrono::milliseconds (300)); // well into the trickle

        const auto start = std::chrono::steady_clock::now();
        reporter.reset(); // the processor's members go in reverse order
        manager.reset();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
        std::cout << "[ measured ] quitting during a trickled " << (renewal ? "renewal" : "sign-in") << " took "
                  << took.count() << " ms" << std::endl;
        // The margin is wide for a busy machine, yet far below the 120000 ms limits, so a release
        // that sat out a time limit would fail here.
        EXPECT_LT (took.count(), 5000);
        // In the renewal round, a sign-in sent after the abandoned renewal would show up as a
        // second request.
        EXPECT_EQ (server.getRequests().size(), 1u) << "nothing followed the abandoned request";
    }
    resetSessions();
}

TEST (ProfileImages, ACallbackAfterTheCacheIsGoneDoesNothing)
{
    // Sets up JUCE's message manager with this thread as the message thread. It is declared first
    // so that it outlives the cache and the listener.
    juce::ScopedJuceInitialiser_GUI gui;
    struct Task : juce::URL::DownloadTask
    {
    };
    struct Listener : juce::ActionListener
    {
        juce::StringArray keys;
        void actionListenerCallback (const juce::String& message) override { keys.add (message); }
    } listener;

    auto cache = std::make_unique<ProfileImageCache>();
    cache->addActionListener (&listener);
    auto owned = std::make_unique<Task>();
    // The plain pointer is taken before ownership moves into the cache, because finished() is told
    // by pointer which task has ended.
    auto* task = owned.get();
    cache->addPendingTask ("avatar", std::move (owned));
    cache->finished (task, true);
    // This thread is the message thread, so what finished() posted is handled only while the loop
    // runs here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (listener.keys, juce::StringArray { "avatar" });
    EXPECT_FALSE (cache->hasPendingTask ("avatar")) << "removed on the message thread";

    auto again = std::make_unique<Task>();
    auto* pending = again.get();
    cache->addPendingTask ("other", std::move (again));
    cache->finished (pending, false); // posts the removal, then the cache goes first
    cache->removeActionListener (&listener);
    cache.reset();
    // The queued removal now runs without its cache and has to notice that instead of touching the
    // destroyed object.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Still only "avatar": no key was reported for "other".
    EXPECT_EQ (listener.keys.size(), 1);
}
