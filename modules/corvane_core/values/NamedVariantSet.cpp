/*
 * Keeps named values in an array, with indexOfName() scanning it for every lookup by name. The
 * moving calls swap the value in and leave the caller's variant null.
 */
#include <corvane_core/values/NamedVariantSet.h>

namespace Corvane
{

int NamedVariantSet::indexOfName (String const& name) const noexcept
{
    if (name.isNull())
        return -1;
    for (int i = 0; i < properties.size(); ++i)
    {
        String const& memberName = properties[i].getName();
        if (!memberName.isNull() && memberName.equals (name))
            return i;
    }
    return -1;
}

bool NamedVariantSet::contains (String const& name) const
{
    return indexOfName (name) >= 0;
}

Variant const& NamedVariantSet::get (String const& name) const
{
    const int i = indexOfName (name);
    return i >= 0 ? properties[i].getVariant() : Variant::null;
}

void NamedVariantSet::set (String const& name, Variant const& value)
{
    const int i = indexOfName (name);
    if (i >= 0)
        properties[i].getVariant() = value;
    else
        properties.add (NamedVariant (name, value));
}

void NamedVariantSet::setMoving (String const& name, Variant& value)
{
    const int i = indexOfName (name);
    if (i < 0)
        return appendMoving (name, value);
    // Emptying value first matters when it lies inside the member being replaced: a direct swap
    // would put the old tree inside itself. The old value is freed with taken.
    Variant taken;
    taken.swapWith (value);
    properties[i].getVariant().swapWith (taken);
}

void NamedVariantSet::appendMoving (String const& name, Variant& value)
{
    // Adding a null variant and swapping afterwards spares a deep copy of the value.
    properties.add (NamedVariant (name, Variant()));
    properties[properties.size() - 1].getVariant().swapWith (value);
}

} // namespace Corvane
