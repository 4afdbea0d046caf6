#pragma once

#include <corvane_core/text/String.h>
#include <corvane_core/values/Variant.h>

namespace Corvane
{

/**
    Writes a Variant tree as one line of the system's JSON dialect: "{ " and " }" around objects, "[ " and " ]"
    around arrays, ", " between items, " : " after member names (which are written as stored, never escaped),
    integers with "%i", doubles with "%f" (zero as "0"), strings with only backslashes and double quotes escaped.

    A non-finite double has no text the reader accepts back, so it is written as 0.
*/
class JSONSerializer
{
public:
    static String serialize (Variant const& value);
    static String serializeJSONObject (Variant const& object);
    static String serializeJSONArray (Variant const& array);
};

} // namespace Corvane
