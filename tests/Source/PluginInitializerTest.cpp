#include "application/PluginInitializer.h"
#include "properties/PluginProperties.h"

#include <corvane_audio/programs/ProgramBank.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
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
        EXPECT_FALSE (text.containsChar ('\n'));
        Corvane::Variant json;
        ASSERT_TRUE (Corvane::JSONParser::parse (Corvane::String (text.toStdString()), json).isOK());
        Corvane::ProgramBank bank ("Default", &Corvane::Singleton<PluginProperties const>::getInstance());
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
    EXPECT_TRUE (quarvel.contains ("\"Quarvel\""));

    // Deleting one factory bank brings back that one only.
    const auto brannockTime = temp.banks().getChildFile ("Brannock.bank").getLastModificationTime();
    temp.banks().getChildFile ("Quarvel.bank").deleteFile();
    EXPECT_TRUE (writer.initialize());
    EXPECT_EQ (temp.banks().getChildFile ("Quarvel.bank").loadFileAsString(), quarvel);
    EXPECT_EQ (temp.banks().getChildFile ("Brannock.bank").getLastModificationTime(), brannockTime);
    EXPECT_EQ (temp.banks().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 3);
}

TEST (PluginInitializer, FolderThatCannotBeMadeGivesFalseAndWritesNothing)
{
    TempFolder temp;
    ASSERT_TRUE (temp.root.createDirectory());
    const juce::File blocker = temp.root.getChildFile ("Documents");
    blocker.replaceWithText ("a file where a folder should be");
    PluginInitializer writer (toFile (temp.banks()));
    EXPECT_FALSE (writer.initialize());
    EXPECT_FALSE (temp.banks().exists());
}
