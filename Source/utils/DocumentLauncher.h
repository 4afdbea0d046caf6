#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

/** Starts programs (the desktop's document opener among them) without forking this process.

    A fork write-protects every page of the process until that page's next write; while blocks run, the
    audio thread would then take a page fault for every page of its lines, models and kernels it writes
    first afterwards, hundreds in the blocks just after the click. posix_spawn starts the child without
    copying the process (the child shares the memory until it runs the program), so playing goes on
    untouched. */
class DocumentLauncher
{
public:
    /** Opens a file with the desktop's opener (xdg-open, else a web browser), detached from this process.
        False when no shell could be started. Otherwise whenDone is called once the opener has ended, on a
        thread of its own that waits for it, with whether it opened the file: false when none of them is
        installed or the opener knows no program for the file's type (a machine without a PDF viewer would
        otherwise show nothing at all). */
    static bool openDocument (const std::string& path, std::function<void (bool opened)> whenDone = {});

    /** Runs argv[0] (looked up in PATH) with the arguments, in its own session, and waits for it to end.
        False when it could not be started or ended with a non-zero status. */
    static bool run (const std::vector<std::string>& argv);

private:
    /** Starts argv[0] in its own session; the child's id, or -1 when it could not be started. */
    static pid_t start (const std::vector<std::string>& argv);
    /** Waits for the child to end: whether it ended with status 0. */
    static bool succeeded (pid_t child);
};
