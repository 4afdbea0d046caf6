#pragma once

#include <corvane_core/memory/ObjectAllocator.h>

namespace Corvane
{

/** Owns a single object and deletes it (through the allocator policy) when it goes or is replaced.
    A scoped pointer cannot be copied. */
template <typename ObjectType, typename Allocator = ObjectAllocator>
class ScopedPointer
{
public:
    ScopedPointer() = default;
    ScopedPointer (ObjectType* objectToOwn) noexcept : object (objectToOwn) {}
    ~ScopedPointer() { Allocator::release (object); }

    ScopedPointer (ScopedPointer const&) = delete;
    ScopedPointer& operator= (ScopedPointer const&) = delete;

    /** Takes newObject over. The pointer already held changes nothing; otherwise the new pointer is stored
        first, then the old object is deleted. */
    ScopedPointer& operator= (ObjectType* newObject)
    {
        if (newObject != object)
        {
            ObjectType* old = object;
            object = newObject;
            Allocator::release (old);
        }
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
    ObjectType* object = nullptr;
};

} // namespace Corvane
