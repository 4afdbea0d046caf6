#pragma once

#include <corvane_core/containers/Set.h>

namespace Corvane
{

/** A set of object pointers, compared by identity; it never looks at, copies or deletes the objects. */
template <typename ElementClass>
class PointersSet : public Set<ElementClass*>
{
public:
    using Set<ElementClass*>::Set;
};

} // namespace Corvane
