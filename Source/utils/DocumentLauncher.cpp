#include "utils/DocumentLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

bool DocumentLauncher::openDocument (const std::string& path)
{
    // The shell starts the opener in the background and ends at once, so it is reaped here and the opener
    // lives on by itself. The path is the shell's $1: never parsed as shell text.
    return run ({ "/bin/sh", "-c",
                  "{ xdg-open \"$1\" || x-www-browser \"$1\" || firefox \"$1\"; } >/dev/null 2>&1 </dev/null &",
                  "sh", path });
}

bool DocumentLauncher::run (const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    std::vector<char*> args;
    args.reserve (argv.size() + 1);
    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init (&attributes) != 0)
        return false;
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error = posix_spawnp (&child, args[0], nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy (&attributes);
    if (error != 0)
        return false;

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
