#include <corvane_core/streams/CFileUtils.h>

#include <corvane_core/streams/LegacyPortings.h>

#include <cstdlib>

namespace Corvane
{
namespace CFileUtils
{
namespace
{
// glibc's custom streams (fopencookie) stand in for the BSD funopen: same four callbacks,
// with the seek result handed back through the offset argument.
int cookieSeek (void* context, off64_t* offset, int whence)
{
    auto const result = LegacyPortings::memorySeek (context, static_cast<std::int64_t> (*offset), whence);
    if (result < 0)
        return -1;
    *offset = static_cast<off64_t> (result);
    return 0;
}
} // namespace

std::FILE* openFileInMemory (void* data, unsigned long size)
{
    if (data == nullptr && size != 0)
        return nullptr;

    auto* context = static_cast<LegacyPortings::MemoryFileContext*> (
        std::calloc (1, sizeof (LegacyPortings::MemoryFileContext)));
    if (context == nullptr)
        return nullptr;

    context->position = 0;
    context->size = size;
    context->data = static_cast<unsigned char*> (data);

    cookie_io_functions_t functions {};
    functions.read = &LegacyPortings::memoryRead;
    functions.write = &LegacyPortings::memoryWrite;
    functions.seek = &cookieSeek;
    functions.close = &LegacyPortings::memoryClose;

    std::FILE* stream = fopencookie (context, "r+", functions);
    if (stream == nullptr)
        std::free (context);
    return stream;
}
} // namespace CFileUtils
} // namespace Corvane
