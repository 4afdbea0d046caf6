#pragma once

#include <corvane_core/containers/PointersArray.h>
#include <corvane_core/memory/ObjectAllocator.h>
#include <corvane_core/memory/Uncopyable.h>

namespace Corvane
{

/** A pointer array that owns its non-null elements: every element that leaves through its own operations
    (set, remove and what is built on it, removeAll, retainAll, clear, removeFrom, a shrinking resize) is
    deleted, and so is every element left when the array is destroyed. zeroFill and removeRange drop
    elements without deleting them. The array holds each non-null pointer at most once; it cannot be copied. */
template <typename ElementClass, typename Allocator = ObjectAllocator>
class OwnedPointersArray : public PointersArray<ElementClass>, private Uncopyable
{
public:
    using Base = PointersArray<ElementClass>;
    using Base::Base;
    using Base::move;

    ~OwnedPointersArray() override { destroyDataContent(); }

    /** Stores p at index, then deletes the element that was there. False when index already holds p. */
    bool set (int index, ElementClass* const& p) override
    {
        ElementClass* old = this->data()[index];
        if (old == p)
            return false;
        this->data()[index] = p;
        Allocator::release (old);
        return true;
    }

    void removeAll (Array<ElementClass*> const& other) override
    {
        for (int i = 0; i < other.size() && this->count > 0; ++i)
        {
            const int position = this->indexOf (other[i]);
            if (position >= 0)
                this->remove (position);
        }
    }

    void retainAll (Array<ElementClass*> const& other) override
    {
        for (int i = 0; i < this->count;)
        {
            if (other.contains (this->data()[i]))
                ++i;
            else
                this->remove (i);
        }
    }

    /** Deletes every element and sets the size to 0; the buffer and its capacity stay. */
    void clear() override
    {
        destroyDataContent();
        this->count = 0;
    }

    bool insert (int index, ElementClass* const& p) override { return Base::insert (index, p); }

    /** Removes the element at index, deletes it and answers null. */
    ElementClass* remove (int index) override
    {
        Allocator::release (Base::remove (index));
        return nullptr;
    }

    /** Removes, and so deletes, every element from index on, lowest position first. */
    void removeFrom (int index) override
    {
        while (index < this->count)
            this->remove (index);
    }

    /** Appends every pointer of other through add, taking each over. True, also for an empty other. */
    bool addAll (Array<ElementClass*> const& other) override
    {
        const int n = other.size();
        for (int i = 0; i < n; ++i)
            this->add (other[i]);
        return true;
    }

    /** As the plain resize, but the elements at n and beyond are deleted first. */
    void resize (int n) override
    {
        for (int i = n; i < this->count; ++i)
            if (ElementClass* p = this->data()[i])
            {
                this->data()[i] = nullptr;
                Allocator::release (p);
            }
        Base::resize (n);
    }

    /** Deletes every non-null element, lowest position first, leaving null in its place; the size stays. */
    void destroyDataContent()
    {
        for (int i = 0; i < this->count; ++i)
            if (ElementClass* p = this->data()[i])
            {
                Allocator::release (p);
                this->data()[i] = nullptr;
            }
    }
};

} // namespace Corvane
