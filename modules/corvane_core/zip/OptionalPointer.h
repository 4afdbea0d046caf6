#pragma once

namespace Corvane
{
/** The process-wide "nothing found" answer of lookups that hand out pointers they own:
    OptionalPointer<Thing>::empty is a null pointer to Thing. */
template <typename ObjectType>
struct OptionalPointer
{
    static ObjectType* const empty;
};

template <typename ObjectType>
ObjectType* const OptionalPointer<ObjectType>::empty = nullptr;
} // namespace Corvane
