#pragma once

#include <cstdint>
#include <cstdlib>

namespace Corvane
{

/** Allocation policy for raw element storage: zero-filled blocks from the C heap.
    It holds no state and never constructs or destroys elements. */
class StandardAllocator
{
public:
    /** A fresh zero-filled block of n elements (calloc); null for n <= 0. */
    template <typename ElementType>
    static ElementType* allocate (std::int64_t n)
    {
        if (n <= 0)
            return nullptr;
        return static_cast<ElementType*> (std::calloc (static_cast<std::size_t> (n), sizeof (ElementType)));
    }

    /** Gives an existing block a new size (realloc); a size of zero frees it and answers null.
        Bytes added by growing are not initialised. */
    template <typename ElementType>
    static ElementType* reallocate (ElementType* data, std::int64_t n)
    {
        if (n <= 0)
        {
            std::free (static_cast<void*> (data));
            return nullptr;
        }
        return static_cast<ElementType*> (
            std::realloc (static_cast<void*> (data), static_cast<std::size_t> (n) * sizeof (ElementType)));
    }

    /** Gives a block back (free); null is passed over. */
    template <typename ElementType>
    static void release (ElementType* data)
    {
        std::free (static_cast<void*> (data));
    }
};

} // namespace Corvane
