#pragma once

#include <string>
#include <vector>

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
        False when no shell could be started. */
    static bool openDocument (const std::string& path);

    /** Runs argv[0] (looked up in PATH) with the arguments, in its own session, and waits for it to end.
        False when it could not be started or ended with a non-zero status. */
    static bool run (const std::vector<std::string>& argv);
};
