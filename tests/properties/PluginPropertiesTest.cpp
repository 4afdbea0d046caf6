/*
 * Pins the product values, the user folders and the resource lookup that PluginProperties reports.
 * The tests read one shared instance through properties(), and the expected user paths start from
 * the home of the test environment registered here. Texts, numbers and paths are compared exactly,
 * so a change of version, parameter count or folder layout has to be made here as well.
 */
#include <PluginProperties.h>

#include <gtest/gtest.h>
#include <support/TemporaryHomeEnvironment.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using Corvane::File;
using Corvane::String;

namespace
{
// Registration happens during static initialisation, so GoogleTest sets the environment up before
// the first test runs. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new Corvane::Testing::TemporaryHomeEnvironment);

const PluginProperties& properties()
{
    return Corvane::Singleton<PluginProperties const>::getInstance();
}
} // namespace

TEST (PluginProperties, ProductValues)
{
    const auto& p = properties();
    // The identifier packs four characters into an int, the first in the highest byte: 0x51, 0x56,
    // 0x51 and 0x4A give 0x5156514A.
    EXPECT_EQ (p.getId(), ('Q' << 24) | ('V' << 16) | ('Q' << 8) | 'J');
    EXPECT_EQ (p.getName(), String ("QRV Velmora - Ardmoor"));
    EXPECT_EQ (p.getDescription(), String ("QRV Velmora - Ardmoor"));
    EXPECT_EQ (p.getVendor(), String ("Quarvel"));
    // The number carries the same digits as the long text: 2020 reads as 2.0.2.0. Passing false to
    // getVersionAsString leaves out the fourth part.
    EXPECT_EQ (p.getVersion(), 2020);
    EXPECT_EQ (p.getVersionAsString (false), String ("2.0.2"));
    EXPECT_EQ (p.getVersionAsString (true), String ("2.0.2.0"));
    EXPECT_EQ (p.getInternalId(), String ("165"));
    EXPECT_EQ (p.getInternalVersion(), String ("2.0.2"));
    EXPECT_EQ (p.getInternalName(), String ("QRV Velmora - Ardmoor"));
    EXPECT_EQ (p.getNumInputChannels(), 2);
    EXPECT_EQ (p.getNumOutputChannels(), 2);
    EXPECT_FALSE (p.isDoublePrecision());
    EXPECT_EQ (p.getNumParameters(), 92);
    EXPECT_EQ (p.getProgramBanksExtension(), String ("json"));
    EXPECT_EQ (p.getProductIdentifier(), String ("com.quarvel.qrvvelmora-ardmoor"));
    // The architecture is part of this text, so the expectation holds for an x86_64 build.
    EXPECT_EQ (p.getFullProductDescriptor(), String ("QRV Velmora - Ardmoor v2.0.2 x86_64"));
    EXPECT_EQ (&properties(), &p);
}

TEST (PluginProperties, FoldersBelowTheUsersDocuments)
{
    const auto& p = properties();
    // The home is read inside the test body, when the environment has already been set up, and not
    // in a static initialiser.
    const std::string product = Corvane::Testing::TemporaryHomeEnvironment::home + "/Documents/QRV/Velmora/Ardmoor";
    EXPECT_EQ (p.getProgramBanksFolder().getFullPath(), String (product + "/Banks"));
    EXPECT_EQ (p.getApplicationManualFile().getFullPath(),
               String (product + "/Manual/QRV Velmora Ardmoor User Guide.pdf"));
    EXPECT_EQ (p.getGlobalMidiBindingsFile().getFullPath(), String (product + "/GlobalMidiBindings.dvmb"));
    EXPECT_EQ (p.getGlobalMidiBindingsFile().getFileName (true), String ("GlobalMidiBindings.dvmb"));
    EXPECT_EQ (p.getGlobalMidiBindingsFileExtension(), String ("dvmb"));
    EXPECT_EQ (p.getBinaryResourcesExtension(), String ("rsc"));
    EXPECT_EQ (p.getSharedDocumentsFolder().getFullPath(),
               String (Corvane::Testing::TemporaryHomeEnvironment::home + "/.local/share/QRV/Velmora/Ardmoor"));

    // Each getter builds its file once and returns the same object; nothing is created on disk.
    EXPECT_EQ (&p.getProgramBanksFolder(), &p.getProgramBanksFolder());
    EXPECT_EQ (&p.getBinaryResourcesFolder(), &p.getBinaryResourcesFolder());
    EXPECT_FALSE (std::filesystem::exists (product));

    // The descriptor's own lookup reaches the override.
    const Corvane::AudioApplicationDescriptor& asDescriptor = p;
    EXPECT_EQ (&asDescriptor.getProgramBanksFolder(), &p.getProgramBanksFolder());
}

TEST (PluginProperties, ResourcesFolderRelativeToTheExecutable)
{
    // "Resources" beside the executable (the build tree, where the picture archives are linked next to the
    // test binaries), else the installed layout, <prefix>/share/QRV/Velmora/Ardmoor.
    const auto exe = std::filesystem::read_symlink ("/proc/self/exe");
    // For an executable <prefix>/bin/tests this is <prefix>/bin/Resources, while the installed
    // folder is <prefix>/share/QRV/Velmora/Ardmoor/Resources.
    const auto beside = exe.parent_path() / "Resources";
    const auto installed = exe.parent_path().parent_path() / "share/QRV/Velmora/Ardmoor/Resources";
    // The folder beside the executable wins if it exists, so the test follows whichever layout it
    // is run from.
    const auto expected = std::filesystem::exists (beside) ? beside : installed;
    EXPECT_EQ (properties().getBinaryResourcesFolder().getFullPath(), String (expected.string()));
    // This manual lies below the resources folder, unlike the one from getApplicationManualFile,
    // which lies below the user's documents.
    EXPECT_EQ (properties().getInstalledManualFile().getFullPath(),
               String ((expected / "Manual/QRV Velmora Ardmoor User Guide.pdf").string()));
}
