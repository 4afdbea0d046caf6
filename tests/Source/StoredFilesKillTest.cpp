/*
 * Kills a process that keeps saving a file and checks that the file is still one of two known
 * contents. The saver is this same test binary, started with a filter for the endless test and the
 * target path in its environment; without that variable the endless test skips itself. Both
 * processes build the contents with the same function, so only the path has to be handed over.
 * After all kills of a file, the code that first opens it in the application runs once and must
 * clear what the killed saves left.
 */
#include "TestHome.h"
#include "application/PluginInitializer.h"
#include "utils/SettingsFileWriter.h"

#include <corvane_audio/midi/MidiLearnHandler.h>
#include <corvane_core/files/FileIterator.h>
#include <corvane_core/files/FileReplacer.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Corvane::File;
using Corvane::FileReplacer;
using Corvane::String;

namespace
{
constexpr const char* saverVariable = "ARDMOOR_TEST_SAVE_FOREVER";
constexpr int killsPerFile = 40;

/** Two versions of a stored file, large enough that a kill often lands inside a save. */
std::string version (int which)
{
    // The versions differ in letter and in length, 300006 against 200007 bytes, so a cut file or a
    // mixture of the two equals neither.
    return std::string (which == 0 ? "first " : "second ") + std::string (which == 0 ? 300000 : 200000, which == 0 ? 'a' : 'b');
}

std::string readAll (const std::string& path)
{
    // A file that cannot be opened reads as an empty string, which matches neither version, so a
    // missing file fails the check as well.
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

int temporariesBeside (const File& file)
{
    int found = 0;
    for (Corvane::FileIterator it = file.getParentDirectory().iterator(); it.hasNext();)
    {
        const File entry = it.next();
        // An entry without a path ends the count, even though hasNext() announced it.
        if (entry.getFullPath().isNull())
            break;
        if (FileReplacer::isTemporaryName (entry.getFileName (true), file.getFileName (true)))
            ++found;
    }
    return found;
}
} // namespace

// Run by the kill test in processes of its own: saves the file named in the environment until killed,
// saying on standard output (the pipe) when the first save is done.
TEST (StoredFileSaverProcess, SavesForever)
{
    const char* target = std::getenv (saverVariable);
    if (target == nullptr)
        GTEST_SKIP() << "helper of another test";
    const File file { String (target) };
    const std::string versions[] = { version (0), version (1) };
    for (long long i = 0;; ++i)
    {
        // Even rounds write the long version and odd rounds the short one, so each save changes
        // the whole content.
        const std::string& content = versions[i % 2];
        ASSERT_TRUE (FileReplacer::replaceWithData (file, content.data(), static_cast<long long> (content.size())).isOK());
        if (i == 0)
        {
            ASSERT_EQ (write (STDOUT_FILENO, "1", 1), 1);
        }
    }
}

// Saves of a bank, the global MIDI bindings and the settings file, each killed with SIGKILL at random
// points many times: the file always holds one whole version, and the next start (what the application
// does first with each file) leaves no temporary behind.
TEST (StoredFilesKillTest, KilledSavesLeaveWholeFilesAndTheNextStartRemovesTheirTemporaries)
{
    const std::string documents = testHome() + "/Documents/QRV/Velmora/Ardmoor";
    const File banks { String (testBanksFolder().c_str()) };
    // The bindings file lies in the parent of this folder, so creating it makes the place for both
    // files.
    ASSERT_TRUE (banks.createDirectory().isOK());
    struct Case
    {
        const char* what;
        std::string path;
        std::function<void (const File&)> start;
    };
    const Case cases[] = {
        { "bank", testBanksFolder() + "/Ardmoor.bank",
          [] (const File& file) { PluginInitializer (file.getParentDirectory()).initialize(); } },
        { "bindings", documents + "/GlobalMidiBindings.dvmb",
          [] (const File& file) {
              // Constructing the handler is the whole start step. The prototype is declared first
              // so that it outlives the handler.
              Corvane::Program prototype ("Default", 1, String());
              Corvane::MidiLearnHandler handler (prototype, file, "MIDI Bindings");
          } },
        { "settings", testHome() + "/.config/Ardmoor kill test.settings",
          [] (const File& file) {
              juce::PropertiesFile properties (juce::File (file.getFullPath().getCharPointer()), {});
              SettingsFileWriter writer (properties);
          } },
    };

    // The fixed seed repeats the same delays in each run, though where a kill lands in a save
    // still depends on timing.
    std::mt19937 random (17);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        const File file { String (c.path.c_str()) };
        // Starts from a whole version, so the check after a kill also holds if the child has not
        // completed a save of its own.
        const std::string first = version (0);
        ASSERT_TRUE (FileReplacer::replaceWithData (file, first.data(), static_cast<long long> (first.size())).isOK());

        // The counter hides the function kill(), hence the :: in the call below.
        for (int kill = 0; kill < killsPerFile; ++kill)
        {
            int ready[2];
            ASSERT_EQ (pipe (ready), 0);
            const pid_t child = startHelperProcess ("StoredFileSaverProcess.SavesForever",
                                                    { std::string (saverVariable) + "=" + c.path }, ready[1]);
            ASSERT_GT (child, 0);
            // The parent must give up its own write end: otherwise a child that dies without
            // writing would never cause an end of file, and the read below would block forever.
            close (ready[1]);
            char byte = 0;
            const bool started = read (ready[0], &byte, 1) == 1;
            close (ready[0]);
            std::this_thread::sleep_for (std::chrono::microseconds (std::uniform_int_distribution<int> (0, 4000) (random)));
            ::kill (child, SIGKILL);
            // The child is reaped before anything is asserted about it or the file, so no saver is
            // left running after a failure and nobody writes while the content is read.
            int status = 0;
            ASSERT_EQ (waitpid (child, &status, 0), child);
            ASSERT_TRUE (started) << "the saver did not start";
            const std::string content = readAll (c.path);
            ASSERT_TRUE (content == version (0) || content == version (1)) << "torn after kill " << kill << ": "
                                                                          << content.size() << " bytes";
        }
        // One start has to clear the temporaries of all 40 kills.
        c.start (file);
        EXPECT_EQ (temporariesBeside (file), 0);
        // Clearing up must leave the stored file itself alone, although its filler text is no real
        // bank, bindings or settings content.
        const std::string content = readAll (c.path);
        EXPECT_TRUE (content == version (0) || content == version (1));
    }
}
