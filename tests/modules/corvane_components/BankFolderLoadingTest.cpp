/*
 * Writes bank and program files into a temporary folder and checks what the TestApplication loads
 * or converts from them. The helpers serialise real ProgramBank and Program objects, so the files
 * have the form the loaders read, and each test then adds files that have to be left out or
 * corrected. Most tests clear the banks first, so that the names found afterwards come from the
 * folder. Corrections are announced on standard output, which is captured to compare the messages.
 */
#include "TestApplication.h"

#include <corvane_audio/programs/BankFileLimits.h>
#include <corvane_core/json/JSONSerializer.h>

using namespace Corvane;
using namespace Corvane::Testing;

namespace
{
struct Folder
{
    // The temporary name is only reserved as a path, so the folder is created here. The destructor
    // removes it even when an ASSERT leaves the test early.
    Folder() : root (juce::File::createTempFile ("banks")) { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }
    juce::File root;
};

void writeText (const juce::File& f, const String& text)
{
    // Creates the folders on the way, so tests can write a path such as "Live/Lead.prog" directly.
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text.toJuceString());
}

String bankText (const char* name, const Program& prototype, std::initializer_list<const char*> programs)
{
    // A new bank already holds one program made from the prototype; the listed ones are added to
    // it.
    ProgramBank bank (name, prototype, &testDescriptor());
    for (auto* p : programs)
        bank.addProgram (Program::buildFromPrototype (p, prototype), false);
    Variant object (Variant::objectType);
    bank.toJSON (object);
    return JSONSerializer::serialize (object);
}

String programText (const char* name, const char* bankName, const Program& prototype)
{
    // The bank name is stored inside the program and may differ from the folder it is written to,
    // which the sub-folder test relies on.
    Program p = Program::buildFromPrototypeForBank (name, prototype, bankName, 3);
    Variant object (Variant::objectType);
    p.toJSON (object);
    return JSONSerializer::serialize (object);
}

std::vector<std::string> bankNames (juce_ext::AudioApplication& app)
{
    std::vector<std::string> names;
    for (int i = 0; i < app.getProgramBanks().size(); ++i)
        names.push_back (app.getProgramBanks()[i].getName().toStdString());
    return names;
}
} // namespace

TEST (BankFolderLoadingTest, BankFilesInFileNameOrder)
{
    Folder folder;
    TestApplication app (false);
    app.getProgramBanks().removeAllProgramBanks();
    writeText (folder.root.getChildFile ("b.bank"), bankText ("Alpha", app.prototype, { "One" }));
    writeText (folder.root.getChildFile ("A.bank"), bankText ("Zeta", app.prototype, { "Two" }));
    writeText (folder.root.getChildFile ("broken.bank"), "{ not json");
    writeText (folder.root.getChildFile ("c.txt"), bankText ("Other", app.prototype, {}));

    app.registerProgramBanks (File (folder.root), "bank", "alpha", app.prototype);
    // The order follows the files, A.bank before b.bank, and not the bank names, which would put
    // "Alpha" first. The unparsable file and the one with another extension add nothing, and
    // "alpha" selects "Alpha" regardless of case.
    EXPECT_EQ (bankNames (app), (std::vector<std::string> { "Zeta", "Alpha" }));
    EXPECT_EQ (app.currentBankName(), String ("Alpha"));

    TestApplication missing (false);
    missing.getProgramBanks().removeAllProgramBanks();
    missing.registerProgramBanks (File (folder.root.getChildFile ("none")), "bank", "Alpha", missing.prototype);
    // A folder that does not exist still leaves a usable state: one bank named "Default".
    EXPECT_EQ (bankNames (missing), std::vector<std::string> { "Default" });
}

TEST (BankFolderLoadingTest, BankFilesBeyondTheBoundsAreLeftOut)
{
    Folder folder;
    TestApplication app (false);
    app.getProgramBanks().removeAllProgramBanks();
    writeText (folder.root.getChildFile ("a.bank"), bankText ("Alpha", app.prototype, { "One" }));
    // One preset more than a bank can hold, and a valid bank padded beyond the size bound.
    ProgramBank many ("Many", app.prototype, &testDescriptor());
    // The bank starts with one program, so adding the maximum makes it exactly one too many.
    for (int i = 0; i < BankFileLimits::maximumPrograms; ++i)
        many.addProgram (Program::buildFromPrototype (String ("P") + String (i, "%i"), app.prototype), false);
    Variant object (Variant::objectType);
    many.toJSON (object);
    writeText (folder.root.getChildFile ("many.bank"), JSONSerializer::serialize (object));
    // Blanks after the object keep the JSON valid, so only the size can be the reason to leave the
    // file out. The blanks alone reach the bound, and the bank text goes beyond it.
    const juce::String padded = bankText ("Wide", app.prototype, { "One" }).toJuceString()
                                + juce::String::repeatedString (" ", static_cast<int> (BankFileLimits::maximumBytes));
    folder.root.getChildFile ("wide.bank").replaceWithText (padded);

    app.registerProgramBanks (File (folder.root), "bank", "Alpha", app.prototype);
    EXPECT_EQ (bankNames (app), (std::vector<std::string> { "Alpha" }));
}

TEST (BankFolderLoadingTest, ProgramsFromSubFolders)
{
    Folder folder;
    TestApplication app (false);
    app.getProgramBanks().removeAllProgramBanks();
    folder.root.getChildFile (".cache").createDirectory();
    // This program is valid and its bank name matches, so only the leading dot of the folder keeps
    // it out.
    writeText (folder.root.getChildFile (".hidden/x.prog"), programText ("x", ".hidden", app.prototype));
    folder.root.getChildFile ("Empty").createDirectory();
    // Each file has one mismatch: the first a program name other than its file name, the second a
    // bank name other than its folder. The file system's names win, so "Lead 2" is loaded as
    // "Lead".
    writeText (folder.root.getChildFile ("Live/Lead.prog"), programText ("Lead 2", "Live", app.prototype));
    writeText (folder.root.getChildFile ("Live/Clean.prog"), programText ("Clean", "Elsewhere", app.prototype));

    ::testing::internal::CaptureStdout();
    app.registerProgramsFromSubFolders (File (folder.root), ".prog", "Live", app.prototype);
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ (bankNames (app), (std::vector<std::string> { "Empty", "Live" }));
    EXPECT_EQ (app.getProgramBanks()[0].size(), 1) << "a folder without programs still holds the prototype";
    const ProgramBank& live = app.getProgramBanks()[1];
    EXPECT_GE (live.getProgramIndex ("Lead"), 0);
    EXPECT_LT (live.getProgramIndex ("Lead 2"), 0);
    EXPECT_NE (printed.find ("Loaded program file 'Lead.prog' with mismatched name 'Lead 2'. Correcting... "), std::string::npos)
        << printed;
    EXPECT_NE (printed.find ("Loaded program file from folder 'Live' with mismatched bank name 'Elsewhere'. Correcting... "),
               std::string::npos)
        << printed;
    EXPECT_EQ (app.currentBankName(), String ("Live"));
}

TEST (BankFolderLoadingTest, BankFilesToProgramFiles)
{
    Folder folder;
    TestApplication app (false);
    const juce::File banks = folder.root.getChildFile ("banks");
    const juce::File programs = folder.root.getChildFile ("programs");
    // The name "Default" is not carried over: the bank becomes the folder "User Presets 1" and its
    // first program "User Preset 1".
    writeText (banks.getChildFile ("d.bank"), bankText ("Default", app.prototype, { "Crunch" }));
    // The blanks and dots around the name are dropped for the folder. With its leading dot kept,
    // the folder would be passed over when loading from sub-folders.
    writeText (banks.getChildFile ("l.bank"), bankText (" ..Live ", app.prototype, { "Solo" }));

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE (app.createProgramFilesFromBankFiles (File (banks), "bank", File (programs), "prog", app.prototype));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE (programs.getChildFile ("User Presets 1/Crunch.prog").existsAsFile());
    EXPECT_TRUE (programs.getChildFile ("User Presets 1/User Preset 1.prog").existsAsFile());
    EXPECT_TRUE (programs.getChildFile ("Live/Solo.prog").existsAsFile());

    // Converting again replaces the files instead of appending to them.
    const auto size = programs.getChildFile ("Live/Solo.prog").getSize();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE (app.createProgramFilesFromBankFiles (File (banks), "bank", File (programs), "prog", app.prototype));
    ::testing::internal::GetCapturedStdout();
    // Appending would have made the file larger, so an equal size shows that it was replaced.
    EXPECT_EQ (programs.getChildFile ("Live/Solo.prog").getSize(), size);

    // A missing source folder counts as success, with nothing to convert.
    EXPECT_TRUE (app.createProgramFilesFromBankFiles (File (folder.root.getChildFile ("none")), "bank", File (programs), "prog",
                                                      app.prototype));
}
