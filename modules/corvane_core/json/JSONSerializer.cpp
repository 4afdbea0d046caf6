#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/json/JSONUtils.h>
#include <corvane_core/text/CLocale.h>
#include <corvane_core/text/StringBuilder.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <cmath>
#include <cstdio>

namespace Corvane
{

namespace
{
void write (StringBuilder& out, Variant const& value);

void writeObject (StringBuilder& out, Variant const& object)
{
    out.appendBytes ("{ ", 2);
    auto const& members = object.objectValue().getProperties();
    bool first = true;
    for (int i = 0; i < members.size(); ++i)
    {
        // A member without a name has no text the reader accepts ("" fails the whole document), so it is left out.
        String const& name = members[i].getName();
        if (name.isNullOrEmpty())
            continue;
        if (!first)
            out.appendBytes (", ", 2);
        first = false;
        // Member names are written as stored, never escaped.
        out.appendBytes ("\"", 1).append (name).appendBytes ("\" : ", 4);
        write (out, members[i].getVariant());
    }
    out.appendBytes (" }", 2);
}

void writeArray (StringBuilder& out, Variant const& array)
{
    out.appendBytes ("[ ", 2);
    auto const& elements = array.arrayValue();
    for (int i = 0; i < elements.size(); ++i)
    {
        if (i > 0)
            out.appendBytes (", ", 2);
        write (out, elements[i]);
    }
    out.appendBytes (" ]", 2);
}

void write (StringBuilder& out, Variant const& value)
{
    switch (value.getType())
    {
        case Variant::booleanType:
            out.append (value.boolValue() ? "true" : "false");
            break;
        case Variant::integerType:
        {
            char text[16];
            const int n = std::snprintf (text, sizeof (text), "%i", value.intValue());
            out.appendBytes (text, n);
            break;
        }
        case Variant::doubleType:
        {
            // "nan" and "inf" would make a document its own reader refuses: a non-finite value is written as 0.
            // Zero of either sign is written "0", like every number text of the system.
            const double d = value.doubleValue();
            if (d == 0.0 || !std::isfinite (d))
            {
                out.appendBytes ("0", 1);
                break;
            }
            char text[400]; // "%f" of the largest finite double needs 316 bytes
            int n = 0;
            {
                CLocale::Scope cLocale;
                n = std::snprintf (text, sizeof (text), "%f", d);
            }
            if (n > 0 && n < static_cast<int> (sizeof (text)))
                out.appendBytes (text, n);
            else
                out.append (String (d, "%f"));
            break;
        }
        case Variant::stringType:
            if (value.stringValue().isNull())
                out.append ("null");
            else
                out.appendBytes ("\"", 1).append (JSONUtils::escape (value.stringValue())).appendBytes ("\"", 1);
            break;
        case Variant::objectType:
            writeObject (out, value);
            break;
        case Variant::arrayType:
            writeArray (out, value);
            break;
        default:
            out.append ("null");
            break;
    }
}

/** The builder's bytes as they are (every piece is already a string's own text). */
String toText (StringBuilder const& builder)
{
    return String::parseRawData (builder.getData(), 0, builder.getNumBytesWritten());
}
} // namespace

String JSONSerializer::serialize (Variant const& value)
{
    StringBuilder out;
    write (out, value);
    return toText (out);
}

String JSONSerializer::serializeJSONObject (Variant const& object)
{
    StringBuilder out;
    writeObject (out, object);
    return toText (out);
}

String JSONSerializer::serializeJSONArray (Variant const& array)
{
    StringBuilder out;
    writeArray (out, array);
    return toText (out);
}

} // namespace Corvane
