// Fuzzes the JSON reader of the stored documents: any text must parse or fail without a crash, and whatever it
// reads must survive the writer: read -> write -> read gives the same tree (doubles as their "%f" text reads
// back, zero and non-finite doubles as the integer 0), and writing that again gives the very same text.

#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using Corvane::JSONParser;
using Corvane::JSONSerializer;
using Corvane::String;
using Corvane::Variant;

namespace
{
[[noreturn]] void fail (char const* what)
{
    std::fprintf (stderr, "json_reader: %s\n", what);
    std::abort();
}

bool sameText (String const& a, String const& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return std::strcmp (a.getCharPointer(), b.getCharPointer()) == 0;
}

/** Does `back`, read from the written text of `first`, hold what that text says? */
bool agrees (Variant const& first, Variant const& back)
{
    if (first.isDouble())
    {
        const double d = first.doubleValue();
        if (d == 0.0 || !std::isfinite (d))
            return back.isInteger() && back.intValue() == 0;
        char text[400];
        std::snprintf (text, sizeof (text), "%f", d);
        return back.isDouble() && back.doubleValue() == std::strtod (text, nullptr);
    }
    if (first.getType() != back.getType())
        return false;
    switch (first.getType())
    {
        case Variant::nullType:
            return true;
        case Variant::booleanType:
            return first.boolValue() == back.boolValue();
        case Variant::integerType:
            return first.intValue() == back.intValue();
        case Variant::stringType:
            return sameText (first.stringValue(), back.stringValue());
        case Variant::objectType:
        {
            auto const& a = first.objectValue();
            auto const& b = back.objectValue();
            if (a.size() != b.size())
                return false;
            for (int i = 0; i < a.size(); ++i)
                if (!sameText (a.getNameAt (i), b.getNameAt (i)) || !agrees (a.getVariantAt (i), b.getVariantAt (i)))
                    return false;
            return true;
        }
        case Variant::arrayType:
        {
            auto const& a = first.arrayValue();
            auto const& b = back.arrayValue();
            if (a.size() != b.size())
                return false;
            for (int i = 0; i < a.size(); ++i)
                if (!agrees (a[i], b[i]))
                    return false;
            return true;
        }
        default:
            return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (std::uint8_t const* data, size_t size)
{
    // The reader takes a NUL-terminated text; everything after an embedded NUL is not part of it.
    std::string text (reinterpret_cast<char const*> (data), size);
    Variant first;
    if (!JSONParser::parse (String::parseRawData (text.c_str(), 0, static_cast<long long> (size)), first).isOK())
        return 0;
    if (first.isNull())
        return 0; // an empty or blank text: nothing to write back (the writer's "null" is no document root)
    // Raw text goes through the normalising constructor too, as documents read from files do.
    Variant normalised;
    JSONParser::parse (String (text.c_str()), normalised);

    const String written = JSONSerializer::serialize (first);
    Variant back;
    auto r = JSONParser::parse (written, back);
    if (!r.isOK())
        fail ("the reader refused the writer's text");
    if (!agrees (first, back))
        fail ("read -> write -> read changed the tree");

    const String rewritten = JSONSerializer::serialize (back);
    Variant again;
    if (!JSONParser::parse (rewritten, again).isOK() || !sameText (JSONSerializer::serialize (again), rewritten))
        fail ("writing is not stable after one round");
    return 0;
}
