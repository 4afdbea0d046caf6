#include "TestHome.h"

#include <cstdlib>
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

// Set during static initialisation, before any test touches the product's folders.
const std::string home = makeHome();
}

const std::string& testHome()
{
    return home;
}

std::string testBanksFolder()
{
    return home + "/Documents/QRV/Velmora/Ardmoor/Banks";
}
