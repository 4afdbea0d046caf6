/*
 * Gives the shared preset pointer its storage; it starts out null.
 */
#include "graphics/Clipboard.h"

std::unique_ptr<Corvane::Program> Clipboard::program;
