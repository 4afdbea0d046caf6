/*
 * Runs the preset and bank operations against real processors and a real banks folder, and checks
 * three things after them: the bank files, the banks in memory and the outcome with its message.
 * The fixture gives each test a known pair of banks in memory, and the files appear as the
 * operations write them. Many tests are about sharing the folder: a second processor, a lock held
 * by the test or helper processes play another instance, and an operation has to merge with the
 * other's changes or refuse without changing anything. The rest cover files and folders that
 * cannot be read, written or loaded, and what joins the list when the menu opens.
 */
#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"
#include "graphics/Clipboard.h"
#include "graphics/PresetBankOperations.h"

#include <corvane_audio/programs/BankFileLimits.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/files/SystemResult.h>
#include <corvane_core/text/JuceStringConversion.h>
#include <support/ScopedFilePermissionChecks.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <vector>

using Corvane::Program;
using Corvane::ProgramBank;
using Corvane::String;
using Corvane::Variant;
using Outcome = PresetBankOperations::Outcome;
using Names = std::vector<std::string>;

namespace
{
juce::File banksFolder() { return juce::File (testBanksFolder()); }
juce::File bankFile (const std::string& name) { return banksFolder().getChildFile (name + ".bank"); }

/** The preset names a bank file holds, in order, and its "Default Program" (empty names: unreadable). */
std::pair<Names, int> readBankFile (const std::string& name, const Corvane::ApplicationDescriptor* descriptor,
                                    const Program& prototype)
{
    const juce::String text = bankFile (name).loadFileAsString();
    Variant json (Variant::objectType);
    ProgramBank bank ("x", prototype, descriptor);
    // The order matters: the bank is read from json, which the parser fills first. Either failure
    // gives no names and -2, an index that none of the expected results uses, so an unreadable
    // file cannot pass for an empty bank.
    if (! Corvane::JSONParser::parse (String (text.toRawUTF8()), json).isOK() || ! bank.fromJSON (json, nullptr).isOK())
        return { {}, -2 };
    // A file must also carry its own name inside. This catches a renamed bank whose file was moved
    // while its content kept the old name.
    EXPECT_STREQ (bank.getName().getCharPointer(), name.c_str());
    Names names;
    for (int i = 0; i < bank.size(); ++i)
        names.push_back (bank[i].getName().getCharPointer());
    return { names, bank.getDefaultProgramIndex() };
}

// The names in the bank's own order, to be compared with what readBankFile finds on disk.
Names namesOf (const ProgramBank& bank)
{
    Names names;
    for (int i = 0; i < bank.size(); ++i)
        names.push_back (bank[i].getName().getCharPointer());
    return names;
}

// Each test starts with an empty banks folder and an empty clipboard. The processors made by a
// test live in the fixture, so the references that make() returns stay valid until the test clears
// the list or ends.
class PresetBankOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        banksFolder().deleteRecursively();
        banksFolder().createDirectory();
        // The clipboard is static and outlives a processor, so a preset copied by one test would
        // otherwise be there in the next.
        Clipboard::program.reset();
    }

    void TearDown() override
    {
        // The processors are JUCE objects and go first, while the JUCE message system that the
        // initialiser keeps alive still exists.
        instances.clear();
        initialiser.reset();
        Clipboard::program.reset();
    }

    /** A processor whose bank list is Alpha {A0..A3} (current, A1 current) and Beta {B0, B1}, nothing on disk. */
    QRVVelmoraQJAudioApplication& make()
    {
        // The vector holds pointers, so a second call may move them but not the processors: a
        // reference from the first call stays good, as the tests with two instances need.
        instances.push_back (std::make_unique<QRVVelmoraQJAudioApplication>());
        auto& p = *instances.back();
        auto& banks = p.getProgramBanks();
        // Construction fills the list with the banks found at the start; they are dropped so that
        // the indices below are fixed. This changes the list in memory only, not files.
        banks.removeAllProgramBanks();
        const std::map<std::string, Names> contents { { "Alpha", { "A0", "A1", "A2", "A3" } }, { "Beta", { "B0", "B1" } } };
        // The order of this list sets the bank indices the tests rely on: Alpha is 0 and Beta is
        // 1.
        for (const char* name : { "Alpha", "Beta" })
        {
            const Names& presets = contents.at (name);
            // The bank is built around its first preset, so the loop below starts at 1; starting
            // at 0 would add that preset twice.
            ProgramBank bank (name, Program::buildFromPrototype (presets[0].c_str(), p.getPrototypeProgram()),
                              p.getProperties());
            for (size_t i = 1; i < presets.size(); ++i)
                bank.addProgram (Program::buildFromPrototype (presets[i].c_str(), p.getPrototypeProgram()), false);
            banks.addProgramBank (bank, false);
        }
        // The bank is chosen before the preset, because a program number counts within the current
        // bank: 1 then means A1.
        banks.setDefaultProgramBankIndex (0);
        p.setCurrentProgram (1, true);
        return p;
    }

    std::pair<Names, int> onDisk (QRVVelmoraQJAudioApplication& p, const std::string& name)
    {
        return readBankFile (name, p.getProperties(), p.getPrototypeProgram());
    }

    // Changes the running value as a host or a control would, which marks the current preset as
    // modified. It does not touch the value stored with the preset, which storedGain reads from
    // the same index 25.
    static void setGain (QRVVelmoraQJAudioApplication& p, float value)
    {
        p.getParameters()[25]->setValueNotifyingHost (value);
    }
    // A preset has two values for a parameter: the stored one, read here, and the running one,
    // from getParameterValue. Saving makes the stored value follow the running one.
    static float storedGain (const Program& program) { return program.getParameterDefaultValue (25); }

    static std::string currentBank (QRVVelmoraQJAudioApplication& p)
    {
        return p.getProgramBanks().getDefaultProgramBank()->getName().getCharPointer();
    }
    static std::string currentPreset (QRVVelmoraQJAudioApplication& p)
    {
        return p.getProgramBanks().getDefaultProgramBank()->getDefaultProgram()->getName().getCharPointer();
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::vector<std::unique_ptr<QRVVelmoraQJAudioApplication>> instances;
};

/** A folder that cannot hold files: the banks folder is replaced by a plain file while it lives. */
struct BlockedBanksFolder
{
    BlockedBanksFolder()
    {
        // The folder is moved away whole, so its content survives the block. This has to come
        // first, since the text file takes over the very same path.
        banksFolder().moveFileTo (aside);
        banksFolder().replaceWithText ("not a folder");
    }
    ~BlockedBanksFolder()
    {
        banksFolder().deleteFile();
        aside.moveFileTo (banksFolder());
    }
    // A sibling path, so that the move is a plain rename within the parent folder. It is set
    // before the constructor body runs, which already needs it.
    juce::File aside = banksFolder().getSiblingFile ("Banks.aside");
};
} // namespace

// Every operation on Alpha {A0, A1 (current, gain changed), A2, A3} and Beta {B0, B1}: the bank files,
// the current bank and preset afterwards.
TEST_F (PresetBankOperationsTest, OperationsLeaveTheseFilesAndSelections)
{
    // One operation and the state it must leave. A bank that is missing from files must have no
    // file at all, which shows that an operation writes just the bank it changes.
    struct Case
    {
        const char* what;
        std::function<Outcome (PresetBankOperations&)> run;
        std::map<std::string, std::pair<Names, int>> files; ///< missing entry: no file
        std::string bank, preset;
    };
    // The number beside the names is the file's default program, which stays 0 although another
    // preset is current in memory. After "new preset", for example, N is current at index 4 while
    // the file says 0. Replacing works by name regardless of case: "a3" takes the place of A3 and
    // brings its own spelling.
    const std::vector<Case> cases {
        { "new preset", [] (auto& o) { return o.addPreset ("N"); },
          { { "Alpha", { { "A0", "A1", "A2", "A3", "N" }, 0 } } }, "Alpha", "N" },
        { "new preset over another in other case", [] (auto& o) { return o.addPreset ("a3"); },
          { { "Alpha", { { "A0", "A1", "A2", "a3" }, 0 } } }, "Alpha", "a3" },
        { "save", [] (auto& o) { return o.savePreset(); },
          { { "Alpha", { { "A0", "A1", "A2", "A3" }, 0 } } }, "Alpha", "A1" },
        { "save into bank", [] (auto& o) { return o.savePresetIntoBank (1, PresetBankOperations::trimName (" S ")); },
          { { "Beta", { { "B0", "B1", "S" }, 0 } } }, "Beta", "S" },
        { "rename preset", [] (auto& o) { return o.renamePreset ("R"); },
          { { "Alpha", { { "A0", "R", "A2", "A3" }, 0 } } }, "Alpha", "R" },
        { "rename preset over another", [] (auto& o) { return o.renamePreset ("A2"); },
          { { "Alpha", { { "A0", "A2", "A3" }, 0 } } }, "Alpha", "A2" },
        { "delete preset", [] (auto& o) { return o.removePreset(); },
          { { "Alpha", { { "A0", "A2", "A3" }, 0 } } }, "Alpha", "A0" },
        { "new bank", [] (auto& o) { return o.addBank ("Gamma"); },
          { { "Gamma", { { "A1" }, 0 } } }, "Gamma", "A1" },
        { "rename bank", [] (auto& o) { return o.renameBank ("Delta"); },
          { { "Delta", { { "A0", "A1", "A2", "A3" }, 0 } } }, "Delta", "A1" },
        { "delete bank", [] (auto& o) { return o.removeBank(); }, {}, "Beta", "B0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // SetUp runs once for the whole test, so every row clears the folder and makes a processor
        // of its own; otherwise the files of one row would show up in the next.
        banksFolder().deleteRecursively();
        banksFolder().createDirectory();
        instances.clear();
        auto& p = make();
        setGain (p, 0.9f);
        PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());

        const Outcome outcome = c.run (ops);
        EXPECT_EQ (outcome.kind, Outcome::done) << outcome.message;

        // The list holds the source banks and the new names, so a rename is checked on both sides:
        // Delta must exist and Alpha must not.
        for (const char* name : { "Alpha", "Beta", "Gamma", "Delta" })
        {
            const auto expected = c.files.find (name);
            if (expected == c.files.end())
                EXPECT_FALSE (bankFile (name).exists()) << name;
            else
                EXPECT_EQ (onDisk (p, name), expected->second) << name;
        }
        EXPECT_EQ (currentBank (p), c.bank);
        EXPECT_EQ (currentPreset (p), c.preset);
        // No temporary file of a write may stay behind.
        EXPECT_EQ (banksFolder().findChildFiles (juce::File::findFiles, false, "*.tmp*").size(), 0);
    }
}

TEST_F (PresetBankOperationsTest, SettingsFollowThePresetTheyWereSavedInto)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    auto& alpha = p.getProgramBanks()[0];

    // The gain is 0.5 in the prototype, 0.9 while A1 is running. Adding N has to store 0.9 in N
    // and put A1 back to 0.5, so the unsaved change moves to the new preset and is not left in
    // both.
    setGain (p, 0.9f);
    ASSERT_TRUE (ops.addPreset ("N").succeeded());
    // The running settings moved into N; A1 is back at its stored values.
    EXPECT_FLOAT_EQ (storedGain (alpha[alpha.getProgramIndex ("N")]), 0.9f);
    EXPECT_FLOAT_EQ (alpha[alpha.getProgramIndex ("A1")].getParameterValue (25), 0.5f);

    // N has been the current preset since it was added, so this change and the save below concern
    // N.
    setGain (p, 0.2f);
    EXPECT_TRUE (alpha.getDefaultProgram()->isModified());
    ASSERT_TRUE (ops.savePreset().succeeded());
    EXPECT_FALSE (alpha.getDefaultProgram()->isModified());
    EXPECT_FLOAT_EQ (storedGain (*alpha.getDefaultProgram()), 0.2f);

    setGain (p, 0.7f);
    // Reverting returns to the last saved value, 0.2, and not to the 0.9 that N was created with
    // or the 0.5 of the prototype. The processor's own parameter has to follow, not just the
    // preset.
    ops.revertPreset();
    EXPECT_FLOAT_EQ (p.getParameters()[25]->getValue(), 0.2f);
    EXPECT_FALSE (alpha.getDefaultProgram()->isModified());
}

TEST_F (PresetBankOperationsTest, BankNamesThatCannotBeFileNamesAreRefusedBeforeAnyFileIsTouched)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    // The names refused as invalid hold a path separator, start with a tilde or a dot, or contain
    // a control character. An empty name has its own answer, and "beta" is taken because Beta
    // differs from it only in case.
    const std::vector<std::pair<std::string, Outcome::Kind>> cases {
        { "../escape", Outcome::invalidName }, { "a/b", Outcome::invalidName },   { "a\\b", Outcome::invalidName },
        { "~root", Outcome::invalidName },     { ".hidden", Outcome::invalidName }, { "tab\there", Outcome::invalidName },
        { "bell\x07", Outcome::invalidName },  { "", Outcome::emptyName },        { "beta", Outcome::nameTaken },
    };
    // Taken after the processor was made, so that anything its start wrote is part of the
    // comparison.
    const auto filesBefore = banksFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    for (const auto& [name, kind] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (ops.addBank (String (name.c_str())).kind, kind);
        EXPECT_EQ (ops.renameBank (String (name.c_str())).kind, kind);
        EXPECT_EQ (banksFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"), filesBefore);
        // This is where "../escape" would land if it were used as a path: one level above the
        // banks folder.
        EXPECT_FALSE (banksFolder().getParentDirectory().getChildFile ("escape.bank").exists());
    }
    EXPECT_EQ (p.getProgramBanks().size(), 2);
    // Only blanks are trimmed, and only at the ends. The last blank goes, then the tab stops the
    // trimming, so the tab and the blank before it stay.
    EXPECT_EQ (PresetBankOperations::trimName ("  My Bank \t ").toJuceString(), "My Bank \t");
    EXPECT_EQ (ops.addBank ("Beta").message,
               "A Bank named 'Beta' already exists, please remove it and try again or choose another name.");
}

TEST_F (PresetBankOperationsTest, ANewOrRenamedBankNeverTakesOverAnExistingFile)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    // This file belongs to no bank in the list, so the refusals below can only come from looking
    // into the folder. "stray" is refused as well, so the file name is compared without regard to
    // case.
    bankFile ("Stray").replaceWithText ("kept as it is");

    EXPECT_EQ (ops.addBank ("stray").kind, Outcome::nameTaken);
    EXPECT_EQ (ops.renameBank ("Stray").kind, Outcome::nameTaken);
    EXPECT_EQ (bankFile ("Stray").loadFileAsString(), "kept as it is");
    EXPECT_EQ (currentBank (p), "Alpha");
}

TEST_F (PresetBankOperationsTest, AForeignBankFileIsKeptAsNumberedBackupsBeforeItIsOverwritten)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    // Three kinds of content that are not a bank of this application: broken JSON, a bank that
    // names another application, and an empty file. Each round puts one of them over the valid
    // file that the previous save wrote.
    const char* contents[] = { "{ broken", "{\"Name\":\"Alpha\",\"Application\":{\"Name\":\"Other\"}}", "" };
    // The first backup has no number and the next ones count from 2, so an earlier backup is not
    // replaced.
    const char* backups[] = { "Alpha.bank.bak", "Alpha.bank.bak.2", "Alpha.bank.bak.3" };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (contents[i]);
        bankFile ("Alpha").replaceWithText (contents[i]);
        ASSERT_TRUE (ops.savePreset().succeeded());
        EXPECT_EQ (onDisk (p, "Alpha").first, (Names { "A0", "A1", "A2", "A3" }));
        // Every earlier backup keeps what it held.
        for (int j = 0; j <= i; ++j)
            EXPECT_EQ (banksFolder().getChildFile (backups[j]).loadFileAsString(), contents[j]);
    }
}

// A bank file that exists but cannot be opened (no permission, a FIFO, a folder in its place) is never
// written over: every operation that would rewrite it is refused with a message naming it.
TEST_F (PresetBankOperationsTest, ABankFileThatCannotBeOpenedIsNeverWrittenOver)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    const juce::String path = bankFile ("Alpha").getFullPathName();
    const juce::String expected = "The bank file cannot be read, so it was left as it is and nothing was changed:\n\n" + path;
    // Each entry puts one obstacle at the path of Alpha's file. They run inside the loop and not
    // here, as only one of them can occupy the path at a time.
    const std::vector<std::pair<const char*, std::function<void()>>> blockers {
        { "fifo", [&] { ASSERT_EQ (mkfifo (path.toRawUTF8(), 0644), 0); } },
        { "folder", [&] { ASSERT_TRUE (bankFile ("Alpha").createDirectory()); } },
        { "no permission", [&] {
             bankFile ("Alpha").replaceWithText ("{ \"kept\" : true }");
             chmod (path.toRawUTF8(), 0);
         } },
    };
    for (const auto& [what, block] : blockers)
    {
        SCOPED_TRACE (what);
        if (std::string (what) == "no permission" && geteuid() == 0)
            continue; // root reads anything: the FIFO and the folder stand in for it
        block();
        // The operations run from left to right. As each of them is refused without a change in
        // memory, the next one still finds A1 as the current preset of Alpha.
        const Outcome outcomes[] = { ops.savePreset(), ops.addPreset ("N"), ops.renamePreset ("R"),
                                     ops.removePreset(), ops.renameBank ("Delta") };
        for (const Outcome& outcome : outcomes)
        {
            EXPECT_FALSE (outcome.succeeded());
            EXPECT_EQ (outcome.message, expected);
        }
        // lstat looks at the path without opening it, which matters for the FIFO: opening one for
        // reading waits for a writer.
        struct stat info {};
        EXPECT_EQ (lstat (path.toRawUTF8(), &info), 0);
        EXPECT_FALSE (banksFolder().getChildFile ("Alpha.bank.bak").exists());
        EXPECT_FALSE (bankFile ("Delta").exists());
        EXPECT_EQ (namesOf (p.getProgramBanks()[0]), (Names { "A0", "A1", "A2", "A3" }));
        EXPECT_EQ (currentBank (p), "Alpha");
        // Clears the path for the next obstacle, which cannot be created while this one exists.
        chmod (path.toRawUTF8(), 0644);
        bankFile ("Alpha").deleteRecursively();
    }
}

TEST_F (PresetBankOperationsTest, DeletingTheOnlyBankIsRefusedByTheOperation)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    // Removing Alpha is allowed and leaves Beta as the only bank, which is then the current one.
    ASSERT_TRUE (ops.removeBank().succeeded());
    // Nothing has written a file for Beta yet; it gets one here so that its survival can be
    // checked after the refusal.
    bankFile ("Beta").replaceWithText ("{}");
    EXPECT_EQ (ops.removeBank().kind, Outcome::unchanged);
    EXPECT_TRUE (bankFile ("Beta").exists());
    EXPECT_EQ (p.getProgramBanks().size(), 1);
}

TEST_F (PresetBankOperationsTest, DeletingPresetsSelectsThePrecedingOneAndATemporaryOneWritesNoFile)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    auto& alpha = p.getProgramBanks()[0];

    // A0 has no preceding preset, so the one that moves into its place is selected: A1, now at
    // index 0.
    p.setCurrentProgram (0, true);
    ASSERT_TRUE (ops.removePreset().succeeded());
    EXPECT_EQ (currentPreset (p), "A1");
    EXPECT_EQ (alpha.getDefaultProgramIndex(), 0);

    Program temporary = Program::buildFromPrototype ("T", p.getPrototypeProgram());
    temporary.setTemporary (true);
    // The temporary preset goes to the end of the bank and becomes the current one, so the next
    // removal acts on it.
    alpha.addProgram (temporary, true);
    // The added blank marks the file: it is still valid JSON, but writing the bank again would
    // drop the blank and so give the write away.
    bankFile ("Alpha").replaceWithText (bankFile ("Alpha").loadFileAsString() + " ");
    const juce::String before = bankFile ("Alpha").loadFileAsString();
    ASSERT_TRUE (ops.removePreset().succeeded());
    // T stood behind A3, so the preceding preset is selected.
    EXPECT_EQ (currentPreset (p), "A3");
    EXPECT_EQ (namesOf (alpha), (Names { "A1", "A2", "A3" }));
    EXPECT_EQ (bankFile ("Alpha").loadFileAsString(), before);
}

TEST_F (PresetBankOperationsTest, SavingATemporaryPresetClearsItsMark)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    auto& alpha = p.getProgramBanks()[0];
    Program temporary = Program::buildFromPrototype ("T", p.getPrototypeProgram());
    temporary.setTemporary (true);
    alpha.addProgram (temporary, true);

    ASSERT_TRUE (ops.savePreset().succeeded());
    EXPECT_FALSE (alpha.getDefaultProgram()->isTemporary());
    // Once saved, T is an ordinary preset and is part of the file.
    EXPECT_EQ (onDisk (p, "Alpha").first, (Names { "A0", "A1", "A2", "A3", "T" }));
}

TEST_F (PresetBankOperationsTest, TwoInstancesOnOneFolderKeepEachOthersPresets)
{
    auto& a = make();
    // Both processors start from the same lists in memory. What one of them stores afterwards can
    // reach the other only through the files.
    auto& b = make();
    PresetBankOperations opsA (a, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    PresetBankOperations opsB (b, QRVVelmoraQJAudioApplication::getProgramBanksFolder());

    ASSERT_TRUE (opsA.addPreset ("L").succeeded());
    // L is not in the second instance's memory but only in the file the first one wrote, so the
    // check for a taken name has to read the file. It is a different outcome from nameTaken,
    // because the player cannot see that preset in the menu.
    const Outcome refused = opsB.addPreset ("L");
    EXPECT_EQ (refused.kind, Outcome::otherInstance);
    EXPECT_EQ (refused.message,
               "A preset named 'L' has already been stored by another instance, please choose another name.");
    // A rename is checked against the file too, and without regard to case.
    EXPECT_EQ (opsB.renamePreset ("l").kind, Outcome::otherInstance);
    // Bank 0 is the current bank, and saving into it by this route does nothing.
    EXPECT_EQ (opsB.savePresetIntoBank (0, "x").kind, Outcome::unchanged);

    // The second instance adds its preset to what the file holds now, so L stays in front of M
    // although this instance did not add it.
    ASSERT_TRUE (opsB.addPreset ("M").succeeded());
    EXPECT_EQ (onDisk (a, "Alpha").first, (Names { "A0", "A1", "A2", "A3", "L", "M" }));
    // Another instance's save into a bank keeps what the first one stored there.
    ASSERT_TRUE (opsA.savePresetIntoBank (1, "Q").succeeded());
    // The target must not be the current bank, or the call would answer unchanged as above.
    b.getProgramBanks().setDefaultProgramBankIndex (0);
    ASSERT_TRUE (opsB.savePresetIntoBank (1, "R").succeeded());
    EXPECT_EQ (onDisk (a, "Beta").first, (Names { "B0", "B1", "Q", "R" }));
}

TEST_F (PresetBankOperationsTest, FailedWritesChangeNothingInMemory)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    auto& banks = p.getProgramBanks();
    Program temporary = Program::buildFromPrototype ("T", p.getPrototypeProgram());
    temporary.setTemporary (true);
    banks[0].addProgram (temporary, true);
    // T was appended behind A0 to A3, hence index 4. It is temporary, current and modified, so the
    // checks below can tell whether a failed operation lost any of the three.
    p.setCurrentProgram (4, true);
    setGain (p, 0.8f);
    const juce::String folder = banksFolder().getFullPathName();
    {
        // The block ends with this scope, and the folder is back for the second half of the test.
        BlockedBanksFolder blocked;
        const Outcome bank = ops.addBank ("Gamma");
        EXPECT_EQ (bank.kind, Outcome::writeFailed);
        EXPECT_EQ (bank.message, "Error while saving the bank.\nPlease check your user permissions for the bank "
                                 "folder:\n\n" + folder);
        EXPECT_EQ (ops.addPreset ("N").message, "Error while saving the preset.\nPlease check your user permissions "
                                                "for the bank folder:\n\n" + folder);
        EXPECT_EQ (ops.removePreset().message, "Error while removing the preset.\nPlease check your user "
                                               "permissions for the bank folder:\n\n" + folder);
        EXPECT_EQ (ops.renamePreset ("R").kind, Outcome::writeFailed);
        EXPECT_EQ (ops.renameBank ("Delta").kind, Outcome::writeFailed);
        // Saving comes last in the row. Had one of the calls before it succeeded in memory, the
        // names and the current preset checked below would differ.
        EXPECT_EQ (ops.savePreset().kind, Outcome::writeFailed);
    }
    EXPECT_EQ (banks.size(), 2);
    EXPECT_EQ (namesOf (banks[0]), (Names { "A0", "A1", "A2", "A3", "T" }));
    EXPECT_EQ (currentPreset (p), "T");
    // A save clears this mark and the modified one, so a failed save must do so only after the
    // write, which never happened here.
    EXPECT_TRUE (banks[0].getDefaultProgram()->isTemporary());
    EXPECT_TRUE (banks[0].getDefaultProgram()->isModified());

    // A rename whose old file cannot be replaced keeps the bank's name and the unsaved settings.
    bankFile ("Alpha").createDirectory();
    // A folder with something in it cannot be replaced or deleted as a plain file can, so the old
    // file of the rename stands in the way while the banks folder itself is writable.
    bankFile ("Alpha").getChildFile ("inside").replaceWithText ("x");
    EXPECT_EQ (ops.renameBank ("Delta").kind, Outcome::writeFailed);
    // The new file must not stay behind either, or the bank would be there twice at the next
    // start.
    EXPECT_FALSE (bankFile ("Delta").exists());
    EXPECT_EQ (currentBank (p), "Alpha");
    EXPECT_FLOAT_EQ (banks[0].getDefaultProgram()->getParameterValue (25), 0.8f);
    // Deleting the bank meets the same obstacle and reports it with its own wording.
    EXPECT_EQ (ops.removeBank().message, "Error while deleting the bank.\nPlease check your user permissions for "
                                         "the bank folder:\n\n" + folder);
}

// A banks folder the player cannot write: the start says the factory banks could not be written there, and
// every save says why it failed and where, whether or not an earlier start left the lock file behind.
TEST_F (PresetBankOperationsTest, AReadOnlyBanksFolderIsSaidAtStartAndOnEverySave)
{
    const juce::String folder = banksFolder().getFullPathName();
    const juce::String startNotice = "The missing factory banks cannot be written into the bank folder and are left "
                                     "out of the bank list:\n\n" + folder + "\n\nPermission denied";
    // All the messages share one text and differ only in the action, so the calls below pass just
    // that part.
    const auto saveText = [&folder] (const char* what) {
        return juce::String ("Error while ") + what + ".\nThe bank folder cannot be written: Permission denied.\n"
               + "Please check your user permissions for the bank folder:\n\n" + folder;
    };
    for (const bool lockFileLeft : { false, true })
    {
        SCOPED_TRACE (lockFileLeft ? "lock file left" : "no lock file");
        // The previous round left the folder read-only, and its content cannot be deleted until it
        // is writable again.
        chmod (folder.toRawUTF8(), 0755);
        banksFolder().deleteRecursively();
        ASSERT_TRUE (banksFolder().createDirectory());
        if (lockFileLeft)
        {
            ASSERT_TRUE (banksFolder().getChildFile (".banks.lock").create());
        }
        // The folder can still be listed and entered, but no file can be created in it. With the
        // lock file left from before, the lock may be had and it is the later write that fails;
        // without it, creating the lock file fails first. Both must give the same message.
        ASSERT_EQ (chmod (folder.toRawUTF8(), 0555), 0);
        Corvane::Testing::ScopedFilePermissionChecks asAnyUser;

        // The processor is made after the folder was locked down, because the notice comes from
        // its start.
        auto& p = make();
        EXPECT_TRUE (p.takeFileNotices().contains (startNotice));
        PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
        EXPECT_EQ (ops.savePreset().message, saveText ("saving the preset"));
        EXPECT_EQ (ops.addPreset ("N").message, saveText ("saving the preset"));
        EXPECT_EQ (ops.removePreset().message, saveText ("removing the preset"));
        EXPECT_EQ (ops.addBank ("Gamma").message, saveText ("saving the bank"));
        // None of the refused operations has changed the list in memory.
        EXPECT_EQ (namesOf (p.getProgramBanks()[0]), (Names { "A0", "A1", "A2", "A3" }));
        instances.clear();
    }
    // The next test empties this folder in its SetUp, which needs write permission.
    chmod (folder.toRawUTF8(), 0755);
}

TEST_F (PresetBankOperationsTest, ClipboardKeepsTheFirstNameAndTakesTheLatestSettings)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    // An empty clipboard is reported as false and not treated as a preset.
    EXPECT_FALSE (ops.pastePresetFromClipboard());

    setGain (p, 0.1f);
    ops.copyPresetToClipboard();
    p.setCurrentProgram (2, true);
    setGain (p, 0.3f);
    // The second copy is made while A2 is current. The clipboard keeps the name A1 from the first
    // copy but takes the gain of 0.3, not 0.1.
    ops.copyPresetToClipboard();
    ASSERT_NE (Clipboard::program, nullptr);
    EXPECT_STREQ (Clipboard::program->getName().getCharPointer(), "A1");
    EXPECT_FLOAT_EQ (Clipboard::program->getParameterValue (25), 0.3f);

    auto& alpha = p.getProgramBanks()[0];
    p.setCurrentProgram (0, true);
    // Pasting changes the running settings only, so a read-only preset accepts it and counts as
    // modified. Saving is what the mark prevents, and it answers unchanged.
    alpha.getDefaultProgram()->setReadOnly (true);
    EXPECT_TRUE (ops.pastePresetFromClipboard());
    EXPECT_FLOAT_EQ (p.getParameters()[25]->getValue(), 0.3f);
    EXPECT_TRUE (alpha.getDefaultProgram()->isModified());
    EXPECT_EQ (ops.savePreset().kind, Outcome::unchanged);
}

namespace
{
// The parent test passes the writer's name to its helper processes in this environment variable.
constexpr const char* writerVariable = "ARDMOOR_TEST_BANK_WRITER";
constexpr int presetsPerWriter = 25;
} // namespace

// Run by BankChangesOfTwoProcessesAllReachTheFile in processes of its own: adds presets to "Alpha".
TEST (PresetBankWriterProcess, AddsPresets)
{
    const char* writer = std::getenv (writerVariable);
    // In a normal run of all tests the variable is not set and the helper has to skip itself, or
    // it would add presets to the folder of the other tests.
    if (writer == nullptr)
        GTEST_SKIP() << "helper of another test";
    // The helper runs without the fixture, whose SetUp would delete the bank file the parent has
    // just written, so it sets up JUCE itself.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI initialiser;
    QRVVelmoraQJAudioApplication p;
    p.setCurrentBank ("Alpha", false);
    // The bank comes from the file the parent wrote. If it were not found, the presets would go to
    // some other bank, so the helper stops here.
    ASSERT_STREQ (p.getProgramBanks().getDefaultProgramBank()->getName().getCharPointer(), "Alpha");
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    for (int k = 0; k < presetsPerWriter; ++k)
    {
        // The other writer may hold the banks longer than the window waits: the player tries again.
        Outcome added;
        // Only busy is tried again. Another failure leaves the loop and fails below, so a real
        // error cannot keep the process running for ever.
        do
            added = ops.addPreset ((std::string (writer) + " " + std::to_string (k)).c_str());
        while (added.kind == Outcome::busy);
        ASSERT_TRUE (added.succeeded()) << added.message;
    }
}

// Two processes change one bank file at once (two instances, or two computers on a shared folder): every
// change that reported success is in the file.
TEST_F (PresetBankOperationsTest, BankChangesOfTwoProcessesAllReachTheFile)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    // The helpers find Alpha through its file when they start, so it must be on disk before they
    // do.
    ASSERT_TRUE (ops.savePreset().succeeded()); // Alpha {A0..A3} on disk

    std::vector<pid_t> children;
    // Both helpers are started before either is waited for, so that their changes overlap.
    for (const char* writer : { "x", "y" })
    {
        children.push_back (startHelperProcess ("PresetBankWriterProcess.AddsPresets",
                                                { std::string (writerVariable) + "=" + writer }));
        ASSERT_GT (children.back(), 0);
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        // A test program exits with 0 only if nothing failed, so this passes on a failed check in
        // a helper, and also a crash.
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    }
    const Names names = onDisk (p, "Alpha").first;
    // 4 presets from the start and 25 from each of the two writers make 54. A change written over
    // by the other process would lower the number, and the loop below names the preset that is
    // missing.
    EXPECT_EQ (names.size(), 4u + 2u * presetsPerWriter);
    for (const char* writer : { "x", "y" })
        for (int k = 0; k < presetsPerWriter; ++k)
        {
            const std::string name = std::string (writer) + " " + std::to_string (k);
            EXPECT_NE (std::find (names.begin(), names.end(), name), names.end()) << name;
        }
}

TEST_F (PresetBankOperationsTest, ErrorTextsSayWhatTheSystemReported)
{
    auto& p = make();
    // The third argument is how long to wait for the lock, in milliseconds; the end of this test
    // checks that the wait took place.
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder(), 200);
    const juce::String folder = banksFolder().getFullPathName();
    // The system's error decides the text. A full disk and an exceeded quota read the same, a
    // timeout blames another instance, a refused permission and a read-only file system quote the
    // system's words, and the remaining example, EIO, gets the general text.
    const std::pair<int, juce::String> cases[] = {
        { ENOSPC, "Error while saving the preset.\nThe disk is full: please free some space and try again.\n\n" + folder },
        { EDQUOT, "Error while saving the preset.\nThe disk is full: please free some space and try again.\n\n" + folder },
        { ETIMEDOUT, "Error while saving the preset.\nThe banks are in use by another instance of the application. "
                     "Nothing was changed and nothing is lost: please try again in a moment.\n\n" + folder },
        { EACCES, "Error while saving the preset.\nThe bank folder cannot be written: Permission denied.\nPlease check "
                  "your user permissions for the bank folder:\n\n" + folder },
        { EROFS, "Error while saving the preset.\nThe bank folder cannot be written: Read-only file system.\nPlease "
                 "check your user permissions for the bank folder:\n\n" + folder },
        { EIO, "Error while saving the preset.\nPlease check your user permissions for the bank folder:\n\n" + folder },
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ (ops.errorText ("saving the preset", Corvane::SystemResult::forError (error)), text) << error;

    // Another instance holding the lock past the wait: refused, nothing written.
    Corvane::FileLock held (Corvane::File (String (banksFolder().getChildFile (".banks.lock").getFullPathName().toRawUTF8())),
                            1000);
    // The lock conflicts with the one the operation takes even though both are in one process, so
    // no helper is needed here.
    ASSERT_TRUE (held.isLocked());
    const auto started = std::chrono::steady_clock::now();
    // Row 2 is the timeout: a wait that ran out has to give the same text as that error.
    EXPECT_EQ (ops.savePreset().message, cases[2].second);
    // The lower bound shows that the operation waited its full time for the lock and did not give
    // up at once.
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (200));
    EXPECT_FALSE (bankFile ("Alpha").exists());
}

TEST_F (PresetBankOperationsTest, ALockFileThatIsNoPlainFileIsNamedAndNothingIsWritten)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder()); // the window's own wait
    const juce::String lockPath = banksFolder().getChildFile (".banks.lock").getFullPathName();
    // The target lies outside the banks folder, so following the link would change a file that is
    // none of the operation's business.
    const juce::File target = banksFolder().getSiblingFile ("elsewhere.lock");
    ASSERT_TRUE (target.replaceWithText ("kept"));

    // A symbolic link (whether its target exists or not) and a FIFO: each save is refused and says why,
    // naming the file, instead of the generic error; the link's target is never touched.
    const std::pair<const char*, std::function<int()>> kinds[] = {
        { "a symbolic link", [&] { return ::symlink (target.getFullPathName().toRawUTF8(), lockPath.toRawUTF8()); } },
        { "a symbolic link", [&] { return ::symlink ("nowhere", lockPath.toRawUTF8()); } },
        { "a FIFO", [&] { return ::mkfifo (lockPath.toRawUTF8(), 0600); } },
    };
    // Here make is the function from the table, which creates the obstacle; it hides the fixture's
    // make() inside the loop.
    for (const auto& [what, make] : kinds)
    {
        SCOPED_TRACE (what);
        ASSERT_EQ (make(), 0);
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = ops.savePreset();
        // The bound catches a save that hangs on the FIFO.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (600));
        EXPECT_EQ (outcome.kind, Outcome::writeFailed);
        EXPECT_EQ (outcome.message, "Error while saving the preset.\nThe lock file is " + juce::String (what)
                                        + ", not a plain file: " + lockPath
                                        + "\nPlease remove it and try again. Nothing was changed.");
        EXPECT_FALSE (bankFile ("Alpha").exists());
        EXPECT_EQ (target.loadFileAsString(), "kept");
        // unlink removes the link itself and not its target, and frees the path for the next kind.
        ASSERT_EQ (::unlink (lockPath.toRawUTF8()), 0);
    }
    // The refusals left nothing behind that would stop a later save by the same object.
    EXPECT_TRUE (ops.savePreset().succeeded()); // the player removed it
    EXPECT_TRUE (bankFile ("Alpha").exists());
}

namespace
{
constexpr const char* externalPresetVariable = "ARDMOOR_TEST_EXTERNAL_PRESET";

/** Runs PresetBankWriterProcess.AddsOnePreset in a process of its own: another instance stores preset name
    in "Alpha" (under the banks folder's lock, as every instance does). */
void addPresetInAnotherInstance (const std::string& name)
{
    // A failed assertion in this function records the failure but ends only the function, so the
    // calling test goes on. The wait makes the call complete: once it returns, the preset is in
    // the file.
    const pid_t child = startHelperProcess ("PresetBankWriterProcess.AddsOnePreset", { std::string (externalPresetVariable) + "=" + name });
    ASSERT_GT (child, 0);
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
}
} // namespace

// Run by OtherInstancesPresetsReachTheBankInMemory in a process of its own.
TEST (PresetBankWriterProcess, AddsOnePreset)
{
    const char* name = std::getenv (externalPresetVariable);
    if (name == nullptr)
        GTEST_SKIP() << "helper of another test";
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI initialiser;
    QRVVelmoraQJAudioApplication p;
    p.setCurrentBank ("Alpha", false);
    // Makes sure that the preset goes into the bank the parent shares and not into another one.
    ASSERT_STREQ (p.getProgramBanks().getDefaultProgramBank()->getName().getCharPointer(), "Alpha");
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    ASSERT_TRUE (ops.addPreset (name).succeeded());
}

// Another instance stores presets in a bank this one shows: the bank in memory (and so the menu built from
// it) takes them at this instance's next change of the bank and when the menu opens next.
TEST_F (PresetBankOperationsTest, OtherInstancesPresetsReachTheBankInMemory)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    ASSERT_TRUE (ops.savePreset().succeeded()); // Alpha {A0..A3} on disk
    // The result is the number of banks that were read again.
    EXPECT_EQ (ops.refreshBanksFromFiles(), 0); // what this instance wrote itself is not read again

    // A locked read-change-write keeps what it read.
    addPresetInAnotherInstance ("External");
    // External reached the file before this change, so it comes before Mine. The list in memory
    // has to take it over as well, which the comparison with the file shows.
    ASSERT_TRUE (ops.addPreset ("Mine").succeeded());
    EXPECT_EQ (onDisk (p, "Alpha").first, (Names { "A0", "A1", "A2", "A3", "External", "Mine" }));
    EXPECT_EQ (namesOf (p.getProgramBanks()[0]), onDisk (p, "Alpha").first);
    EXPECT_EQ (currentPreset (p), "Mine");

    // Opening the menu reads a changed bank again; the running preset keeps its unsaved change.
    p.setCurrentProgram (1, true);
    // The unsaved gain of 0.8 is what reading the file again could destroy: the file still holds
    // the old value for A1.
    setGain (p, 0.8f);
    addPresetInAnotherInstance ("Later");
    EXPECT_EQ (ops.refreshBanksFromFiles(), 1);
    EXPECT_EQ (namesOf (p.getProgramBanks()[0]), (Names { "A0", "A1", "A2", "A3", "External", "Mine", "Later" }));
    EXPECT_EQ (currentPreset (p), "A1");
    EXPECT_TRUE (p.getProgramBanks()[0].getDefaultProgram()->isModified());
    EXPECT_FLOAT_EQ (p.getProgramBanks()[0].getDefaultProgram()->getParameterValue (25), 0.8f);
    // The preset and the processor's parameter must agree; if only one of them kept 0.8, the sound
    // and the display would part.
    EXPECT_FLOAT_EQ (p.getParameters()[25]->getValue(), 0.8f);
    // The file has been read in its present state, so it does not count as changed a second time.
    EXPECT_EQ (ops.refreshBanksFromFiles(), 0);
}

// Bank files put into the folder while the application runs join the list when the menu opens, in the
// order of the start's scan; what holds no bank of ours, or a bank whose name is taken, stays out until
// the file changes.
TEST_F (PresetBankOperationsTest, BankFilesPutIntoTheFolderJoinTheListWhenTheMenuOpens)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    // The start wrote these files, and make() took the banks out of the list but not off the disk.
    // Left there, they would join the list as new banks and spoil the counts.
    for (const char* factory : { "Ardmoor", "Quarvel", "Brannock" })
        bankFile (factory).deleteFile(); // the start's banks, out of this fixture's list
    ASSERT_TRUE (ops.savePreset().succeeded()); // Alpha {A0..A3} on disk
    const juce::String alpha = bankFile ("Alpha").loadFileAsString();
    // Builds a valid bank file under another name from Alpha's text, so these files differ from a
    // real one in nothing but the name.
    const auto holding = [&alpha] (const char* bank) { return alpha.replace ("\"Alpha\"", juce::String ("\"") + bank + "\""); };

    // Only the first two qualify. Copy.bank holds a name that is taken apart from its case,
    // Broken.bank ends in the middle of the JSON, Other.BANK has its extension in capitals, and
    // Empty.bank holds nothing.
    const std::pair<const char*, juce::String> files[] = {
        { "Gamma.bank", holding ("Gamma") }, { "delta.bank", holding ("Delta") }, { "Copy.bank", holding ("beta") },
        { "Broken.bank", "{ \"Name\" : " }, { "Other.BANK", holding ("Other") }, { "Empty.bank", "" },
    };
    for (const auto& [name, text] : files)
        ASSERT_TRUE (banksFolder().getChildFile (name).replaceWithText (text));
    // The look through the folder must pass over a FIFO with a bank's extension without waiting on
    // it.
    ASSERT_EQ (mkfifo (bankFile ("Pipe").getFullPathName().toRawUTF8(), 0644), 0);

    EXPECT_EQ (ops.listNewBankFiles(), 2);
    auto& banks = p.getProgramBanks();
    ASSERT_EQ (banks.size(), 4);
    // The order ignores case: delta.bank comes before Gamma.bank, while a comparison by character
    // code would put the capital G first.
    EXPECT_STREQ (banks[2].getName().getCharPointer(), "Delta");
    EXPECT_STREQ (banks[3].getName().getCharPointer(), "Gamma");
    EXPECT_EQ (namesOf (banks[2]), (Names { "A0", "A1", "A2", "A3" }));
    EXPECT_EQ (namesOf (banks[1]), (Names { "B0", "B1" })); // a taken name replaces nothing
    EXPECT_EQ (currentBank (p), "Alpha");
    EXPECT_EQ (currentPreset (p), "A1");
    // Neither the banks just listed nor the files just refused count as new again while they stay
    // as they are.
    EXPECT_EQ (ops.listNewBankFiles(), 0);

    // A file mended since is looked at again.
    ASSERT_TRUE (bankFile ("Broken").replaceWithText (holding ("Mended")));
    // The file is still called Broken.bank, but the list shows the name inside it.
    EXPECT_EQ (ops.listNewBankFiles(), 1);
    EXPECT_STREQ (banks[4].getName().getCharPointer(), "Mended");
    EXPECT_EQ (ops.listNewBankFiles(), 0);
    EXPECT_EQ (ops.refreshBanksFromFiles(), 0);
    banksFolder().deleteRecursively();
}

// A bank file beyond the bounds of a bank file is refused by every operation, named in the message, and
// never written over; the menu's look at the files leaves its bank as it is.
TEST_F (PresetBankOperationsTest, ABankFileBeyondTheBoundsIsRefusedAndNeverWrittenOver)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    ASSERT_TRUE (ops.savePreset().succeeded());
    const std::string valid = bankFile ("Alpha").loadFileAsString().toStdString();

    // Too many presets: Alpha's file with its first preset repeated under new names.
    Variant json (Variant::objectType);
    ASSERT_TRUE (Corvane::JSONParser::parse (String (valid.c_str()), json).isOK());
    ProgramBank many ("Alpha", p.getPrototypeProgram(), p.getProperties());
    // The loop includes the maximum itself, so it adds one preset more than a bank file may hold.
    for (int i = 0; i <= Corvane::BankFileLimits::maximumPrograms; ++i)
        many.addProgram (Program::buildFromPrototype (("P" + std::to_string (i)).c_str(), p.getPrototypeProgram()), false);
    Variant manyJson (Variant::objectType);
    many.toJSON (manyJson);
    const std::string tooMany = Corvane::JSONSerializer::serialize (manyJson).getCharPointer();
    // The text stays below the size bound, so only the number of presets can be the reason for the
    // refusal.
    ASSERT_LT (static_cast<long long> (tooMany.size()), Corvane::BankFileLimits::maximumBytes);
    // Too large: a valid bank padded with blanks beyond the size bound.
    const std::string tooLarge = valid + std::string (static_cast<size_t> (Corvane::BankFileLimits::maximumBytes), ' ');

    const std::pair<const char*, const std::string*> files[] = { { "presets", &tooMany }, { "bytes", &tooLarge } };
    for (const auto& [what, content] : files)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (bankFile ("Alpha").replaceWithData (content->data(), content->size()));
        const Outcome outcomes[] = { ops.savePreset(), ops.addPreset ("N"), ops.renamePreset ("R"),
                                     ops.removePreset(), ops.renameBank ("Delta") };
        for (const Outcome& outcome : outcomes)
        {
            // The message goes on with the reason, which differs between the two files, so only
            // its beginning is compared.
            EXPECT_FALSE (outcome.succeeded());
            EXPECT_TRUE (outcome.message.startsWith ("The bank file cannot be loaded, so it was left as it is and nothing "
                                                     "was changed:\n\n" + bankFile ("Alpha").getFullPathName() + "\n\n"))
                << outcome.message;
        }
        // The file has changed since the save, but a bank that cannot be loaded does not count as
        // read again.
        EXPECT_EQ (ops.refreshBanksFromFiles(), 0);
        EXPECT_EQ (namesOf (p.getProgramBanks()[0]), (Names { "A0", "A1", "A2", "A3" }));
        // The size is enough to show a write here, because Alpha's four presets take far less room
        // than either file.
        EXPECT_EQ (bankFile ("Alpha").getSize(), static_cast<juce::int64> (content->size()));
        EXPECT_FALSE (banksFolder().getChildFile ("Alpha.bank.bak").exists());
        EXPECT_FALSE (bankFile ("Delta").exists());
    }
}

TEST_F (PresetBankOperationsTest, AFullBankTakesNoNewPresetButKeepsReplacingItsOwn)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder());
    ProgramBank& alpha = p.getProgramBanks()[0];
    // Fills the bank in memory from its present size up to the maximum, so the first name added is
    // F4 and the bank ends exactly full.
    for (int i = alpha.size(); i < Corvane::BankFileLimits::maximumPrograms; ++i)
        alpha.addProgram (Program::buildFromPrototype (("F" + std::to_string (i)).c_str(), p.getPrototypeProgram()), false);
    setGain (p, 0.7f);
    // The full bank has to be writable, since the maximum is still allowed; only one more is too
    // many.
    ASSERT_TRUE (ops.savePreset().succeeded());

    const Outcome refused = ops.addPreset ("One too many");
    EXPECT_EQ (refused.kind, Outcome::writeFailed);
    // The refusal has a text of its own, so the player is not told to check permissions.
    EXPECT_EQ (refused.message, PresetBankOperations::bankFullText());
    EXPECT_EQ (onDisk (p, "Alpha").first.size(), static_cast<size_t> (Corvane::BankFileLimits::maximumPrograms));
    EXPECT_EQ (alpha.size(), Corvane::BankFileLimits::maximumPrograms);
    // A name the bank holds replaces that preset in place.
    EXPECT_TRUE (ops.addPreset ("A2").succeeded());
    EXPECT_EQ (onDisk (p, "Alpha").first.size(), static_cast<size_t> (Corvane::BankFileLimits::maximumPrograms));
}

TEST_F (PresetBankOperationsTest, BanksHeldByAnotherInstanceAreReportedBusyWithinAFifthOfASecond)
{
    auto& p = make();
    PresetBankOperations ops (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder()); // the window's own wait
    ASSERT_TRUE (ops.savePreset().succeeded());
    ASSERT_TRUE (ops.addBank ("Gamma").succeeded());
    // Adding Gamma made it the current bank, so Alpha and A1 are selected again for the checks in
    // the loop.
    p.getProgramBanks().setDefaultProgramBankIndex (0);
    p.setCurrentProgram (1, true);
    const juce::String alpha = bankFile ("Alpha").loadFileAsString();
    const juce::String gamma = bankFile ("Gamma").loadFileAsString();
    // A copy of the names, to compare with the list after each refusal.
    const Names memory = namesOf (*p.getProgramBanks().getProgramBank (0));

    // Another instance holds the folder's lock (an flock on its own open file) and does not let go.
    const juce::String lockPath = banksFolder().getChildFile (".banks.lock").getFullPathName();
    // The descriptor has its own open file, so its flock conflicts with the lock the operations
    // ask for within the same process.
    const int held = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE (held, 0);
    ASSERT_EQ (flock (held, LOCK_EX), 0);

    // The calls cover the operations that change presets or banks. They share one object and run
    // in turn, which works only if a refused one leaves the state as it found it: a removal that
    // went through would change what the next one acts on.
    const std::pair<const char*, std::function<Outcome()>> operations[] = {
        { "save", [&] { return ops.savePreset(); } },
        { "new preset", [&] { return ops.addPreset ("N"); } },
        { "save into bank", [&] { return ops.savePresetIntoBank (1, "N"); } },
        { "rename preset", [&] { return ops.renamePreset ("R"); } },
        { "remove preset", [&] { return ops.removePreset(); } },
        { "new bank", [&] { return ops.addBank ("Delta"); } },
        { "rename bank", [&] { return ops.renameBank ("Epsilon"); } },
        { "remove bank", [&] { return ops.removeBank(); } },
    };
    std::chrono::milliseconds longest {};
    for (const auto& [what, operation] : operations)
    {
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = operation();
        const auto waited = std::chrono::steady_clock::now() - started;
        longest = std::max (longest, std::chrono::duration_cast<std::chrono::milliseconds> (waited));
        EXPECT_EQ (outcome.kind, Outcome::busy) << what;
        EXPECT_TRUE (outcome.message.contains ("in use by another instance")) << what;
        EXPECT_TRUE (outcome.message.contains ("Nothing was changed")) << what;
        // Generous bound around the fifth of a second the window may wait.
        EXPECT_LT (waited, std::chrono::milliseconds (600)) << what;
        EXPECT_EQ (bankFile ("Alpha").loadFileAsString(), alpha) << what;
        EXPECT_EQ (bankFile ("Gamma").loadFileAsString(), gamma) << what;
        // Bank 1 is Beta, which has never been saved, so even its file must not appear after the
        // refused save into it.
        EXPECT_FALSE (bankFile ("Beta").exists()) << what;
        EXPECT_FALSE (bankFile ("Delta").exists()) << what;
        EXPECT_FALSE (bankFile ("Epsilon").exists()) << what;
        EXPECT_EQ (p.getProgramBanks().size(), 3) << what;
        EXPECT_EQ (currentBank (p), "Alpha") << what;
        EXPECT_EQ (currentPreset (p), "A1") << what;
        EXPECT_EQ (namesOf (*p.getProgramBanks().getProgramBank (0)), memory) << what;
    }

    // The longest wait goes into the test report, where it can be followed without making the
    // bound above tighter.
    RecordProperty ("longest_busy_wait_ms", static_cast<int> (longest.count()));

    // Once the other instance lets go, the same operation goes through.
    ::close (held);
    // Closing the descriptor released the lock, and nothing from the refused calls stands in the
    // way.
    EXPECT_TRUE (ops.addPreset ("N").succeeded());
    EXPECT_EQ (currentPreset (p), "N");
}
