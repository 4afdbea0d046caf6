/*
 * Reads zero-terminated JSON text into Variants by recursive descent. One position, passed by
 * reference, runs through the functions: parseValue chooses by the first character, while
 * parseObject and parseArray hand parseElements a function that reads one element and calls
 * parseValue again. The nesting depth travels down as an argument, and the text cache is shared by
 * the whole run of one Reader. The public functions make a new Reader for a call; parse starts
 * from a String, the others from a CharPointer that they move on. The first failure ends the
 * reading and comes back as a Result with a message.
 */
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONMemberIndex.h>
#include <corvane_core/json/JSONUtils.h>
#include <corvane_core/text/Conversion.h>
#include <corvane_core/text/Encoding.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <cstdint>
#include <cstring>

namespace Corvane
{

namespace
{
// The reader's messages: stored documents are checked against them and the user interface shows them.
char const* const notAValidRoot = "Not a valid JSON root.";
char const* const objectEndOfInput = "Unexpected end-of-input in object declaration";
char const* const expectedTerminatingQuote = "Expected terminating \" char.";
char const* const expectedColon = "Expected ':' char.";
char const* const expectedMember = "Expected object member declaration.";
char const* const arrayEndOfInput = "Unexpected end-of-input in object declaration.";
char const* const expectedArrayEnd = "Expected end of array character ']'.";
char const* const unexpectedValue = "Unexpected value.";
char const* const invalidEscape = "Invalid character escaping sequence.";
char const* const expectedStringEnd = "Expected end of string character '\"'.";
char const* const invalidNumber = "Number format not valid: ";
char const* const tooDeep = "Nesting deeper than 512 levels of objects and arrays.";

static_assert (JSONParser::maxNestingDepth == 512, "the depth message names the limit");

inline Result failure (char const* message)
{
    return Result (false, String (message), 0);
}

// The range 0x09 to 0x0D takes in vertical tab and form feed beside tab, line feed and carriage
// return. The terminator is not whitespace, which is what stops skipWhitespace at the end of the
// text.
inline bool isWhitespace (char c) noexcept
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

inline void skipWhitespace (char const*& p) noexcept
{
    while (isWhitespace (*p))
        ++p;
}

/** Recognises a literal by its first letter; the rest moves the position only when it matches entirely. */
inline void stepOverLiteral (char const*& p, char const* word) noexcept
{
    const size_t n = std::strlen (word);
    // On a mismatch the position stays on the first letter, though parseValue still gives the
    // literal's value. In [tru] the array then finds 't' where a comma or ']' must stand and fails
    // with expectedArrayEnd.
    for (size_t i = 1; i < n; ++i)
        if (p[i] != word[i]) // stops at the first mismatch, so never reads past the terminator
            return;
    p += n;
}

/**
    Short texts of one document (member names above all, which repeat in every preset) made once and shared:
    strings are immutable, so sharing a buffer is invisible to the document's users and saves most allocations.
*/
class TextCache
{
public:
    // A text has one possible entry, chosen by its hash, and replaces whatever other text stood
    // there. Length and bytes are compared before an entry is handed out, so two texts that meet
    // in one entry cost a new String but are not mixed up.
    String get (char const* bytes, long long numBytes)
    {
        if (numBytes > maxCachedBytes)
            return String::parseRawData (bytes, 0, numBytes);
        std::uint32_t h = 2166136261u;
        for (long long i = 0; i < numBytes; ++i)
            h = (h ^ static_cast<unsigned char> (bytes[i])) * 16777619u;
        // The mask works only while numEntries is a power of two: 256 - 1 keeps the low eight bits
        // of h.
        String& entry = entries[h & (numEntries - 1)];
        if (entry.isNull() || entry.getSizeInBytes (false) != numBytes ||
            std::memcmp (entry.getCharPointer(), bytes, static_cast<size_t> (numBytes)) != 0)
            entry = String::parseRawData (bytes, 0, numBytes);
        return entry;
    }

private:
    static constexpr long long maxCachedBytes = 48;
    static constexpr std::uint32_t numEntries = 256;
    String entries[numEntries];
};

/** The reading functions with the current nesting depth (1 inside the root object or array). */
struct Reader
{
    // parseObject, parseArray and parseString start just past the opening character; parseValue
    // and parseNumber start on the value itself.
    Result parseObject (char const*& p, Variant& out, int depth);
    Result parseArray (char const*& p, Variant& out, int depth);
    Result parseValue (char const*& p, Variant& out, int depth);
    Result parseString (char const*& p, Variant& out);
    Result parseNumber (char const*& p, Variant& out);
    /** The members of an object or the elements of an array, after the opening character: readElement
        reads one (from its first character) and the elements are separated by commas up to closing. */
    template <typename ReadElement>
    Result parseElements (char const*& p,
                          Variant& out,
                          char closing,
                          char const* endOfInputMessage,
                          char const* separatorMessage,
                          ReadElement&& readElement);

    TextCache texts;
};

template <typename ReadElement>
Result Reader::parseElements (char const*& p,
                              Variant& out,
                              char closing,
                              char const* endOfInputMessage,
                              char const* separatorMessage,
                              ReadElement&& readElement)
{
    for (;;)
    {
        skipWhitespace (p);
        if (*p == 0)
        {
            out = Variant();
            return failure (endOfInputMessage);
        }
        // Tested before an element is read, so {} and [] give empty containers, and a comma may
        // stand right before the closing character: [1,] holds one element.
        if (*p == closing)
        {
            ++p;
            return Result::OK;
        }

        Result r = readElement();
        if (!r.isOK())
            return r;

        skipWhitespace (p);
        const char next = *p;
        // The position must not pass the terminator. For the text [1 the end is met here and gives
        // separatorMessage; endOfInputMessage is for text that ends after the opening character or
        // after a comma.
        if (next != 0)
            ++p;
        if (next == ',')
            continue;
        if (next == closing)
            return Result::OK;
        out = Variant();
        return failure (separatorMessage);
    }
}

Result Reader::parseObject (char const*& p, Variant& out, int depth)
{
    out = Variant (Variant::objectType);
    // One index for one object, since it must have seen all the members set; a nested object gets
    // its own through the recursion.
    JSONMemberIndex members;
    return parseElements (p, out, '}', objectEndOfInput, expectedMember, [&]() -> Result {
        if (*p != '"')
        {
            out = Variant();
            return failure (expectedMember);
        }

        // The name: raw bytes up to the next double quote, stepping over whole characters.
        char const* nameStart = ++p;
        while (*p != 0 && *p != '"')
            p = Encoding::nextChar (p);
        if (*p == 0)
        {
            out = Variant();
            return failure (expectedTerminatingQuote);
        }
        char const* nameEnd = p++;
        if (nameEnd == nameStart)
        {
            out = Variant();
            return failure (expectedMember);
        }
        // Held as a String of its own, because reading the value below may replace the name's
        // cache entry.
        String name = texts.get (nameStart, nameEnd - nameStart);

        // Whatever stands between the name and the colon is skipped.
        skipWhitespace (p);
        while (*p != 0 && *p != ':')
            p = Encoding::nextChar (p);
        if (*p == 0)
        {
            out = Variant();
            return failure (expectedColon);
        }
        ++p;

        Variant value;
        // The depth goes on unchanged: parseValue adds one when it opens a nested container.
        Result r = parseValue (p, value, depth);
        // A member is stored only once its value is complete. When the value fails, out keeps the
        // members read before it, so callers must go by the Result.
        if (r.isOK())
            members.set (out.objectValue(), name, value);
        return r;
    });
}

Result Reader::parseArray (char const*& p, Variant& out, int depth)
{
    out = Variant (Variant::arrayType);
    return parseElements (p, out, ']', arrayEndOfInput, expectedArrayEnd, [&]() -> Result {
        Variant value;
        Result r = parseValue (p, value, depth);
        if (r.isOK())
        {
            auto& elements = out.arrayValue();
            // Adding a null element and swapping the value into it moves a large nested value into
            // place without copying it.
            elements.add (Variant());
            elements[elements.size() - 1].swapWith (value);
        }
        return r;
    });
}

Result Reader::parseValue (char const*& p, Variant& out, int depth)
{
    skipWhitespace (p);
    switch (*p)
    {
        case '"':
            ++p;
            return parseString (p, out);
        case '{':
        case '[':
            // depth counts the containers already open, so the 512th still opens at depth 511 and
            // the 513th is refused. This bounds the recursion and with it the stack that a deeply
            // nested text can use.
            if (depth >= JSONParser::maxNestingDepth)
            {
                out = Variant();
                return failure (tooDeep);
            }
            return *p++ == '{' ? parseObject (p, out, depth + 1) : parseArray (p, out, depth + 1);
        case '+':
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return parseNumber (p, out);
        case 't':
            stepOverLiteral (p, "true");
            out = true;
            return Result::OK;
        case 'f':
            stepOverLiteral (p, "false");
            out = false;
            return Result::OK;
        case 'n':
            stepOverLiteral (p, "null");
            out = Variant();
            return Result::OK;
        default:
            out = Variant();
            return failure (unexpectedValue);
    }
}

Result Reader::parseString (char const*& p, Variant& out)
{
    char const* start = p;
    char const* q = p;
    bool escaped = false;
    for (;;)
    {
        const char c = *q;
        if (c == 0)
        {
            out = Variant();
            return failure (expectedStringEnd);
        }
        if (c == '\\')
        {
            if (q[1] != '"' && q[1] != '\\')
            {
                out = Variant();
                return failure (invalidEscape);
            }
            // Stepping over both characters keeps an escaped quote from ending the string: in
            // a\"b" the scan goes from offset 1 to 3 and stops at the quote at offset 4.
            q += 2;
            escaped = true;
            continue;
        }
        if (c == '"')
            break;
        q = Encoding::nextChar (q);
    }
    String raw = texts.get (start, q - start);
    p = q + 1;
    out = escaped ? JSONUtils::unescape (raw) : raw;
    return Result::OK;
}

Result Reader::parseNumber (char const*& p, Variant& out)
{
    char const* end = p;
    // The token runs up to whitespace, a comma, a closing bracket or the end, whatever it
    // contains. 12abc is thus judged as a whole and quoted in full in the message, not read as 12
    // with a rest.
    while (*end != 0 && !isWhitespace (*end) && *end != ',' && *end != '}' && *end != ']')
        end = Encoding::nextChar (end);
    const int length = static_cast<int> (end - p);
    // A number beyond the range of a double reads as the nearest finite value (the caller's range check decides).
    if (!Characters::Conversion::isNumber (p, length) && !Characters::Conversion::isBeyondDoubleRange (p, length))
    {
        out = Variant();
        return Result (false, String (invalidNumber) + String::parseRawData (p, 0, length), 0);
    }
    // The spelling chooses the type, not the value: 12 becomes an int, 1.0 and 1e3 become doubles.
    bool isFloating = false;
    for (char const* c = p; c != end; ++c)
        if (*c == '.' || *c == 'e' || *c == 'E')
            isFloating = true;
    // toNumber receives no length, so the token is copied to give it a terminator of its own; in
    // the document other text may follow directly.
    std::string token (p, static_cast<size_t> (length));
    if (isFloating)
        out = Characters::Conversion::toNumber<double> (token.c_str());
    else
        out = Characters::Conversion::toNumber<int> (token.c_str());
    p = end;
    return Result::OK;
}

/** Runs a reader on a CharPointer position, advancing it in place. */
template <typename Function>
Result onPosition (CharPointer& position, Function&& read)
{
    char const* p = position.getData();
    Result r = read (p);
    // Written back on failure as well, so the caller's position shows how far the reading got.
    position.setData (p);
    return r;
}
} // namespace

//======================================================================================================================

Result JSONParser::parse (String const& text, Variant& out)
{
    // Null, empty and blank texts all count as success and give a null Variant.
    char const* p = text.isNull() ? "" : text.getCharPointer();
    skipWhitespace (p);
    if (*p == 0)
    {
        out = Variant();
        return Result::OK;
    }
    // Steps past the opening character, as parseObject expects, and counts the root as depth 1.
    // Reading ends at the root's closing character; what follows it is not looked at.
    if (*p == '{')
        return Reader().parseObject (++p, out, 1);
    if (*p == '[')
        return Reader().parseArray (++p, out, 1);
    // out is not touched for a root that is neither an object nor an array.
    return failure (notAValidRoot);
}

Result JSONParser::parseObject (CharPointer& position, Variant& out)
{
    // The caller must already have moved position past the opening brace; the same holds for the
    // bracket in parseArray and the quote in parseString.
    return onPosition (position, [&] (char const*& p) { return Reader().parseObject (p, out, 1); });
}

Result JSONParser::parseArray (CharPointer& position, Variant& out)
{
    return onPosition (position, [&] (char const*& p) { return Reader().parseArray (p, out, 1); });
}

Result JSONParser::parseValue (CharPointer& position, Variant& out)
{
    // Depth 0 because no container is open yet: one that starts here becomes depth 1, the same
    // limit as for a root read by parse.
    return onPosition (position, [&] (char const*& p) { return Reader().parseValue (p, out, 0); });
}

Result JSONParser::parseString (CharPointer& position, Variant& out)
{
    return onPosition (position, [&] (char const*& p) { return Reader().parseString (p, out); });
}

Result JSONParser::parseNumber (CharPointer& position, Variant& out)
{
    return onPosition (position, [&] (char const*& p) { return Reader().parseNumber (p, out); });
}

} // namespace Corvane
