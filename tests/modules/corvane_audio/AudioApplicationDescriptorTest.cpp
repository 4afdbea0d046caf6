#include <corvane_audio/application/AudioApplicationDescriptor.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using Corvane::AudioApplicationDescriptor;
using Corvane::File;
using Corvane::String;

namespace
{
/** Runs the whole binary with a temporary HOME, so that "${documents}" lies in a scratch folder. */
class TemporaryHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvane_audio_home_XXXXXX";
        const char* made = mkdtemp (pattern);
        ASSERT_NE (made, nullptr);
        home = made;
        setenv ("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }
    static inline std::string home;
};

const auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHome);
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
    const std::string home = TemporaryHome::home;
    AudioApplicationDescriptor first (false);
    first.setVendor ("Maker");
    first.setName ("First");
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
