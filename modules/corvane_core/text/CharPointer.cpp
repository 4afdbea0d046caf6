/*
 * Searches, measures, edits and lower-cases the UTF-8 bytes of a string buffer. Callers give and
 * receive character indices, which Encoding translates by walking the text, while the comparisons
 * themselves work on bytes. The member searches count the characters of both texts and hand over
 * to the static versions, which callers with known counts can use directly.
 */
#include <corvane_core/text/CharCaseMapper.h>
#include <corvane_core/text/CharPointer.h>
#include <corvane_core/text/Encoding.h>

#include <cstdlib>
#include <cstring>

namespace Corvane
{

char const* CharPointer::operator[] (long long index) const noexcept
{
    return Encoding::advance (data, index);
}

char const* CharPointer::operator[] (int index) const noexcept
{
    return Encoding::advance (data, index);
}

bool CharPointer::operator== (CharPointer const& other) const noexcept
{
    return data == other.data;
}

long long CharPointer::lastIndexOf (CharPointer const& other) const noexcept
{
    const long long n = Encoding::countCharacters (data);
    return lastIndexOf (data, n, other.data, Encoding::countCharacters (other.data), n - 1);
}

long long CharPointer::lastIndexOf (CharPointer const& other, long long lastIndex) const noexcept
{
    return lastIndexOf (data, Encoding::countCharacters (data), other.data, Encoding::countCharacters (other.data),
                        lastIndex);
}

long long CharPointer::indexOfLastChar() const noexcept
{
    return Encoding::countCharacters (data) - 1;
}

wchar_t CharPointer::charAt (long long index) const noexcept
{
    return Encoding::charAt (Encoding::advance (data, index));
}

long long CharPointer::size (bool includeTerminator) const noexcept
{
    return static_cast<long long> (std::strlen (data)) + (includeTerminator ? 1 : 0);
}

void CharPointer::clear() noexcept
{
    // Forgetting the pointer makes a second clear() harmless. It must not run on borrowed bytes,
    // which free() does not own.
    std::free (data);
    data = nullptr;
}

bool CharPointer::equals (CharPointer const& other) const noexcept
{
    return std::strcmp (data, other.data) == 0;
}

long long CharPointer::indexOf (CharPointer const& other, long long from) const noexcept
{
    return indexOf (data, Encoding::countCharacters (data), other.data, Encoding::countCharacters (other.data), from);
}

long long CharPointer::indexOf (char const* text, long long n, char const* other, long long m, long long from) noexcept
{
    // An empty pattern is never found, not even at the start position.
    if (from >= n || m > n || m == 0)
        return -1;
    const char first = other[0];
    const size_t otherBytes = std::strlen (other);
    char const* p = Encoding::advance (text, from);
    for (long long i = from < 0 ? 0 : from; i < n && *p != 0; ++i)
    {
        // Comparing one byte first avoids a strncmp at most positions; a negative start has been
        // treated as 0.
        if (*p == first)
        {
            if (std::strncmp (p, other, otherBytes) == 0)
                return i;
            // Too few characters remain for a match here or later: with n = 5 and m = 3, a failed
            // comparison at i = 3 ends the search.
            if (m > n - i)
                return -1;
        }
        p = Encoding::nextChar (p);
    }
    return -1;
}

long long CharPointer::lastIndexOf (char const* text, long long n, char const* other, long long m,
                                    long long lastIndex) noexcept
{
    // Clamps the limit to the last character; a negative limit or an empty text leaves e below 0
    // and finds nothing.
    const long long e = lastIndex < n - 1 ? lastIndex : n - 1;
    if (m > n || e < 0 || m == 0)
        return -1;
    const wchar_t firstCodePoint = Encoding::charAt (other);
    const size_t otherBytes = std::strlen (other);
    long long found = -1;
    char const* p = text;
    // Walks forwards and lets each match overwrite the one before, so the last one remains.
    for (long long j = 0; j <= e && *p != 0; ++j)
    {
        if (Encoding::charAt (p) == firstCodePoint)
        {
            // The whole match must end by character e. For "abc" in "abcabc" with e = 4, the start
            // at 3 gives 6 > 5 and stops, leaving 0 as the result; with e = 5 it gives 3.
            if (j + m > e + 1)
                break;
            if (std::strncmp (p, other, otherBytes) == 0)
                found = j;
        }
        p = Encoding::nextChar (p);
    }
    return found;
}

void CharPointer::replace (CharPointer const& pattern, CharPointer const& replacement, long long from)
{
    if (data == nullptr || *data == 0 || *pattern.data == 0 || pattern.equals (replacement))
        return;
    const long long index = indexOf (pattern, from);
    if (index < 0)
        return;
    // Kept as an offset, not a pointer, because realloc may move the block.
    const size_t offset = static_cast<size_t> (Encoding::advance (data, index) - data);
    const size_t total = std::strlen (data);
    const size_t patternBytes = std::strlen (pattern.data);
    const size_t replacementBytes = std::strlen (replacement.data);
    const size_t tailStart = offset + patternBytes;
    const size_t tailBytes = total - tailStart + 1; // through the terminator
    const size_t newTotal = total - patternBytes + replacementBytes;

    // Growing must come before the tail moves, or the tail would land outside the block. Replacing
    // "b" by "xyz" in "abcd" enlarges the block to 7 bytes, then moves "cd" and its terminator
    // from offset 2 to 4.
    if (replacementBytes > patternBytes)
    {
        data = static_cast<char*> (std::realloc (data, newTotal + 1));
        std::memmove (data + offset + replacementBytes, data + tailStart, tailBytes);
    }
    else if (replacementBytes < patternBytes)
    {
        // When shrinking, the tail moves first, since realloc cuts off the end of the block.
        std::memmove (data + offset + replacementBytes, data + tailStart, tailBytes);
        data = static_cast<char*> (std::realloc (data, newTotal + 1));
    }
    std::memcpy (data + offset, replacement.data, replacementBytes);
}

CharPointer* CharPointer::cloneToLowerCase() const
{
    // Decode, map and encode in one pass; a code point 0 (an over-long NUL, a lead byte 0xF8-0xFF) ends the text.
    size_t bytes = 0;
    // The first pass only measures, as a lower-case form may need a different number of bytes than
    // its original.
    for (char const* p = data; *p != 0;)
    {
        wchar_t c = 0;
        p = Encoding::decode (p, c);
        if (c == 0)
            break;
        const wchar_t lower = CharCaseMapper::toLowerCase (c);
        bytes += static_cast<size_t> (Encoding::getEncodedSize (lower != 0 ? lower : c));
    }
    // The extra zeroed byte is the terminator.
    auto* out = static_cast<char*> (std::calloc (bytes + 1, 1));
    char* dest = out;
    for (char const* p = data; *p != 0;)
    {
        wchar_t c = 0;
        p = Encoding::decode (p, c);
        if (c == 0)
            break;
        const wchar_t lower = CharCaseMapper::toLowerCase (c);
        // This pass must choose the same code points as the measuring pass, or the output would
        // not fit. Keeping c when the mapping gives 0 avoids ending the text early.
        dest += Encoding::encode (lower != 0 ? lower : c, dest);
    }
    return new CharPointer (out);
}

} // namespace Corvane
