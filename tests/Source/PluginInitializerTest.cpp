/*
 * Exercises the writer of the factory bank files on real folders under a temporary root. Starting
 * it creates the folder, writes whichever of the three factory banks are missing and clears away
 * abandoned temporaries, but it leaves a file that exists untouched, even a damaged one. Replacing
 * a damaged bank is a separate call, which works under the folder's lock file, looks at the file
 * again once it has the lock, and keeps the old content as a backup before it rebuilds.
 */
#include "application/PluginInitializer.h"
#include "properties/PluginProperties.h"

#include <corvane_audio/programs/ProgramBank.h>
#include <corvane_core/files/FileLock.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Owns a unique path and deletes the whole tree at the end of the test. The constructor only picks
// a name: neither the root nor the banks folder exists until a test or the writer creates it,
// which is what makes the folder of the first test a fresh one.
struct TempFolder
{
    TempFolder() : root (juce::File::createTempFile ("banks")) {}
    ~TempFolder() { root.deleteRecursively(); }
    juce::File banks() const { return root.getChildFile ("Documents/QRV/Velmora/Ardmoor/Banks"); }
    juce::File root;
};

Corvane::File toFile (const juce::File& f)
{
    return Corvane::File (Corvane::String (f.getFullPathName().toStdString()));
}

const char* const factoryNames[] = { "Ardmoor.bank", "Quarvel.bank", "Brannock.bank" };
}

TEST (PluginInitializer, WritesExactlyTheThreeBanksIntoAFreshFolder)
{
    TempFolder temp;
    PluginInitializer writer (toFile (temp.banks()));
    ASSERT_TRUE (writer.initialize());

    // Hidden files and folders are listed too, as no flag leaves them out, so a lock file or
    // temporary left behind would also break the count of three.
    juce::Array<juce::File> written = temp.banks().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    EXPECT_EQ (written.size(), 3);

    const struct
    {
        const char* file;
        const char* name;
        int programs;
    } expected[] = { { "Ardmoor.bank", "Ardmoor", 25 }, { "Quarvel.bank", "Quarvel", 13 }, { "Brannock.bank", "Brannock", 7 } };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.file);
        const juce::String text = temp.banks().getChildFile (e.file).loadFileAsString();
        // The file is written as a single line of JSON.
        EXPECT_FALSE (text.containsChar ('\n'));
        Corvane::Variant json;
        ASSERT_TRUE (Corvane::JSONParser::parse (Corvane::String (text.toStdString()), json).isOK());
        Corvane::ProgramBank bank ("Default", &Corvane::Singleton<PluginProperties const>::getInstance());
        // Parsing alone would accept any JSON; this step has the real bank reader check the
        // content.
        ASSERT_TRUE (bank.fromJSON (json, nullptr).isOK()); // the bank reader accepts it as ours
        EXPECT_TRUE (bank.getName().equals (Corvane::String (e.name)));
        EXPECT_EQ (bank.size(), e.programs);
        EXPECT_TRUE (bank.isReadOnly());

        const auto& programs = json.objectValue().get ("Programs").arrayValue();
        for (int i = 0; i < programs.size(); ++i)
        {
            const auto& program = programs[i].objectValue();
            EXPECT_TRUE (program.get ("Model").isNull());
            EXPECT_EQ (program.get ("Parameters").arrayValue().size(), 63);
            EXPECT_TRUE (program.get ("Metadata").objectValue().get ("AmpCabinetLocked") == Corvane::Variant (false));
        }
    }
}

TEST (PluginInitializer, ExistingOrDamagedFilesAreLeftAloneAndOnlyMissingOnesWritten)
{
    TempFolder temp;
    ASSERT_TRUE (temp.banks().createDirectory());
    temp.banks().getChildFile ("Ardmoor.bank").replaceWithText ("my edits");
    temp.banks().getChildFile ("Brannock.bank").replaceWithText ("{ not json");

    PluginInitializer writer (toFile (temp.banks()));
    EXPECT_TRUE (writer.initialize());
    EXPECT_EQ (temp.banks().getChildFile ("Ardmoor.bank").loadFileAsString(), "my edits");
    EXPECT_EQ (temp.banks().getChildFile ("Brannock.bank").loadFileAsString(), "{ not json");
    const juce::String quarvel = temp.banks().getChildFile ("Quarvel.bank").loadFileAsString();
    // The missing bank was written even though its two neighbours hold text that is no bank at
    // all.
    EXPECT_TRUE (quarvel.contains ("\"Quarvel\""));

    // Deleting one factory bank brings back that one only.
    const auto brannockTime = temp.banks().getChildFile ("Brannock.bank").getLastModificationTime();
    temp.banks().getChildFile ("Quarvel.bank").deleteFile();
    EXPECT_TRUE (writer.initialize());
    EXPECT_EQ (temp.banks().getChildFile ("Quarvel.bank").loadFileAsString(), quarvel);
    // The unchanged time shows that the second start did not write this file again.
    EXPECT_EQ (temp.banks().getChildFile ("Brannock.bank").getLastModificationTime(), brannockTime);
    EXPECT_EQ (temp.banks().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 3);
}

TEST (PluginInitializer, FolderThatCannotBeMadeGivesFalseAndWritesNothing)
{
    TempFolder temp;
    ASSERT_TRUE (temp.root.createDirectory());
    // A plain file takes the place of the first folder on the way to the banks folder, so the
    // folders below it cannot be created, whatever the user's rights.
    const juce::File blocker = temp.root.getChildFile ("Documents");
    blocker.replaceWithText ("a file where a folder should be");
    PluginInitializer writer (toFile (temp.banks()));
    EXPECT_FALSE (writer.initialize());
    EXPECT_FALSE (temp.banks().exists());
}

TEST (PluginInitializer, ARebuildWaitsForTheBanksLockAndLeavesAFileMendedMeanwhile)
{
    TempFolder temp;
    ASSERT_TRUE (temp.banks().createDirectory());
    const juce::File damaged = temp.banks().getChildFile ("Brannock.bank");
    damaged.replaceWithText ("{ not json");
    PluginInitializer writer (toFile (temp.banks()), 50);
    Corvane::File backup;

    {
        // Another instance is changing the banks: nothing is written while it holds the lock.
        const Corvane::FileLock other (toFile (temp.banks().getChildFile (".banks.lock")), 0);
        // Without this the refusal below could have some other cause than the held lock.
        ASSERT_TRUE (other.isLocked());
        EXPECT_FALSE (writer.restoreBankFile (toFile (damaged), backup).isOK());
        EXPECT_EQ (damaged.loadFileAsString(), "{ not json");
        EXPECT_FALSE (temp.banks().getChildFile ("Brannock.bank.bak").exists());
    }

    // Read again under the lock, a file mended meanwhile stays as it is and no backup is made.
    int checks = 0;
    // The check returns true at its first call, which stands for a file that was mended while the
    // writer waited. The counter shows that it ran exactly once.
    const auto mended = [&checks] (const Corvane::File&) { return ++checks > 0; };
    EXPECT_TRUE (writer.restoreBankFile (toFile (damaged), backup, mended).isOK());
    EXPECT_EQ (checks, 1);
    // The backup path is set only when a backup was made. This has to be checked before the last
    // call of the test, which fills it in.
    EXPECT_TRUE (backup.getFullPath().isNullOrEmpty());
    EXPECT_EQ (damaged.loadFileAsString(), "{ not json");
    EXPECT_FALSE (temp.banks().getChildFile ("Brannock.bank.bak").exists());

    // Once the lock is free a still damaged file is kept as a backup and rebuilt.
    EXPECT_TRUE (writer.restoreBankFile (toFile (damaged), backup, [] (const Corvane::File&) { return false; }).isOK());
    EXPECT_EQ (backup.getFullPath().toStdString(), temp.banks().getChildFile ("Brannock.bank.bak").getFullPathName().toStdString());
    EXPECT_EQ (temp.banks().getChildFile ("Brannock.bank.bak").loadFileAsString(), "{ not json");
    EXPECT_TRUE (damaged.loadFileAsString().contains ("\"Brannock\""));
}

TEST (PluginInitializer, StartRemovesDeadTemporariesOfBankFilesAndOfEveryNumberedBackup)
{
    TempFolder temp;
    ASSERT_TRUE (temp.banks().createDirectory());
    // Temporary names start with a dot and end in a six-character suffix after the name of the
    // bank or backup. The list covers the bank itself, its first backup and numbered backups with
    // one and two digits.
    const char* const dead[] = { ".Mine.bank.AAAAAA", ".Mine.bank.bak.BBBBBB", ".Mine.bank.bak.2.CCCCCC", ".Mine.bank.bak.12.DDDDDD" };
    for (const char* name : dead)
        temp.banks().getChildFile (name).replaceWithText ("partial");
    const juce::File living = temp.banks().getChildFile (".Mine.bank.bak.3.EEEEEE");
    living.replaceWithText ("being written");
    // An flock belongs to the open file, so the descriptor has to stay open until the writer has
    // run. The lock is what tells this temporary, still being written, from the dead ones with the
    // same kind of name.
    const int holder = ::open (living.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ (flock (holder, LOCK_EX), 0);

    PluginInitializer writer (toFile (temp.banks()));
    EXPECT_TRUE (writer.initialize());
    ::close (holder);
    for (const char* name : dead)
        EXPECT_FALSE (temp.banks().getChildFile (name).exists()) << name;
    EXPECT_TRUE (living.exists());
}
