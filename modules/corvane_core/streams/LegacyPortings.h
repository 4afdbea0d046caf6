#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace Corvane
{
/** The callbacks behind the C FILE that CFileUtils::openFileInMemory hands out.

    They read, write and seek a fixed block of memory; the block never grows. They are
    exposed here only so that their exact seek rules can be tested without the C library's
    own buffering in between.
*/
namespace LegacyPortings
{
/** The state of one in-memory C stream: position, size and the caller's bytes, in that order. */
struct MemoryFileContext
{
    std::uint64_t position;
    std::uint64_t size;
    unsigned char* data;
};

/** Copies min(size - position, n) bytes out of the block; returns that count (0 at the end). */
ssize_t memoryRead (void* context, char* destination, std::size_t n);

/** Copies min(size - position, n) bytes into the block; returns that count (0 once full). */
ssize_t memoryWrite (void* context, char const* source, std::size_t n);

/** Moves the position and returns the new one, or -1 leaving the position alone.

    whence 0 (from the start): a negative offset counts as 0.
    whence 1 (from the current position): a move before the start lands on 0.
    whence 2 (from the end): the target is size + offset; a target before the start fails.
    A target beyond the size and any other whence fail.
*/
std::int64_t memorySeek (void* context, std::int64_t offset, int whence);

/** Frees the context (never the caller's bytes); returns 0. */
int memoryClose (void* context);
} // namespace LegacyPortings
} // namespace Corvane
