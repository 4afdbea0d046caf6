#pragma once

// A scratch folder for file tests: HOME points into it and the working directory is inside it
// for the life of the object; everything is put back and deleted afterwards.

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane
{
namespace Testing
{
class TemporaryHome
{
public:
    TemporaryHome()
    {
        char pattern[] = "/tmp/corvane-files-XXXXXX";
        root = mkdtemp (pattern);
        home = root + "/home";
        work = root + "/work";
        mkdir (home.c_str(), 0700);
        mkdir (work.c_str(), 0700);

        if (char const* old = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = old;
        }
        char cwd[4096] = {};
        if (getcwd (cwd, sizeof (cwd)) != nullptr)
            oldCwd = cwd;
        setenv ("HOME", home.c_str(), 1);
        if (chdir (work.c_str()) != 0)
            std::abort();
    }

    ~TemporaryHome()
    {
        if (hadHome)
            setenv ("HOME", oldHome.c_str(), 1);
        else
            unsetenv ("HOME");
        if (! oldCwd.empty() && chdir (oldCwd.c_str()) != 0)
            std::abort();
        nftw (root.c_str(), &removeOne, 16, FTW_DEPTH | FTW_PHYS);
    }

    TemporaryHome (TemporaryHome const&) = delete;
    TemporaryHome& operator= (TemporaryHome const&) = delete;

    std::string root, home, work;

private:
    static int removeOne (char const* path, struct stat const*, int, FTW*)
    {
        chmod (path, 0700);
        ::remove (path);
        return 0;
    }

    bool hadHome = false;
    std::string oldHome, oldCwd;
};
} // namespace Testing
} // namespace Corvane
