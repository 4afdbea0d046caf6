#pragma once

#include <corvane_core/memory/StandardAllocator.h>
#include <corvane_core/memory/Uncopyable.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace Corvane
{

/** An owning block of raw heap memory for a number of elements of one type.

    The block never constructs, copies, assigns or destroys elements: whoever uses it decides which
    elements are live. Memory it adds is zero-filled unless the caller asks otherwise. A block cannot be
    copied; it is handed over by reference. */
template <typename ElementType, typename Allocator = StandardAllocator>
class HeapBlock : private Uncopyable
{
public:
    /** No memory. */
    HeapBlock() = default;

    /** n zero-filled elements when n > 0, otherwise no memory. */
    explicit HeapBlock (std::int64_t n)
    {
        if (n > 0)
        {
            data = Allocator::template allocate<ElementType> (n);
            size = n;
        }
    }

    virtual ~HeapBlock()
    {
        Allocator::release (data);
        data = nullptr;
        size = 0;
    }

    ElementType* getData() const noexcept { return data; }
    std::int64_t getSize() const noexcept { return size; }

    /** Gives the block room for n elements, keeping the bytes of the first min (old size, n) elements.
        n = 0 frees the memory. Elements added by growing are zero-filled when clearNewElements is true. */
    void setSize (std::int64_t n, bool clearNewElements = true)
    {
        if (n == size)
            return;

        const std::int64_t oldSize = size;
        if (n <= 0)
        {
            Allocator::release (data);
            data = nullptr;
            size = 0;
            return;
        }

        data = (data == nullptr) ? Allocator::template allocate<ElementType> (n)
                                 : Allocator::reallocate (data, n);
        size = n;

        if (clearNewElements && n > oldSize)
            std::memset (static_cast<void*> (data + oldSize), 0,
                         static_cast<std::size_t> (n - oldSize) * sizeof (ElementType));
    }

    /** Exchanges the memory of two blocks. */
    void swapWith (HeapBlock& other) noexcept
    {
        std::swap (data, other.data);
        std::swap (size, other.size);
    }

private:
    ElementType* data = nullptr;
    std::int64_t size = 0;
};

} // namespace Corvane
