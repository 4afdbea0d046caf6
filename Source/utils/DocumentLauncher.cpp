#include "utils/DocumentLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

bool DocumentLauncher::openDocument (const std::string& path, std::function<void (bool opened)> whenDone)
{
    // The path is the shell's $1: never parsed as shell text. The shell ends with the status of the last
    // program it tried, once that one ends.
    const pid_t child = start ({ "/bin/sh", "-c",
                                 "{ xdg-open \"$1\" || x-www-browser \"$1\" || firefox \"$1\"; } >/dev/null 2>&1 </dev/null",
                                 "sh", path });
    if (child < 0)
        return false;
    // An opener may stay until its viewer is closed: its end is awaited away from the caller, which reaps
    // it as well.
    try
    {
        std::thread ([child, whenDone] {
            const bool opened = succeeded (child);
            if (whenDone)
                whenDone (opened);
        }).detach();
    }
    catch (const std::system_error&)
    {
        const bool opened = succeeded (child); // no thread to be had: waits here
        if (whenDone)
            whenDone (opened);
    }
    return true;
}

bool DocumentLauncher::run (const std::vector<std::string>& argv)
{
    const pid_t child = start (argv);
    return child >= 0 && succeeded (child);
}

pid_t DocumentLauncher::start (const std::vector<std::string>& argv)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    args.reserve (argv.size() + 1);
    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init (&attributes) != 0)
        return -1;
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error = posix_spawnp (&child, args[0], nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy (&attributes);
    return error == 0 ? child : -1;
}

bool DocumentLauncher::succeeded (pid_t child)
{
    int status = 0;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
