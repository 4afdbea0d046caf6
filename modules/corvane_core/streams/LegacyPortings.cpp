/*
 * These callbacks let a C stream treat a block of memory as a file of fixed size. Reads and writes
 * share one position in the context, and each moves it by the bytes actually copied. Together with
 * the seek limits this keeps a position that starts within 0 to size inside that range.
 */
#include <corvane_core/streams/LegacyPortings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Corvane
{
namespace LegacyPortings
{
namespace
{
std::uint64_t remaining (MemoryFileContext const& c)
{
    // The comparison comes first because the unsigned subtraction would wrap to a huge count if
    // position passed size.
    return c.position < c.size ? c.size - c.position : 0;
}
} // namespace

ssize_t memoryRead (void* context, char* destination, std::size_t n)
{
    auto& c = *static_cast<MemoryFileContext*> (context);
    auto const count = std::min<std::uint64_t> (remaining (c), n);
    if (count > 0)
        std::memcpy (destination, c.data + c.position, static_cast<std::size_t> (count));
    c.position += count;
    return static_cast<ssize_t> (count);
}

ssize_t memoryWrite (void* context, char const* source, std::size_t n)
{
    auto& c = *static_cast<MemoryFileContext*> (context);
    // With size 10 and position 8, a write of 5 stores 2 bytes and returns 2; at the end it
    // returns 0.
    auto const count = std::min<std::uint64_t> (remaining (c), n);
    if (count > 0)
        std::memcpy (c.data + c.position, source, static_cast<std::size_t> (count));
    c.position += count;
    return static_cast<ssize_t> (count);
}

std::int64_t memorySeek (void* context, std::int64_t offset, int whence)
{
    auto& c = *static_cast<MemoryFileContext*> (context);
    auto const size = static_cast<std::int64_t> (c.size);
    std::int64_t target = 0;

    switch (whence)
    {
        case SEEK_SET:
            target = std::max<std::int64_t> (offset, 0);
            break;
        case SEEK_CUR:
        {
            auto const current = static_cast<std::int64_t> (c.position);
            // A move before the start lands on 0 (and never overflows).
            target = offset < -current ? 0 : current + offset;
            break;
        }
        case SEEK_END:
            if (offset > 0 || offset < -size)
                return -1;
            target = size + offset;
            break;
        default:
            return -1;
    }

    // Landing exactly on size is allowed. Failing before the assignment leaves the old position in
    // force.
    if (target > size)
        return -1;

    c.position = static_cast<std::uint64_t> (target);
    return target;
}

int memoryClose (void* context)
{
    // Only the context is freed, matching its calloc in openFileInMemory; the data block stays
    // with the caller.
    std::free (context);
    return 0;
}
} // namespace LegacyPortings
} // namespace Corvane
