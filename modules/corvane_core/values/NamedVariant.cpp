/*
 * Copies a name together with its value and compares such pairs; a null name makes a pair unequal
 * even to itself.
 */
#include <corvane_core/values/NamedVariant.h>

namespace Corvane
{

NamedVariant& NamedVariant::operator= (NamedVariant const& other)
{
    if (this != &other)
    {
        name = other.name;
        value = other.value;
    }
    return *this;
}

bool NamedVariant::operator== (NamedVariant const& other) const
{
    if (name.isNull() || other.name.isNull())
        return false;
    return name.equals (other.name) && value == other.value;
}

} // namespace Corvane
