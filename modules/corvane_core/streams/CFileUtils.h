#pragma once

#include <cstdio>

namespace Corvane
{
/** Helpers around C library streams. */
namespace CFileUtils
{
/** Opens a C FILE that reads and writes a block of memory in place.

    The block stays the caller's and must outlive the stream; it never grows (writes stop at
    its end). Seeks beyond the end, before the start counted from the end, and with an
    unknown origin fail and leave the position alone; a negative offset from the start and a
    move before the start from the current position land on 0 (see LegacyPortings).
    fclose frees the stream and its small context, never the block.

    Returns nullptr when the stream cannot be made (or for a null block with a non-zero size).
*/
std::FILE* openFileInMemory (void* data, unsigned long size);
} // namespace CFileUtils
} // namespace Corvane
