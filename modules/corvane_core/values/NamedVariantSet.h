#pragma once

#include <corvane_core/containers/Array.h>
#include <corvane_core/values/NamedVariant.h>

namespace Corvane
{

/**
    Named values in the order their names were first set: what a JSON object is. Names compare byte for byte
    (case matters); a null name matches nothing. Lookups are linear, which suits the small objects of presets
    and metadata.
*/
class NamedVariantSet
{
public:
    NamedVariantSet() = default;
    NamedVariantSet (NamedVariantSet const&) = default;
    NamedVariantSet& operator= (NamedVariantSet const&) = default;

    int size() const noexcept { return properties.size(); }
    Array<NamedVariant> const& getProperties() const noexcept { return properties; }
    Array<NamedVariant>& getProperties() noexcept { return properties; }

    bool contains (String const& name) const;

    /** The value of the first member with that name, or Variant::null. */
    Variant const& get (String const& name) const;

    /** Gives the first member with that name a copy of the value where it stands, or appends a new member. */
    void set (String const& name, Variant const& value);

    /** As set(), taking the value over instead of copying it (the JSON reader builds its objects this way). */
    void setMoving (String const& name, Variant& value);

    /** Appends a member taking the value over, without looking for the name: for a caller that knows no member
        has it (the JSON reader keeps an index of the names of a large object). */
    void appendMoving (String const& name, Variant& value);

    String const& getNameAt (int index) const noexcept { return properties[index].getName(); }
    Variant const& getVariantAt (int index) const noexcept { return properties[index].getVariant(); }

private:
    Array<NamedVariant> properties;

    int indexOfName (String const& name) const noexcept;
};

} // namespace Corvane
