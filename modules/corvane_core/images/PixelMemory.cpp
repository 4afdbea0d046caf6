#include <corvane_core/images/PixelMemory.h>

#include <cstdint>

#if defined(__linux__)
    #include <sys/mman.h>
    #include <unistd.h>
#endif

namespace Corvane
{
void PixelMemory::mapForWriting (void* memory, size_t bytes)
{
#if defined(__linux__)
    #ifndef MADV_POPULATE_WRITE
        #define MADV_POPULATE_WRITE 23
    #endif
    // Only pages wholly inside the block: the heap's bookkeeping may share the first and the last.
    static const auto page = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t> (memory);
    const auto from = (start + page - 1) / page * page;
    const auto to = (start + bytes) / page * page;
    if (memory != nullptr && to > from)
        madvise (reinterpret_cast<void*> (from), to - from, MADV_POPULATE_WRITE);
#else
    (void) memory;
    (void) bytes;
#endif
}
} // namespace Corvane
