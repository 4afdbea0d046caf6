#pragma once

#include <corvane_audio/programs/Program.h>

#include <memory>

/** The window's preset clipboard: one preset shared by every editor of the process, empty at start and
    never cleared while the process runs. It lives in memory only (not the system clipboard, no file).
    Message thread only. */
struct Clipboard
{
    static std::unique_ptr<Corvane::Program> program;
};
