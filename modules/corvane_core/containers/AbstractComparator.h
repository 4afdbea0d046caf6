#pragma once

namespace Corvane
{

/** Orders two elements for Array::sort. compare answers a negative number when a comes before b, 0 when
    they are equivalent and a positive number when a comes after b. Concrete comparators are singletons. */
template <typename ElementType>
class AbstractComparator
{
public:
    virtual ~AbstractComparator() = default;
    virtual int compare (ElementType const& a, ElementType const& b) const = 0;
    virtual bool equals (ElementType const& a, ElementType const& b) const = 0;
};

} // namespace Corvane
