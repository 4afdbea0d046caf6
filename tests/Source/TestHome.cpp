/*
 * Moves HOME to a fresh folder under /tmp during static initialisation and deletes it at exit. A
 * helper process finds the shared folder's name in its environment, works in that folder and
 * leaves it for the process that started it.
 */
#include "TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace
{
std::string makeHome()
{
    // A helper process a test starts works in the starting test's HOME.
    if (const char* shared = std::getenv (sharedHomeVariable))
    {
        setenv ("HOME", shared, 1);
        return shared;
    }
    // mkdtemp fills in the X's in place and returns a pointer into this array, so the path must be
    // copied into the returned string before the array goes.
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
        if (std::getenv (sharedHomeVariable) != nullptr)
            return; // the starting test's to remove
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the process.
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

pid_t startHelperProcess (const std::string& filter, const std::vector<std::string>& variables, int outputDescriptor)
{
    // The caller's variables come before the inherited ones because getenv takes the first match,
    // so they win over an inherited value of the same name.
    std::vector<std::string> entries (variables);
    entries.push_back (std::string (sharedHomeVariable) + "=" + testHome());
    for (char** e = environ; *e != nullptr; ++e)
        entries.emplace_back (*e);
    // These pointers lead into the strings of entries, which must not grow from here on: a
    // reallocation would leave them dangling.
    std::vector<char*> environment;
    for (auto& entry : entries)
        environment.push_back (entry.data());
    environment.push_back (nullptr);
    const std::string filterArgument = "--gtest_filter=" + filter;

    const pid_t child = fork();
    if (child == 0)
    {
        if (outputDescriptor != -1)
            dup2 (outputDescriptor, 1);
        execle ("/proc/self/exe", "app_tests", filterArgument.c_str(), nullptr, environment.data());
        // Reached only when exec fails. _exit runs no static destructors, so the forked copy of
        // the temporary home does not delete the folder its parent is still using.
        _exit (127);
    }
    // This is -1 when fork fails. Otherwise the caller has to wait for the child.
    return child;
}
