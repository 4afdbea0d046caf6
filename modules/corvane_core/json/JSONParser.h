#pragma once

#include <corvane_core/text/CharPointer.h>
#include <corvane_core/values/Result.h>
#include <corvane_core/values/Variant.h>

namespace Corvane
{

/**
    Reads the JSON dialect of the system's stored documents into a Variant tree.

    The root must be an object or an array (text after it is ignored); member names are taken raw, up to the
    next double quote; only the escapes \" and \\ are accepted in strings; whatever stands between a member name
    and its colon is skipped; trailing commas are accepted; the literals true, false and null are recognised by
    their first letters; a number beyond the range of a double reads as the nearest finite value (the reader of the
    document checks ranges). Reading takes time in proportion to the text, whatever names it holds (at worst
    times the logarithm of an object's size): the names of a large object are indexed while it is read
    (JSONMemberIndex; a repeated name keeps its first place and takes the last value). A failure ends the parse
    with one of a fixed set of messages (stored documents and the user interface depend on their wording).
    Nesting deeper than maxNestingDepth objects and arrays is refused rather than exhausting the stack.

    The parse functions below the entry point take the reading position (a CharPointer over the text, advanced in
    place) and the variant to fill.
*/
class JSONParser
{
public:
    /** Most object and array levels a document may nest. */
    static constexpr int maxNestingDepth = 512;

    /** Parses a whole document. An empty or all-whitespace text gives success and a null variant. */
    static Result parse (String const& text, Variant& out);

    /** Entered just after the opening brace. */
    static Result parseObject (CharPointer& position, Variant& out);

    /** Entered just after the opening bracket. */
    static Result parseArray (CharPointer& position, Variant& out);

    /** Entered at (or before white space preceding) the first character of a value. */
    static Result parseValue (CharPointer& position, Variant& out);

    /** Entered just after the opening double quote. */
    static Result parseString (CharPointer& position, Variant& out);

    /** Entered at the first character of the number. */
    static Result parseNumber (CharPointer& position, Variant& out);
};

} // namespace Corvane
