#pragma once

#include <corvane_core/memory/ObjectAllocator.h>

namespace Corvane
{

/** Owns a single object and hands it over when copied: copy construction and assignment take the
    source's object and leave the source empty. This is how new objects are passed by value to the
    constructors and registration functions that take them over. */
template <typename ObjectType, typename Allocator = ObjectAllocator>
class AutoPointer
{
public:
    AutoPointer() = default;
    AutoPointer (ObjectType* objectToOwn) noexcept : object (objectToOwn) {}
    AutoPointer (AutoPointer const& other) noexcept : object (other.object) { other.object = nullptr; }
    ~AutoPointer() { Allocator::release (object); }

    /** Takes other's object over; the object held before is deleted when it is a different one. */
    AutoPointer& operator= (AutoPointer const& other)
    {
        if (&other != this)
        {
            ObjectType* incoming = other.object;
            other.object = nullptr;
            reset (incoming);
        }
        return *this;
    }

    AutoPointer& operator= (ObjectType* newObject)
    {
        reset (newObject);
        return *this;
    }

    ObjectType* get() const noexcept { return object; }
    ObjectType* operator->() const noexcept { return object; }
    ObjectType& operator*() const noexcept { return *object; }
    operator ObjectType*() const noexcept { return object; }
    bool isNull() const noexcept { return object == nullptr; }

    /** Gives the object up without deleting it. */
    ObjectType* release() noexcept
    {
        ObjectType* o = object;
        object = nullptr;
        return o;
    }

private:
    void reset (ObjectType* newObject)
    {
        if (newObject != object)
        {
            ObjectType* old = object;
            object = newObject;
            Allocator::release (old);
        }
    }

    // Mutable so that a hand-over also works from a const reference, as passing by value requires.
    mutable ObjectType* object = nullptr;
};

} // namespace Corvane
