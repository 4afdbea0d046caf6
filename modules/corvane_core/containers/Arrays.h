#pragma once

namespace Corvane
{

/** Operations on a raw sequence of elements that know nothing of a count. */
namespace Arrays
{

/** Takes the element at from out and re-inserts it at to, shifting the elements between by copy assignment. */
template <typename ElementType, typename IndexType>
void moveElementByAssignment (ElementType* elements, IndexType from, IndexType to)
{
    if (from == to)
        return;

    ElementType moving (elements[from]);
    if (from > to)
    {
        for (IndexType k = from; k > to; --k)
            elements[k] = elements[k - 1];
    }
    else
    {
        for (IndexType k = from; k < to; ++k)
            elements[k] = elements[k + 1];
    }
    elements[to] = moving;
}

/** Exchanges two elements through a temporary copy and two assignments. */
template <typename ElementType, typename IndexType>
void swapElement (ElementType* elements, IndexType first, IndexType second)
{
    ElementType temporary (elements[first]);
    elements[first] = elements[second];
    elements[second] = temporary;
}

} // namespace Arrays
} // namespace Corvane
