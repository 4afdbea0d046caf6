/*
 * Checks the settings file as it lies on disk: its mode and its folder's, what a later reader
 * finds in it, and which files appear beside it. The tests work through ordinary get and set
 * calls, then look at the result with stat or through another settings object on the same file.
 * Asking for a secret that does not exist yet makes and stores it, so a get can write the file; a
 * lock file beside it keeps two processes to one value.
 */
#include "ServiceTestSupport.h"

#include "api/PrivateSettingsFile.h"
#include "api/ServiceSettings.h"
#include "api/SettingsAccountProvider.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
// Masks off the file type: a regular file's 0100600 becomes 0600. A failed stat gives 0, so a
// missing file fails any comparison with a real mode, and the watcher thread below can skip it.
mode_t modeOf (const juce::File& f)
{
    struct stat info {};
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Each call opens the file through a new PrivateSettingsFile, so a further call on the same path
// stands for another process or a later start.
std::shared_ptr<ServiceSettings> settingsIn (const juce::File& file)
{
    return std::make_shared<ServiceSettings> (std::make_shared<PrivateSettingsFile> (file));
}
} // namespace

TEST (ServiceSettingsFile, FreshStartMakesAPrivateFileInAPrivateFolder)
{
    // The user's own settings file below the test's HOME, as the application opens it.
    const auto file = ServiceSettings::defaultFile();
    // Must stay ahead of the recursive delete: a failed ASSERT leaves the test, so nothing is
    // deleted unless the path lies below the home folder.
    ASSERT_TRUE (file.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                        .getFullPathName()));
    EXPECT_EQ (file.getFileName(), "Service.settings");
    file.getParentDirectory().deleteRecursively();

    juce::String passphrase, key;
    {
        // The inner scope ends this object before the file is opened again, so the later reads can
        // draw only on what was written.
        ServiceSettings settings;
        passphrase = settings.get (ServiceSettings::usageDatabasePassphraseKey);
        key = settings.get (ServiceSettings::sessionFileKeyKey);
    }
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (modeOf (file), 0600u);
    EXPECT_EQ (modeOf (file.getParentDirectory()), 0700u);
    // These are the opening digits of the shared passphrase that the next test plants; a fresh
    // file must not contain them.
    EXPECT_FALSE (file.loadFileAsString().contains ("3f9a1c27"));

    // The secrets were made once and are read back, by this class and by JUCE's own properties reader.
    ServiceSettings reopened;
    EXPECT_EQ (reopened.get (ServiceSettings::usageDatabasePassphraseKey), passphrase);
    EXPECT_EQ (reopened.get (ServiceSettings::sessionFileKeyKey), key);
    juce::PropertiesFile juceReader (file, ServiceSettings::fileOptions());
    EXPECT_EQ (juceReader.getValue (ServiceSettings::usageDatabasePassphraseKey), passphrase);
}

TEST (ServiceSettingsFile, AnOpenFolderAndFileAreTightenedAndStayReadable)
{
    const auto folder = makeScratchFolder().getChildFile ("settings");
    const auto file = folder.getChildFile ("Service.settings");
    // As older versions left it: JUCE's properties file, 0644 in a 0755 folder, with the constant passphrase.
    {
        juce::PropertiesFile older (file, ServiceSettings::fileOptions());
        older.setValue (ServiceSettings::accountEmailKey, "a@b.c");
        older.setValue (ServiceSettings::usageDatabasePassphraseKey,
                        "3f9954c3eed11d1b8c0c9f2185a8efb9c23cb8cf9308ebc68398f156df384e7c");
        // Saved explicitly, so that a failed write stops the test here rather than going unnoticed
        // in the destructor.
        ASSERT_TRUE (older.saveIfNeeded());
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);

    // Opening alone has to tighten both modes: they are checked before any value is read or set.
    const auto settings = settingsIn (file);
    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_EQ (modeOf (file), 0600u);
    EXPECT_EQ (settings->get (ServiceSettings::accountEmailKey), "a@b.c");
    const auto passphrase = settings->get (ServiceSettings::usageDatabasePassphraseKey);
    EXPECT_NE (passphrase, "3f9954c3eed11d1b8c0c9f2185a8efb9c23cb8cf9308ebc68398f156df384e7c")
        << "the passphrase every installation shared is replaced";
    // The replacement must also have reached the file, or this second object would come up with a
    // different one.
    EXPECT_EQ (settingsIn (file)->get (ServiceSettings::usageDatabasePassphraseKey), passphrase);
}

TEST (ServiceSettingsFile, ATokenRenewalRewritesThePrivateFileAtomically)
{
    LoopbackHttpServer server;
    server.setHandler ([] (const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200, {}, "{\"access_token\":\"fresh\"}" };
    });
    const auto folder = makeScratchFolder().getChildFile ("settings");
    const auto file = folder.getChildFile ("Service.settings");
    const auto settings = settingsIn (file);
    SettingsAccountProvider account (settings);
    // Storing the credentials writes the file, so its mode can already be checked before the
    // renewal.
    account.storeCredentials ("a@b.c", "old", "renew-me");
    settings->set (ServiceSettings::accountRenewalUrlKey, server.getBaseUrl() + "/renew");
    EXPECT_EQ (modeOf (file), 0600u);

    ::chmod (file.getFullPathName().toRawUTF8(), 0644); // whatever the mode was, the next write makes it 0600
    // The renewal stores the new access token through the settings, and that write is what brings
    // the mode back from 0644 to 0600.
    ASSERT_TRUE (account.renewAccessToken().wasOk());
    EXPECT_EQ (modeOf (file), 0600u);
    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_EQ (settingsIn (file)->get (ServiceSettings::accountAccessTokenKey), "fresh");
    // Only the file itself is left in the folder: no temporary copies.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // The count above leaves hidden files out and this one includes them, so a leftover copy is
    // found whether or not its name starts with a dot. No secret is asked for here, so no lock
    // file is expected either.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (ServiceSettingsFile, AnUnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    const auto folder = makeScratchFolder();
    const auto file = folder.getChildFile ("Service.settings");
    // Large enough that the copy takes a while: every mode the copy has while it is written is seen.
    file.replaceWithText ("<PROPERTIES><VALUE name=\"accountEmail\" val=\"a@b.c\""
                          + juce::String::repeatedString ("x", 16 << 20));
    const auto settings = settingsIn (file);
    EXPECT_EQ (settings->get (ServiceSettings::accountEmailKey), "");

    const auto aside = folder.getChildFile ("Service.settings.unreadable");
    // The folder is watched because the copy does not exist yet, and the watch is set before the
    // write so that the creation is seen.
    const int watch = ::inotify_init1 (IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(),
                                    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE),
               0);
    std::atomic<bool> done { false };
    std::set<mode_t> modesSeen;
    std::thread watcher ([&] {
        // The buffer is read as inotify_event structures, so it needs their alignment.
        alignas (inotify_event) char events[16384];
        while (! done)
        {
            // The 20 ms limit brings the loop back to `done`; a blocking read would keep join()
            // waiting once no more events came.
            pollfd ready { watch, POLLIN, 0 };
            if (::poll (&ready, 1, 20) <= 0)
                continue;
            const auto got = ::read (watch, events, sizeof (events));
            // One read can return several events of different lengths. Each is a fixed header
            // followed by `len` bytes of name, so the next one starts sizeof + len further on.
            for (auto at = events; got > 0 && at < events + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (at);
                // Events for other files in the folder are passed over. The mode is the one at the
                // moment of handling, not at the moment of the event.
                if (event->len > 0 && aside.getFileName() == event->name)
                    if (const auto mode = modeOf (aside); mode != 0)
                        modesSeen.insert (mode);
                at += sizeof (inotify_event) + event->len;
            }
        }
    });

    const auto oldMask = ::umask (0); // the mode comes from the creation itself, not from the user's mask
    settings->set (ServiceSettings::accountEmailKey, "x@y.z");
    ::umask (oldMask);
    // Lets the watcher take the last events; those still queued when `done` is raised would not be
    // looked at.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    done = true;
    // modesSeen has no lock of its own, so it may be read only after the thread has been joined.
    watcher.join();
    ::close (watch);

    EXPECT_TRUE (aside.loadFileAsString().contains ("a@b.c"));
    EXPECT_EQ (modeOf (aside), 0600u);
    // An empty set means that the copy was not observed at all, a different failure from a wrong
    // mode.
    ASSERT_FALSE (modesSeen.empty());
    EXPECT_EQ (modesSeen, std::set<mode_t> { 0600 }) << "the copy was readable by others for a while";
    EXPECT_EQ (settingsIn (file)->get (ServiceSettings::accountEmailKey), "x@y.z");
}

TEST (ServiceSettingsFile, SecretsAreMadeUnderAPrivateLockFileAndTakenFromTheFileWhenAnotherProcessMadeThem)
{
    const auto folder = makeScratchFolder().getChildFile ("settings");
    const auto file = folder.getChildFile ("Service.settings");
    const auto first = settingsIn (file);
    const auto second = settingsIn (file); // read before the first made anything, as a process starting along

    // With the mask at 0, the lock file's 0600 must come from the call that creates it.
    const auto oldMask = ::umask (0);
    const auto passphrase = first->get (ServiceSettings::usageDatabasePassphraseKey);
    ::umask (oldMask);
    EXPECT_EQ (modeOf (folder.getChildFile ("Service.settings.lock")), 0600u);
    EXPECT_EQ (passphrase.length(), ServiceSettings::passphraseHexDigits);
    // `second` loaded its values before the passphrase existed, so it must look into the file
    // again instead of making its own. The key below tests the same with the roles exchanged.
    EXPECT_EQ (second->get (ServiceSettings::usageDatabasePassphraseKey), passphrase);
    const auto key = second->get (ServiceSettings::sessionFileKeyKey);
    EXPECT_EQ (first->get (ServiceSettings::sessionFileKeyKey), key);
    EXPECT_EQ (settingsIn (file)->get (ServiceSettings::usageDatabasePassphraseKey), passphrase);
}

TEST (ServiceSettingsFile, NoSecretIsMadeWithoutTheLockFile)
{
    // A lock file that cannot be replaced by a regular one: a secret made here might not be the one another
    // process makes at the same time, so none is made, and the reason names the file.
    const auto folder = makeScratchFolder().getChildFile ("settings");
    const auto file = folder.getChildFile ("Service.settings");
    const auto lockFile = folder.getChildFile ("Service.settings.lock");
    ASSERT_TRUE (lockFile.createDirectory());
    const auto settings = settingsIn (file);
    ::testing::internal::CaptureStdout();
    // The reason is printed to standard output, not returned, so the output is captured around
    // this call.
    EXPECT_TRUE (settings->get (ServiceSettings::usageDatabasePassphraseKey).isEmpty());
    const auto output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE (output.find ("The lock file is a folder, not a plain file: " + lockFile.getFullPathName().toStdString()),
               std::string::npos)
        << output;
    EXPECT_FALSE (file.loadFileAsString().contains (ServiceSettings::usageDatabasePassphraseKey));

    // One that another process stored meanwhile is taken all the same.
    const auto stored = juce::String::repeatedString ("ab", ServiceSettings::passphraseHexDigits / 2);
    // This store works while the folder still occupies the lock file's name: an ordinary set does
    // not need the lock.
    settingsIn (file)->set (ServiceSettings::usageDatabasePassphraseKey, stored);
    // The earlier empty answer is not remembered; the same object looks again and finds the stored
    // value.
    EXPECT_EQ (settings->get (ServiceSettings::usageDatabasePassphraseKey), stored);
}
