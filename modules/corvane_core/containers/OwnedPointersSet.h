#pragma once

#include <corvane_core/containers/PointersSet.h>
#include <corvane_core/memory/ObjectAllocator.h>
#include <corvane_core/memory/Uncopyable.h>

namespace Corvane
{

/** A pointer set that owns its non-null elements: removal through remove (and what is built on it),
    removeAll, retainAll, clear and destruction delete them; removeRange, removeFrom and zeroFill drop
    pointers without deleting them. It cannot be copied. */
template <typename ElementClass, typename Allocator = ObjectAllocator>
class OwnedPointersSet : public PointersSet<ElementClass>, private Uncopyable
{
public:
    using Base = PointersSet<ElementClass>;
    using Base::Base;

    ~OwnedPointersSet() override
    {
        while (this->count > 0)
            this->remove (0);
    }

    /** Stores p at index, then deletes the element that was there. False when index already holds p.
        Callers never pass a pointer the set holds at another index. */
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

    /** Deletes every element, lowest index first; the buffer and its capacity stay. */
    void clear() override
    {
        while (this->count > 0)
            this->remove (0);
    }

    /** Removes the element at index, deletes it and answers null. */
    ElementClass* remove (int index) override
    {
        Allocator::release (Base::remove (index));
        return nullptr;
    }
};

} // namespace Corvane
