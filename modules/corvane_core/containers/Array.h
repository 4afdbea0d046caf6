#pragma once

#include <corvane_core/containers/AbstractComparator.h>
#include <corvane_core/containers/Arrays.h>
#include <corvane_core/memory/HeapBlock.h>

#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace Corvane
{

namespace ArrayDetail
{
template <typename T, typename = void>
struct HasEquality : std::false_type
{
};

template <typename T>
struct HasEquality<T, std::void_t<decltype (std::declval<T const&>() == std::declval<T const&>())>> : std::true_type
{
};

/** The element type's own ==; a type without one is equal only to the very same object. */
template <typename T>
bool elementsEqual (T const& a, T const& b)
{
    if constexpr (HasEquality<T>::value)
        return static_cast<bool> (a == b);
    else
        return &a == &b;
}
} // namespace ArrayDetail

/** The growable array of the library: a value container over a zero-filled HeapBlock.

    An array whose capacity is below the number of elements an operation needs grows to need * 3 / 2 + 1
    and never shrinks; only clear() and the destructor give memory back. Fresh storage and the positions
    that elements leave are zero-filled, so the all-zero byte pattern must be a valid empty value of the
    element type (null string, null variant, 0, null pointer).

    Elements are relocated inside the buffer as bytes when the element type is trivially copyable; other
    element types are relocated by move construction followed by destruction of the source, which is safe for
    types that point into themselves too. Elements are copied in and out by their copy constructor, replaced
    by their assignment, and compared with their ==.

    Several operations call others through the virtual table (add -> insertLast -> insert, removeFirst ->
    remove, the occurrence removals -> remove, sort -> swapElement), so derived sets and owning arrays
    change the behaviour of the callers too. No position is checked. */
template <typename ElementType>
class Array
{
public:
    Array() = default;

    /** Empty, with room for initialCapacity zero-filled elements (no memory when it is 0 or less). */
    explicit Array (int initialCapacity) : block (initialCapacity > 0 ? initialCapacity : 0) {}

    /** Copies other's elements into a buffer of other's capacity. */
    Array (Array const& other) : block (other.block.getSize())
    {
        ElementType* source = other.data();
        for (int i = 0; i < other.count; ++i)
        {
            new (data() + i) ElementType (source[i]);
            ++count;
        }
    }

    /** Destroys the current elements, grows (never shrinks) to other's count and copies other's elements. */
    Array& operator= (Array const& other)
    {
        if (&other == this)
            return *this;

        destroyElements (0, count);
        count = 0;
        ensureCapacity (other.count);
        ElementType* source = other.data();
        for (int i = 0; i < other.count; ++i)
        {
            new (data() + i) ElementType (source[i]);
            ++count;
        }
        return *this;
    }

    virtual ~Array() { destroyElements (0, count); }

    //==============================================================================
    /** True when both arrays have the same count and equal elements at every position. */
    virtual bool equals (Array const& other) const
    {
        if (count != other.count)
            return false;
        for (int i = 0; i < count; ++i)
            if (! ArrayDetail::elementsEqual (data()[i], other.data()[i]))
                return false;
        return true;
    }

    /** Assigns value to the element at index. */
    virtual bool set (int index, ElementType const& value)
    {
        data()[index] = value;
        return true;
    }

    /** For each element of other, in order, removes all its occurrences from this array. */
    virtual void removeAll (Array const& other)
    {
        if (&other == this)
        {
            Array copy (other);
            removeAll (copy);
            return;
        }
        for (int i = 0; i < other.count; ++i)
            this->removeAllOccurences (other.data()[i]);
    }

    /** Removes every element that equals no element of other; the survivors keep their order. */
    virtual void retainAll (Array const& other)
    {
        if (&other == this)
            return;

        for (int i = 0; i < count;)
        {
            ElementType copy (data()[i]);
            bool found = false;
            for (int k = 0; k < other.count && ! found; ++k)
                found = ArrayDetail::elementsEqual (other.data()[k], copy);

            if (found)
                ++i;
            else
                this->removeAllOccurences (copy);
        }
    }

    /** Destroys every element and frees the memory: count and capacity become 0. */
    virtual void clear()
    {
        destroyElements (0, count);
        block.setSize (0);
        count = 0;
    }

    /** Destroys every element and leaves the empty value of the element type in its place; count and
        capacity stay. */
    virtual void zeroFill()
    {
        destroyElements (0, count);
        if constexpr (! std::is_trivially_copyable_v<ElementType> && std::is_default_constructible_v<ElementType>)
            for (int i = 0; i < count; ++i)
                new (data() + i) ElementType();
    }

    /** Inserts a copy of value at index (0 to count); the elements from index on move one place up. */
    virtual bool insert (int index, ElementType const& value)
    {
        if (pointsIntoBuffer (value))
        {
            ElementType copy (value);
            return Array::insert (index, copy);
        }

        ensureCapacity (count + 1);
        if (count > 0)
        {
            const int moved = count - index;
            relocate (index + 1, index, moved);
            if (moved > 0)
                zeroElements (index, 1);
        }
        new (data() + index) ElementType (value);
        ++count;
        return true;
    }

    virtual bool insertFirst (ElementType const& value) { return this->insert (0, value); }
    virtual bool insertLast (ElementType const& value) { return this->insert (count, value); }

    /** Inserts copies of other's elements, in order, at index. True, also for an empty other. */
    virtual bool insertAll (int index, Array const& other)
    {
        if (&other == this)
        {
            Array copy (other);
            return Array::insertAll (index, copy);
        }

        const int n = other.count;
        ensureCapacity (count + n);
        const int behind = count - index;
        relocate (index + n, index, behind);
        if (behind > 0 && n > 0)
            zeroElements (index, n < behind ? n : behind);
        for (int i = 0; i < n; ++i)
            new (data() + index + i) ElementType (other.data()[i]);
        count += n;
        return true;
    }

    /** Removes the element at index and hands it back; the elements behind it move one place down. */
    virtual ElementType remove (int index)
    {
        ElementType result (data()[index]);
        destroyElements (index, index + 1);
        if (index < count - 1)
            relocate (index, index + 1, count - 1 - index);
        --count;
        return result;
    }

    /** Removes positions first to last, last included when inclusive is true. */
    virtual void removeRange (int first, int last, bool inclusive)
    {
        const int end = last + (inclusive ? 1 : 0);
        const int k = end - first;
        if (k > 0)
            destroyElements (first, end);
        relocate (first, end, count - end);
        count -= k;
    }

    /** Removes every element from index to the end; the memory stays. */
    virtual void removeFrom (int index)
    {
        if (index < count)
            destroyElements (index, count);
        count = index;
    }

    virtual bool removeFirstOccurence (ElementType const& value)
    {
        for (int i = 0; i < count; ++i)
        {
            if (ArrayDetail::elementsEqual (data()[i], value))
            {
                this->remove (i);
                return true;
            }
        }
        return false;
    }

    virtual bool removeLastOccurence (ElementType const& value)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (ArrayDetail::elementsEqual (data()[i], value))
            {
                this->remove (i);
                return true;
            }
        }
        return false;
    }

    /** Removes every element equal to value, rescanning from position 0 after each removal. */
    virtual bool removeAllOccurences (ElementType const& value)
    {
        if (pointsIntoBuffer (value))
        {
            ElementType copy (value);
            return Array::removeAllOccurences (copy);
        }

        int position = indexOf (value);
        if (position < 0)
            return false;

        while (position >= 0)
        {
            this->remove (position);
            position = count > 0 ? indexOf (value) : -1;
        }
        return true;
    }

    virtual ElementType removeFirst() { return this->remove (0); }
    virtual ElementType removeLast() { return this->remove (count - 1); }

    virtual bool add (ElementType const& value) { return this->insertLast (value); }

    /** Adds value unless an equal element is present (then false and nothing changes). */
    virtual bool addIfMissing (ElementType const& value)
    {
        if (indexOf (value) >= 0)
            return false;
        return this->add (value);
    }

    /** Appends copies of other's elements in order. False, and nothing changes, when other is empty.
        other may be this array: its elements are then appended once. */
    virtual bool addAll (Array const& other)
    {
        const int n = other.count;
        if (n == 0)
            return false;

        ensureCapacity (count + n);
        for (int i = 0; i < n; ++i)
            new (data() + count + i) ElementType (other.data()[i]);
        count += n;
        return true;
    }

    /** Takes the element at from out and puts it at to; the elements between shift toward from. */
    virtual void move (int from, int to) { Arrays::moveElementByAssignment (data(), from, to); }

    virtual void swapElement (int first, int second) { Arrays::swapElement (data(), first, second); }

    virtual int countOccurrences (ElementType const& value) const
    {
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (ArrayDetail::elementsEqual (data()[i], value))
                ++found;
        return found;
    }

    //==============================================================================
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int getCapacity() const noexcept { return static_cast<int> (block.getSize()); }

    ElementType& operator[] (int index) noexcept { return data()[index]; }
    ElementType const& operator[] (int index) const noexcept { return data()[index]; }

    ElementType* begin() noexcept { return data(); }
    ElementType* end() noexcept { return data() + count; }
    ElementType const* begin() const noexcept { return data(); }
    ElementType const* end() const noexcept { return data() + count; }

    /** The first position holding an element equal to value, or -1. */
    int indexOf (ElementType const& value) const
    {
        for (int i = 0; i < count; ++i)
            if (ArrayDetail::elementsEqual (data()[i], value))
                return i;
        return -1;
    }

    bool contains (ElementType const& value) const { return indexOf (value) != -1; }

    /** Grows the buffer to need * 3 / 2 + 1 elements when its capacity is below need. */
    void ensureCapacity (int need)
    {
        if (getCapacity() >= need)
            return;

        const int newCapacity = need * 3 / 2 + 1;
        if constexpr (std::is_trivially_copyable_v<ElementType>)
        {
            block.setSize (newCapacity, true);
        }
        else
        {
            HeapBlock<ElementType, StandardAllocator> fresh (newCapacity);
            ElementType* target = fresh.getData();
            ElementType* source = data();
            for (int i = 0; i < count; ++i)
            {
                new (target + i) ElementType (std::move (source[i]));
                source[i].~ElementType();
            }
            block.swapWith (fresh);
        }
    }

    /** Destroys every element, makes room for at least n and keeps the memory. */
    void clearAndEnsureCapacity (int n)
    {
        destroyElements (0, count);
        count = 0;
        ensureCapacity (n);
    }

    /** Sorts the whole array (only when it holds at least two elements). */
    void sort (AbstractComparator<ElementType> const& comparator, bool ascending = true)
    {
        if (count >= 2)
            sort (comparator, 0, count - 1, ascending);
    }

    /** Sorts positions first to last inclusive with a Hoare-partitioning quicksort around the middle element.
        The order of equivalent elements is that of this exact algorithm, which stored files depend on. */
    void sort (AbstractComparator<ElementType> const& comparator, int first, int last, bool ascending)
    {
        if (first == last)
            return;

        const ElementType pivot (data()[(first + last) >> 1]);
        int i = first;
        int j = last;
        while (i <= j)
        {
            if (ascending)
            {
                while (comparator.compare (data()[i], pivot) < 0)
                    ++i;
                while (comparator.compare (data()[j], pivot) > 0)
                    --j;
            }
            else
            {
                while (comparator.compare (data()[i], pivot) > 0)
                    ++i;
                while (comparator.compare (data()[j], pivot) < 0)
                    --j;
            }

            if (i <= j)
            {
                this->swapElement (i, j);
                ++i;
                --j;
            }
        }

        if (first < j)
            sort (comparator, first, j, ascending);
        if (i < last)
            sort (comparator, i, last, ascending);
    }

    /** Exchanges the contents (elements and buffer) of two arrays. */
    void swapWith (Array& other) noexcept
    {
        std::swap (count, other.count);
        block.swapWith (other.block);
    }

protected:
    ElementType* data() const noexcept { return block.getData(); }

    void zeroElements (int first, int n) noexcept
    {
        if (n > 0)
            std::memset (static_cast<void*> (data() + first), 0, static_cast<std::size_t> (n) * sizeof (ElementType));
    }

    /** Destroys the elements at positions first to end - 1 in ascending order, zero-filling each position. */
    void destroyElements (int first, int end)
    {
        for (int i = first; i < end; ++i)
        {
            if constexpr (! std::is_trivially_destructible_v<ElementType>)
                data()[i].~ElementType();
            zeroElements (i, 1);
        }
    }

    /** Moves n live elements from position source to position target. The part of the target range outside
        the source range must be free storage; positions the elements leave are left free (zero-filled for
        element types that are not moved as bytes). */
    void relocate (int target, int source, int n)
    {
        if (n <= 0 || target == source)
            return;

        ElementType* d = data();
        if constexpr (std::is_trivially_copyable_v<ElementType>)
        {
            std::memmove (static_cast<void*> (d + target), static_cast<void const*> (d + source),
                          static_cast<std::size_t> (n) * sizeof (ElementType));
        }
        else if (target < source)
        {
            for (int k = 0; k < n; ++k)
                relocateOne (d, target + k, source + k);
        }
        else
        {
            for (int k = n - 1; k >= 0; --k)
                relocateOne (d, target + k, source + k);
        }
    }

    bool pointsIntoBuffer (ElementType const& value) const noexcept
    {
        std::less<ElementType const*> before;
        ElementType const* p = &value;
        return data() != nullptr && ! before (p, data()) && before (p, data() + block.getSize());
    }

    int count = 0;
    HeapBlock<ElementType, StandardAllocator> block;

private:
    void relocateOne (ElementType* d, int target, int source)
    {
        new (d + target) ElementType (std::move (d[source]));
        d[source].~ElementType();
        zeroElements (source, 1);
    }
};

} // namespace Corvane
