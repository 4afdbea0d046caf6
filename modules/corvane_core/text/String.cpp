/*
 * Implements an immutable-style text value: a String holds a pointer to a reference-counted buffer
 * and a cached character count, and copies share the buffer. Text given as a C string or
 * std::string is normalised on the way in, while results built here are wrapped by fromBuffer(),
 * which takes the bytes as they are and counts the characters. Editing methods build a new buffer
 * or return the same String when nothing changes. A null String has no buffer and differs from an
 * empty one; the searching, comparing and cutting methods read the buffer directly, so they need a
 * String that is not null.
 */
#include <corvane_core/text/CharPointer.h>
#include <corvane_core/text/CharPointerFactory.h>
#include <corvane_core/text/Conversion.h>
#include <corvane_core/text/Encoding.h>
#include <corvane_core/text/EncodingConverter.h>
#include <corvane_core/text/String.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

namespace Corvane
{

// Process-wide constants, made before any ordinary static object of the program.
__attribute__ ((init_priority (103))) const String String::null;
// Unlike null, this one owns a buffer, so equals() can match it, whereas null equals nothing.
__attribute__ ((init_priority (103))) const String String::empty ("");

namespace
{
/** Byte count of the normalised form of a NUL-terminated text (decode to UTF-32, encode again). */
size_t normalisedSize (char const* text, bool& unchanged) noexcept
{
    size_t bytes = 0;
    char const* p = text;
    unchanged = true;
    while (*p != 0)
    {
        const unsigned char b = static_cast<unsigned char> (*p);
        if (b < 0x80)
        {
            ++p;
            ++bytes;
            continue;
        }
        wchar_t c = 0;
        char const* next = Encoding::decode (p, c);
        // A zero code point, from a byte 0xF8-0xFF or an over-long zero such as C0 80, ends the
        // text here; the rest is dropped.
        if (c == 0)
        {
            unchanged = false;
            break;
        }
        const int size = Encoding::getEncodedSize (c);
        // A lone byte A9 decodes to U+00A9 and needs two bytes (C2 A9), so the size alone shows
        // the change.
        if (size != next - p)
            unchanged = false;
        else
        {
            char encoded[4];
            Encoding::encode (c, encoded);
            // Equal sizes are not enough: E2 82 cut short by the terminator decodes to U+0082,
            // which also takes two bytes, but C2 82.
            if (std::memcmp (encoded, p, static_cast<size_t> (size)) != 0)
                unchanged = false;
        }
        bytes += static_cast<size_t> (size);
        p = next;
    }
    return bytes;
}

// Measures first, then copies the bytes straight over when normalising would not alter them.
// Otherwise the second pass must stop and skip exactly as normalisedSize() did, since the block
// holds just the bytes counted there plus the NUL.
char* normalisedCopy (char const* text)
{
    bool unchanged = true;
    const size_t bytes = normalisedSize (text, unchanged);
    auto* out = static_cast<char*> (std::malloc (bytes + 1));
    if (unchanged)
    {
        std::memcpy (out, text, bytes);
    }
    else
    {
        char* dest = out;
        for (char const* p = text; *p != 0;)
        {
            wchar_t c = 0;
            p = Encoding::decode (p, c);
            if (c == 0)
                break;
            dest += Encoding::encode (c, dest);
        }
    }
    out[bytes] = 0;
    return out;
}

char* copyBytes (char const* text, size_t bytes)
{
    auto* out = static_cast<char*> (std::malloc (bytes + 1));
    std::memcpy (out, text, bytes);
    out[bytes] = 0;
    return out;
}
} // namespace

//======================================================================================================================

String String::fromBuffer (CharPointer* freshBuffer)
{
    // The buffer must not be null and arrives without a reference held for it; the one taken here
    // belongs to s. The count relies on the data ending in a NUL.
    String s;
    s.buffer = freshBuffer;
    s.buffer->incReferenceCount();
    s.numChars = Encoding::countCharacters (freshBuffer->getData());
    return s;
}

// Overwrites buffer without releasing it, so call this only on a String that holds none.
void String::takeNormalised (char const* text)
{
    auto* fresh = new CharPointer (normalisedCopy (text));
    fresh->incReferenceCount();
    buffer = fresh;
    numChars = Encoding::countCharacters (fresh->getData());
}

void String::release() noexcept
{
    if (buffer != nullptr)
        buffer->decReferenceCount();
    // Clearing both fields leaves a null String, so a second call does nothing.
    buffer = nullptr;
    numChars = 0;
}

String::String (char const* text)
{
    if (text != nullptr)
        takeNormalised (text);
}

// Going through c_str() ends the text at the first NUL inside the std::string.
String::String (std::string const& text)
    : String (text.c_str())
{
}

String::String (String const& other) noexcept
    : buffer (other.buffer)
    , numChars (other.numChars)
{
    if (buffer != nullptr)
        buffer->incReferenceCount();
}

String::String (String&& other) noexcept
    : buffer (other.buffer)
    , numChars (other.numChars)
{
    // The source becomes a null String, so its destructor does not drop the reference that moved
    // here.
    other.buffer = nullptr;
    other.numChars = 0;
}

String::~String()
{
    release();
}

String& String::operator= (String const& other) noexcept
{
    // Strings already sharing a buffer skip the count changes. Otherwise the new reference is
    // taken before the old one is dropped.
    if (this != &other && buffer != other.buffer)
    {
        if (other.buffer != nullptr)
            other.buffer->incReferenceCount();
        release();
        buffer = other.buffer;
    }
    numChars = other.numChars;
    return *this;
}

String& String::operator= (String&& other) noexcept
{
    // On self-assignment release() would clear the buffer about to be taken. Two different Strings
    // on one buffer are fine, since the other's reference keeps it alive.
    if (this != &other)
    {
        release();
        buffer = other.buffer;
        numChars = other.numChars;
        other.buffer = nullptr;
        other.numChars = 0;
    }
    return *this;
}

String& String::operator= (char const* text)
{
    // Covers assigning a String's own text and assigning null to a null String.
    if (text == getCharPointer())
        return *this;
    // Copied before the old buffer is released, so text may point into the middle of this String's
    // own bytes.
    String replacement (text);
    return *this = std::move (replacement);
}

//======================================================================================================================

String::String (int value, char const* format)
{
    *this = fromBuffer (CharPointerFactory::createFromNumber (value, format));
}

String::String (double value, char const* format)
{
    *this = fromBuffer (CharPointerFactory::createFromNumber (value, format));
}

String::String (bool value, bool asText)
{
    *this = fromBuffer (CharPointerFactory::createFromBoolean (value, asText));
}

String String::valueOf (int value, char const* format)
{
#if CORVANE_CIRCUIT_LIBRARY_COPY
    // The circuit library's copy prints every integer with "%d", whatever its callers ask for.
    format = "%d";
#endif
    return String (value, format);
}

String String::valueOf (unsigned int value, char const* format)
{
    return fromBuffer (CharPointerFactory::createFromNumber (value, format));
}

// Calls the constructor rather than valueOf (double), so the caller's format holds under
// CORVANE_CIRCUIT_LIBRARY_COPY too.
String String::valueOf (float value, char const* format)
{
    return String (static_cast<double> (value), format);
}

String String::valueOf (double value, char const* format)
{
#if CORVANE_CIRCUIT_LIBRARY_COPY
    // The circuit library's copy prints every double with "%f" (zero still as "0"), whatever its callers ask for.
    format = "%f";
#endif
    return String (value, format);
}

// A leading number is enough: "12abc" gives 12 and "abc" gives 0. The reader takes the length of
// the text first, so the String must not be null.
int String::toInteger() const
{
    return Characters::Conversion::toNumber<int> (getCharPointer());
}

// "3.5" takes the from_chars shortcut, while " 3.5" goes through the stream because of its space;
// both give 3.5. Needs a String that is not null.
double String::toDouble() const
{
    return Characters::Conversion::toNumber<double> (getCharPointer());
}

//======================================================================================================================

String String::parseChar (wchar_t codePoint)
{
    // The terminator is requested because the block becomes the buffer unchanged, and fromBuffer()
    // counts up to a NUL.
    auto block = EncodingConverter<UTF8>::convertSingleChar (codePoint, true);
    if (block.data == nullptr)
        return empty;
    return fromBuffer (new CharPointer (block.data));
}

// begin and end are byte offsets, end exclusive, and end must not be below begin because the
// difference becomes a size_t. The data needs no terminator, but a NUL inside the range ends the
// text: five bytes "ab", NUL, "cd" give "ab". The bytes are not normalised.
String String::parseRawData (char const* data, long long begin, long long end)
{
    char const* from = data + begin;
    const size_t available = static_cast<size_t> (end - begin);
    auto const* nul = static_cast<char const*> (std::memchr (from, 0, available));
    const size_t bytes = nul != nullptr ? static_cast<size_t> (nul - from) : available;
    return fromBuffer (new CharPointer (copyBytes (from, bytes)));
}

String String::parseRawData (unsigned char const* data, long long begin, long long end)
{
    return parseRawData (reinterpret_cast<char const*> (data), begin, end);
}

std::string String::toStdString() const
{
    return buffer != nullptr ? std::string (buffer->getData()) : std::string();
}

//======================================================================================================================

char const* String::getCharPointer() const noexcept
{
    return buffer != nullptr ? buffer->getData() : nullptr;
}

long long String::getSizeInBytes (bool includeTerminator) const noexcept
{
    if (buffer == nullptr)
        return 0;
    return buffer->size (includeTerminator);
}

wchar_t String::charAt (long long index) const noexcept
{
    return buffer != nullptr ? buffer->charAt (index) : 0;
}

// Multiplies by 31 and adds each byte, in unsigned arithmetic so that overflow wraps: "ab" gives
// 97 * 31 + 98 = 3105. Bytes from 0x80 up count as negative, so C3 adds -61. Null and empty both
// hash to 0.
int String::hashCode() const noexcept
{
    unsigned int h = 0;
    if (buffer == nullptr)
        return 0;
    for (char const* p = buffer->getData(); *p != 0; ++p)
        h = h * 31u + static_cast<unsigned int> (static_cast<int> (static_cast<signed char> (*p)));
    return static_cast<int> (h);
}

bool String::equals (String const& other) const noexcept
{
    // Tested before the buffer comparison, so two null Strings are not equal either.
    if (buffer == nullptr || other.buffer == nullptr)
        return false;
    return buffer == other.buffer || std::strcmp (buffer->getData(), other.buffer->getData()) == 0;
}

bool String::equalsIgnoreCase (String const& other) const
{
    // toLowerCase() needs a buffer, so null has to be ruled out first.
    if (buffer == nullptr || other.buffer == nullptr)
        return false;
    return toLowerCase().equals (other.toLowerCase());
}

// Skips from characters of this String only, then compares bytes: "xabc" from 1 against "abc"
// gives 0. A from past the end compares an empty tail.
int String::compareTo (String const& other, long long from) const noexcept
{
    const int r = std::strcmp (Encoding::advance (buffer->getData(), from), other.buffer->getData());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int String::compareToIgnoreCase (String const& other) const
{
    return toLowerCase().compareTo (other.toLowerCase(), 0);
}

bool String::startsWith (String const& other, long long from) const noexcept
{
    char const* o = other.buffer->getData();
    // Limiting the comparison to the bytes of other lets this text go on after the match; an empty
    // other matches.
    return std::strncmp (Encoding::advance (buffer->getData(), from), o, std::strlen (o)) == 0;
}

bool String::endsWith (String const& other) const noexcept
{
    const long long m = other.numChars;
    if (m > numChars)
        return false;
    // Skips to the last m characters and compares up to the terminator: for "hello" and "lo", 5 -
    // 2 = 3 steps leave "lo".
    return std::strcmp (Encoding::advance (buffer->getData(), numChars - m), other.buffer->getData()) == 0;
}

bool String::startsWithChar (wchar_t c) const noexcept
{
    if (numChars <= 0)
        return false;
    // encode() writes at most four bytes and no NUL; the zeroed fifth byte ends the text for the
    // string functions below.
    char encoded[5] = {};
    if (Encoding::encode (c, encoded) == 0)
        return false;
    return std::strncmp (buffer->getData(), encoded, std::strlen (encoded)) == 0;
}

bool String::endsWithChar (wchar_t c) const noexcept
{
    if (numChars <= 0)
        return false;
    char encoded[5] = {};
    if (Encoding::encode (c, encoded) == 0)
        return false;
    return std::strcmp (Encoding::advance (buffer->getData(), numChars - 1), encoded) == 0;
}

// Positions going in and coming out are character indexes, and callers here treat a negative
// result as not found.
long long String::indexOf (String const& other, long long from) const noexcept
{
    return CharPointer::indexOf (buffer->getData(), numChars, other.buffer->getData(), other.numChars, from);
}

long long String::lastIndexOf (String const& other) const noexcept
{
    return CharPointer::lastIndexOf (buffer->getData(), numChars, other.buffer->getData(), other.numChars,
                                     numChars - 1);
}

bool String::contains (String const& other, long long from) const noexcept
{
    return indexOf (other, from) >= 0;
}

bool String::contains (wchar_t c, long long from) const noexcept
{
    char encoded[5] = {};
    if (Encoding::encode (c, encoded) == 0)
        return false;
    // The encoded bytes form a pattern of one character, however many bytes it takes.
    return CharPointer::indexOf (buffer->getData(), numChars, encoded, 1, from) >= 0;
}

//======================================================================================================================

String String::substring (long long begin, long long end) const
{
    char const* text = buffer->getData();
    char const* from = Encoding::advance (text, begin);
    // The second walk starts at from, so it needs only the difference: substring (1, 3) of "hello"
    // walks 1, then 2 characters and gives "el". Negative bounds count as 0, an end at or before
    // begin gives an empty text, and an end past the text stops at the terminator.
    char const* to = Encoding::advance (from, (end < 0 ? 0 : end) - (begin < 0 ? 0 : begin));
    return fromBuffer (new CharPointer (copyBytes (from, static_cast<size_t> (to - from))));
}

String String::substring (long long begin) const
{
    char const* from = Encoding::advance (buffer->getData(), begin);
    return fromBuffer (new CharPointer (copyBytes (from, std::strlen (from))));
}

String String::substringToFirstOccurrenceOf (String const& other, bool includeIt) const
{
    const long long i = indexOf (other, 0);
    if (i < 0)
        return *this;
    // For "key=value" and "=", i is 3, giving "key", or "key=" with includeIt.
    return substring (0, includeIt ? i + other.length() : i);
}

String String::trim (wchar_t c) const
{
    const long long n = numChars;
    long long start = 0;
    if (n >= 2)
        while (start < n - 1 && charAt (start) == c)
            ++start;
    long long end = n;
    while (end > start && charAt (end - 1) == c)
        --end;
    return substring (start, end);
}

String String::trim (String const& pattern) const
{
    // An empty pattern would match at the start forever without shortening the result. A null
    // pattern also leaves here.
    if (pattern.numChars <= 0)
        return *this;
    String result (*this);
    // Removes whole copies of the pattern, first in front, then behind: "ababxab" without "ab"
    // becomes "abxab", "xab", then "x".
    while (result.numChars > 0 && result.startsWith (pattern, 0))
        result = result.substring (pattern.numChars);
    while (pattern.numChars <= result.numChars && result.endsWith (pattern))
        result = result.substring (0, result.numChars - pattern.numChars);
    return result;
}

// Replacements are never searched again, so replacing "a" by "aa" ends. Replacing "X" by "--" in
// "aXbXc" copies "a", handles the match found by indexOf(), then scans on from "b" and gives
// "a--b--c". When there is something to replace, replacement must not be null.
String String::replaceAll (String const& pattern, String const& replacement) const
{
    long long i = indexOf (pattern, 0);
    if (i < 0 || pattern.equals (replacement))
        return *this;

    // One left-to-right pass with the same matching rule as indexOf: an occurrence starts where the pattern's
    // bytes follow; a match of the first byte that no longer fits in the remaining characters ends the search.
    char const* text = buffer->getData();
    char const* patternBytes = pattern.buffer->getData();
    char const* replacementBytes = replacement.buffer->getData();
    const size_t patternSize = std::strlen (patternBytes);
    const size_t replacementSize = std::strlen (replacementBytes);
    const long long m = pattern.numChars;

    std::string out;
    out.reserve (std::strlen (text) + replacementSize);
    char const* p = Encoding::advance (text, i);
    out.append (text, static_cast<size_t> (p - text));
    out.append (replacementBytes, replacementSize);
    p = Encoding::advance (p, m);
    // The character position of p; every step below moves both together, as the test of the
    // remaining length depends on it.
    long long index = i + m;
    while (*p != 0)
    {
        if (*p == patternBytes[0])
        {
            if (std::strncmp (p, patternBytes, patternSize) == 0)
            {
                out.append (replacementBytes, replacementSize);
                p = Encoding::advance (p, m);
                index += m;
                continue;
            }
            if (m > numChars - index)
                break;
        }
        // Copies a whole character, so the search does not resume on its inner bytes.
        char const* next = Encoding::nextChar (p);
        out.append (p, static_cast<size_t> (next - p));
        p = next;
        ++index;
    }
    // Adds what is left after an early break; at the normal end p is at the terminator and this
    // adds nothing.
    out.append (p);
    return fromBuffer (new CharPointer (copyBytes (out.data(), out.size())));
}

String String::toLowerCase() const
{
    return fromBuffer (buffer->cloneToLowerCase());
}

String String::concat (String const& other) const
{
    // Also covers a null other, so its buffer can be read below. Null joined with nothing stays
    // null.
    if (other.numChars <= 0)
        return *this;
    char const* a = buffer != nullptr ? buffer->getData() : "";
    char const* b = other.buffer->getData();
    const size_t na = std::strlen (a);
    const size_t nb = std::strlen (b);
    auto* out = static_cast<char*> (std::malloc (na + nb + 1));
    std::memcpy (out, a, na);
    // The extra byte copies the terminator of b.
    std::memcpy (out + na, b, nb + 1);
    return fromBuffer (new CharPointer (out));
}

String String::concat (char const* other) const
{
    return concat (String (other));
}

// Null is treated differently on each side: "a" plus null gives "a<null>", while null plus "a"
// gives "a".
String String::operator+ (String const& other) const
{
    if (other.isNull())
        return concat ("<null>");
    return concat (other);
}

// A null pointer adds nothing here, unlike a null String, because it reaches concat() with no
// characters.
String String::operator+ (char const* other) const
{
    return concat (String (other));
}

std::ostream& operator<< (std::ostream& stream, String const& text)
{
    // A null character pointer must not be passed to a stream, so null gets the same text as in
    // operator+.
    if (text.isNull())
        return stream << "<null>";
    return stream << text.getCharPointer();
}

} // namespace Corvane
