/*
 * Checks the audio defaults and how the banks folder is resolved: a set folder that exists is
 * returned, otherwise one fallback shared by the whole process. That fallback lies under the home
 * directory, so a temporary home is put in place before the tests run.
 */
#include <corvane_audio/application/AudioApplicationDescriptor.h>

#include <gtest/gtest.h>
#include <support/TemporaryHomeEnvironment.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using Corvane::AudioApplicationDescriptor;
using Corvane::File;
using Corvane::String;

namespace
{
// Registered during static initialisation, before any test runs; GoogleTest takes ownership, so
// the pointer must not be deleted here.
const auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new Corvane::Testing::TemporaryHomeEnvironment);
} // namespace

TEST (AudioApplicationDescriptor, AudioDefaults)
{
    AudioApplicationDescriptor d (false);
    EXPECT_EQ (d.getNumInputChannels(), 2);
    EXPECT_EQ (d.getNumOutputChannels(), 2);
    EXPECT_FALSE (d.isDoublePrecision());
    EXPECT_EQ (d.getProgramBanksExtension(), String ("json"));
}

TEST (AudioApplicationDescriptor, BanksFolderFallsBackOnceAndForAll)
{
    const std::string home = Corvane::Testing::TemporaryHomeEnvironment::home;
    AudioApplicationDescriptor first (false);
    first.setVendor ("Maker");
    first.setName ("First");
    // This must be the first request for the fallback in the process: an earlier one would have
    // fixed another vendor and name in the path.
    const File& fallback = first.getProgramBanksFolder();
    EXPECT_EQ (fallback.getFullPath(), String (home + "/Documents/Maker/First/Banks"));

    // The fallback keeps the vendor and name it was first built from.
    AudioApplicationDescriptor second (false);
    second.setName ("Second");
    EXPECT_EQ (&second.getProgramBanksFolder(), &fallback);

    // An existing folder is used as it is.
    const std::string own = home + "/OwnBanks";
    std::filesystem::create_directories (own);
    second.setProgramBanksFolder (File (String (own)));
    EXPECT_EQ (second.getProgramBanksFolder().getFullPath(), String (own));

    second.setProgramBanksFolder (File (String (home + "/Missing")));
    EXPECT_EQ (&second.getProgramBanksFolder(), &fallback);
}
