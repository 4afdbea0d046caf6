#pragma once

#include <cstddef>

namespace Corvane
{
namespace Testing
{

/** Counts heap allocations and releases made by the calling thread while it exists.

    Every allocation road is seen: malloc, calloc, realloc, aligned allocation and
    operator new (which goes through malloc). In sanitizer builds the sanitizer's own
    allocator hooks are used instead of replacing malloc. Scopes nest.

    @code
    Corvane::Testing::AllocationCounter counter;
    processor.process (buffer, numSamples);
    EXPECT_EQ (counter.allocations(), 0u);
    @endcode
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations (including reallocations) made by this thread since construction or reset(). */
    std::size_t allocations() const;

    /** Releases made by this thread since construction or reset(). */
    std::size_t deallocations() const;

    /** Allocations plus releases: what real-time code must keep at zero. */
    std::size_t heapOperations() const { return allocations() + deallocations(); }

    void reset();

private:
    std::size_t allocationsAtStart = 0;
    std::size_t deallocationsAtStart = 0;
};

} // namespace Testing
} // namespace Corvane
