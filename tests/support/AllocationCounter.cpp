/*
 * Counts heap calls per thread, through sanitizer hooks or by replacing the C allocator functions.
 * Both routes feed one thread-local tally, which advances only while a counter is alive on that
 * thread. Each AllocationCounter remembers the totals at its start and reports the difference.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

namespace
{
// Per-thread tallies; plain data so touching them never allocates.
struct ThreadTally
{
    int activeScopes;
    std::size_t allocations;
    std::size_t deallocations;
};

thread_local ThreadTally tally { 0, 0, 0 };

inline void noteAllocation() noexcept
{
    if (tally.activeScopes > 0)
        ++tally.allocations;
}

inline void noteDeallocation (const void* p) noexcept
{
    // Freeing null releases nothing, so it is not counted.
    if (p != nullptr && tally.activeScopes > 0)
        ++tally.deallocations;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_ALLOC_HOOKS_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVANE_ALLOC_HOOKS_FROM_SANITIZER 1
#endif
#endif

#if CORVANE_ALLOC_HOOKS_FROM_SANITIZER

#include <sanitizer/allocator_interface.h>

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) { noteAllocation(); }
void onSanitizerFree (const volatile void* p) { noteDeallocation (const_cast<const void*> (p)); }

struct HookInstaller
{
    HookInstaller() { __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree); }
};
// Its constructor installs the hooks during static initialization; allocations made earlier are
// not seen.
HookInstaller hookInstaller;
} // namespace

#else

// Replace the C allocator entry points of this executable and forward to glibc's own.
// libstdc++'s operator new and delete call malloc and free, so they are counted too.
extern "C"
{
// Forwarding to these names avoids calling the replacements again, which would recurse without
// end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Counts as one allocation and no release, even if the block moves.
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    noteDeallocation (p);
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    // Counted before the checks, so a rejected or failed request counts too.
    noteAllocation();
    // A power of two shares no bits with its predecessor: 16 & 15 is 0, but 24 & 23 is 16, so 24
    // is refused.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

#endif

namespace Corvane
{
namespace Testing
{

AllocationCounter::AllocationCounter()
{
    ++tally.activeScopes;
    reset();
}

AllocationCounter::~AllocationCounter()
{
    // Must run on the constructing thread, because the scope count is thread-local.
    --tally.activeScopes;
}

std::size_t AllocationCounter::allocations() const
{
    // Totals are never cleared, so scopes nest: with starts at 5 and 7 and a total of 9, the outer
    // reports 4 and the inner 2.
    return tally.allocations - allocationsAtStart;
}

std::size_t AllocationCounter::deallocations() const
{
    return tally.deallocations - deallocationsAtStart;
}

void AllocationCounter::reset()
{
    // Moves only this counter's baseline; enclosing counters keep their counts.
    allocationsAtStart = tally.allocations;
    deallocationsAtStart = tally.deallocations;
}

} // namespace Testing
} // namespace Corvane
