#pragma once

namespace Corvane
{

/** Allocation policy for single objects made with new: release deletes the object
    (its destructor, then its memory). A null pointer is passed over. */
class ObjectAllocator
{
public:
    template <typename ObjectType>
    static void release (ObjectType* object)
    {
        delete object;
    }
};

} // namespace Corvane
