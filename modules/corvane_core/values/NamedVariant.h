#pragma once

#include <corvane_core/values/Variant.h>

namespace Corvane
{

/** A name with a value: one member of a JSON object. */
class NamedVariant
{
public:
    NamedVariant() = default;
    NamedVariant (String const& name, Variant const& value)
        : name (name)
        , value (value)
    {
    }
    NamedVariant (NamedVariant const&) = default;
    NamedVariant (NamedVariant&&) noexcept = default;
    NamedVariant& operator= (NamedVariant const& other);
    NamedVariant& operator= (NamedVariant&&) noexcept = default;

    String const& getName() const noexcept { return name; }
    Variant const& getVariant() const noexcept { return value; }
    Variant& getVariant() noexcept { return value; }

    /** False when either name is null; otherwise equal names (byte for byte) and equal values. */
    bool operator== (NamedVariant const& other) const;
    bool operator!= (NamedVariant const& other) const { return !operator== (other); }

private:
    String name;
    Variant value;
};

} // namespace Corvane
