#pragma once

#include <corvane_core/containers/Array.h>

#include <cstring>

namespace Corvane
{

/** A dynamic array of pointers to one element class that never owns, copies or compares the objects.
    A null pointer is a legal element and stands for an empty position. Adds a move that can use an empty
    position instead of shifting the whole stretch, and resize(). */
template <typename ElementClass>
class PointersArray : public Array<ElementClass*>
{
public:
    using Base = Array<ElementClass*>;
    using Base::Base;
    using Base::move;

    /** Moves the element at from to position to. With useFreeSlot, the nearest null position between to
        (included) and from (excluded) absorbs the shift, and from becomes null; without one, or without the
        flag, it is the dynamic array's move. Nothing is deleted. */
    virtual void move (int from, int to, bool useFreeSlot)
    {
        if (from == to)
            return;

        if (useFreeSlot)
        {
            ElementClass** d = this->data();
            int freeSlot = -1;
            if (from < to)
            {
                for (int p = to; p > from && freeSlot < 0; --p)
                    if (d[p] == nullptr)
                        freeSlot = p;
            }
            else
            {
                for (int p = to; p < from && freeSlot < 0; ++p)
                    if (d[p] == nullptr)
                        freeSlot = p;
            }

            if (freeSlot >= 0)
            {
                ElementClass* moving = d[from];
                if (from < to)
                    std::memmove (d + freeSlot, d + freeSlot + 1, sizeof (ElementClass*) * (size_t) (to - freeSlot));
                else
                    std::memmove (d + to + 1, d + to, sizeof (ElementClass*) * (size_t) (freeSlot - to));
                d[to] = moving;
                d[from] = nullptr;
                return;
            }
        }

        Base::move (from, to);
    }

    /** Sets the size to n, growing the buffer to n * 3 / 2 + 1 when its capacity is below n. Elements beyond
        n leave without being deleted; positions added hold null. */
    virtual void resize (int n)
    {
        if (this->getCapacity() < n)
            this->block.setSize (n * 3 / 2 + 1, true);
        if (n > this->count)
            this->zeroElements (this->count, n - this->count);
        this->count = n;
    }
};

} // namespace Corvane
