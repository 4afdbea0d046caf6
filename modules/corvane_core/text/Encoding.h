#pragma once

namespace Corvane
{

/**
    UTF-8 character machinery: the lead-byte table, the character walk every index operation of the string
    API uses, the decoding rule by which the system reads characters, and the validity test.

    The walk moves from a lead byte over 1 + getNumTrailingBytes(lead) bytes without looking at them,
    except that it never steps over a terminating NUL: a character cut short by the end of the text ends there.
*/
class Encoding
{
public:
    /** Number of bytes that follow a lead byte in its character (0 to 5), from the 256-entry table. */
    static inline int getNumTrailingBytes (char leadByte) noexcept
    {
        const unsigned char b = static_cast<unsigned char> (leadByte);
        if (b < 0xC0)
            return 0;
        if (b < 0xE0)
            return 1;
        if (b < 0xF0)
            return 2;
        if (b < 0xF8)
            return 3;
        if (b < 0xFC)
            return 4;
        return 5;
    }

    /** Steps over one character starting at p (which must not point at the terminator). */
    static inline char const* nextChar (char const* p) noexcept
    {
        int t = getNumTrailingBytes (*p);
        ++p;
        while (t-- > 0 && *p != 0)
            ++p;
        return p;
    }

    /** Walks n characters from p (n of 0 or below: p itself), stopping at the terminator. */
    static char const* advance (char const* p, long long n) noexcept;

    /** Number of characters of a NUL-terminated text, counted by the walk. */
    static long long countCharacters (char const* p) noexcept;

    /**
        Decodes the character at p the way the UTF-32 converter reads it (a lone byte 0x80-0xBF is the code point
        of that value, a byte 0xF8-0xFF gives 0) and returns where the converter moves on.
    */
    static char const* decode (char const* p, wchar_t& codePoint) noexcept;

    /** Decoding at a character index: as decode(), but a byte 0x00-0xBF comes back as a signed byte. */
    static wchar_t charAt (char const* p) noexcept;

    /** Number of UTF-8 bytes of a code point (1 to 4), or 0 when it has no encoding (above 0x10FFFF). */
    static int getEncodedSize (wchar_t c) noexcept;

    /** Writes the UTF-8 form of c to dest (which has room for 4 bytes); returns the number of bytes written. */
    static int encode (wchar_t c, char* dest) noexcept;

    /**
        UTF-8 validity of numBytes bytes. Stray continuation bytes, over-long forms and surrogates pass; a lead byte
        0xF8-0xFF, a missing or malformed continuation byte, or a value above 0x10FFFF fail. When
        nulMustBeLast is true a NUL byte is accepted only as the very last byte.
    */
    static bool isValid (char const* data, int numBytes, bool nulMustBeLast) noexcept;
};

} // namespace Corvane
