#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace Corvane
{
namespace Testing
{

/** A GoogleTest environment that points HOME at a fresh scratch folder for the whole test binary,
    so the product's folders ("${documents}", the banks) never touch the real home; removed at the end.

    @code
    const auto* const home = ::testing::AddGlobalTestEnvironment (new Corvane::Testing::TemporaryHomeEnvironment);
    @endcode
*/
class TemporaryHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvane_test_home_XXXXXX";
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

} // namespace Testing
} // namespace Corvane
