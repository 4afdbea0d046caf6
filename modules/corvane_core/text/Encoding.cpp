/*
 * Walks, decodes, encodes and checks UTF-8 held as plain bytes, keeping no state between calls.
 * Positions are counted in characters, and nextChar() sets the step for advance(),
 * countCharacters() and the sequences that gather() decodes. getEncodedSize() and encode() share
 * their bounds, so a caller can size a block with one and fill it with the other.
 */
#include <corvane_core/text/Encoding.h>

namespace Corvane
{

char const* Encoding::advance (char const* p, long long n) noexcept
{
    while (n > 0 && *p != 0)
    {
        p = nextChar (p);
        --n;
    }
    return p;
}

long long Encoding::countCharacters (char const* p) noexcept
{
    long long n = 0;
    // Plain ASCII runs are the common case: count them without the table.
    for (;;)
    {
        const unsigned char b = static_cast<unsigned char> (*p);
        if (b == 0)
            return n;
        if (b < 0xC0)
            ++p;
        else
            p = nextChar (p);
        ++n;
    }
}

// Shifts in six bits per continuation byte: C3 A9 gives (3 << 6) | 0x29 = 0xE9. The loop ends at
// the first byte of another kind, a NUL included, so nothing past the terminator is read. The step
// still follows the lead byte, so p may pass over a byte that was not gathered.
static inline wchar_t gather (char const*& p, int t, wchar_t value) noexcept
{
    char const* q = p + 1;
    for (int i = 0; i < t; ++i)
    {
        const unsigned char c = static_cast<unsigned char> (q[i]);
        if ((c & 0xC0) != 0x80)
            break;
        value = static_cast<wchar_t> ((value << 6) | (c & 0x3F));
    }
    p = Encoding::nextChar (p);
    return value;
}

char const* Encoding::decode (char const* p, wchar_t& codePoint) noexcept
{
    const unsigned char b = static_cast<unsigned char> (*p);
    if (b < 0xC0)
    {
        codePoint = b;
        return p + (b != 0 ? 1 : 0);
    }
    if (b < 0xE0)
        codePoint = gather (p, 1, b & 0x1F);
    else if (b < 0xF0)
        codePoint = gather (p, 2, b & 0x0F);
    else if (b < 0xF8)
        codePoint = gather (p, 3, b & 0x07);
    else
    {
        // Moves one byte, where nextChar() would step over up to six, so decoding such a text can
        // take more steps than countCharacters() reports.
        codePoint = 0;
        return p + 1;
    }
    return p;
}

wchar_t Encoding::charAt (char const* p) noexcept
{
    const unsigned char b = static_cast<unsigned char> (*p);
    if (b < 0xC0)
        return static_cast<wchar_t> (static_cast<signed char> (b));
    wchar_t c = 0;
    decode (p, c);
    return c;
}

int Encoding::getEncodedSize (wchar_t c) noexcept
{
    if (c <= 0x7F)
        return 1;
    if (c <= 0x7FF)
        return 2;
    if (c <= 0xFFFF)
        return 3;
    if (c <= 0x10FFFF)
        return 4;
    return 0;
}

// Writes no terminator. U+20AC becomes E2 82 AC: 2 from the top bits, then two groups of six.
int Encoding::encode (wchar_t c, char* dest) noexcept
{
    if (c <= 0x7F)
    {
        dest[0] = static_cast<char> (c & 0x7F);
        return 1;
    }
    if (c <= 0x7FF)
    {
        dest[0] = static_cast<char> (0xC0 | (c >> 6));
        dest[1] = static_cast<char> (0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF)
    {
        dest[0] = static_cast<char> (0xE0 | (c >> 12));
        dest[1] = static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        dest[2] = static_cast<char> (0x80 | (c & 0x3F));
        return 3;
    }
    if (c <= 0x10FFFF)
    {
        dest[0] = static_cast<char> (0xF0 | (c >> 18));
        dest[1] = static_cast<char> (0x80 | ((c >> 12) & 0x3F));
        dest[2] = static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        dest[3] = static_cast<char> (0x80 | (c & 0x3F));
        return 4;
    }
    return 0;
}

bool Encoding::isValid (char const* data, int numBytes, bool nulMustBeLast) noexcept
{
    if (numBytes <= 0)
        return true;
    auto const* p = reinterpret_cast<unsigned char const*> (data);
    int pos = 0;
    while (pos < numBytes)
    {
        const unsigned char b = p[pos];
        const int remaining = numBytes - pos;
        // Ends the check at the first NUL; with nulMustBeLast false the bytes behind it are not
        // looked at.
        if (b == 0)
            return !nulMustBeLast || remaining == 1;
        if (b < 0xC0)
        {
            ++pos;
            continue;
        }
        if (b >= 0xF8)
            return false;
        const int need = b < 0xE0 ? 1 : (b < 0xF0 ? 2 : 3);
        // Must come before the loop below, which reads need bytes past the lead.
        if (remaining - 1 < need)
            return false;
        long value = b < 0xE0 ? (b & 0x1F) : (b < 0xF0 ? (b & 0x0F) : (b & 0x07));
        for (int i = 1; i <= need; ++i)
        {
            const unsigned char c = p[pos + i];
            if ((c & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (c & 0x3F);
        }
        // Three-byte forms end at 0xFFFF, so only four-byte ones can exceed the limit: F4 90 80 80
        // gives 0x110000.
        if (need == 3 && value > 0x10FFFF)
            return false;
        pos += 1 + need;
    }
    return true;
}

} // namespace Corvane
