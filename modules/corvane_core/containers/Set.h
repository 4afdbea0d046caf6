#pragma once

#include <corvane_core/containers/Array.h>

namespace Corvane
{

/** A dynamic array that refuses an element equal to one it already holds. It keeps the array's order and
    index access; membership is a linear scan with the element type's equality. Everything that inserts
    goes through the refusing operations, so add and addIfMissing refuse too. */
template <typename ElementType>
class Set : public Array<ElementType>
{
public:
    using Base = Array<ElementType>;
    using Base::Base;

    /** False when value is present anywhere (the element at index included); otherwise assigns it. */
    bool set (int index, ElementType const& value) override
    {
        if (this->contains (value))
            return false;
        return Base::set (index, value);
    }

    bool insert (int index, ElementType const& value) override
    {
        if (this->contains (value))
            return false;
        return Base::insert (index, value);
    }

    bool insertFirst (ElementType const& value) override
    {
        if (this->contains (value))
            return false;
        this->insert (0, value);
        return true;
    }

    bool insertLast (ElementType const& value) override
    {
        if (this->contains (value))
            return false;
        this->insert (this->count, value);
        return true;
    }

    /** Offers other's elements at index, index + 1, ...; a refused element still advances the target index
        (a target beyond the end appends). True when every element was taken, also for an empty other. */
    bool insertAll (int index, Base const& other) override
    {
        bool all = true;
        for (int i = 0; i < other.size(); ++i)
        {
            const int at = index + i <= this->count ? index + i : this->count;
            if (! this->insert (at, other[i]))
                all = false;
        }
        return all;
    }

    /** Adds other's elements in order; true when every one was taken, also for an empty other. */
    bool addAll (Base const& other) override
    {
        bool all = true;
        for (int i = 0; i < other.size(); ++i)
            if (! this->add (other[i]))
                all = false;
        return all;
    }
};

} // namespace Corvane
