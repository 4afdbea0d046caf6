#pragma once

#include <corvane_core/values/Result.h>
#include <corvane_core/values/Variant.h>

namespace Corvane
{
namespace JSON
{

/** Model classes with a JSON form: they fill a Variant with their state and read it back. */
class Convertible
{
public:
    virtual void toJSON (Variant& out) const = 0;
    virtual Result fromJSON (Variant const& in) = 0;
    virtual ~Convertible() = default;
};

} // namespace JSON
} // namespace Corvane
