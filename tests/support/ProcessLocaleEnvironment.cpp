// Every test binary can run under another process locale: with CORVANE_TEST_LOCALE set (for example
// "de_DE.UTF-8", whose decimal separator is a comma), the whole run happens under that locale, so stored
// number texts, JSON and parameter texts are shown not to depend on it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
class ProcessLocaleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* name = std::getenv ("CORVANE_TEST_LOCALE");
        if (name == nullptr || *name == '\0')
            return;
        ASSERT_NE (std::setlocale (LC_ALL, name), nullptr)
            << "the locale " << name << " is not installed (scripts/setup-debian.sh generates it)";
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment (new ProcessLocaleEnvironment);
} // namespace
