#include "TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{
std::string makeHome()
{
    char pattern[] = "/tmp/ardmoor_app_tests_XXXXXX";
    const char* made = mkdtemp (pattern);
    if (made == nullptr)
        throw std::runtime_error ("cannot make a temporary HOME");
    setenv ("HOME", made, 1);
    return made;
}

/** Made during static initialisation, before any test touches the product's folders; removed at exit. */
struct TemporaryHome
{
    const std::string path = makeHome();
    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }
};

const TemporaryHome home;
}

const std::string& testHome()
{
    return home.path;
}

std::string testBanksFolder()
{
    return home.path + "/Documents/QRV/Velmora/Ardmoor/Banks";
}
