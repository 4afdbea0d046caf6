#pragma once

#include <corvane_core/text/EncodingType.h>

namespace Corvane
{

template <EncodingType targetEncoding>
class EncodingConverter;

/** A block returned by a converter; the caller releases it with free(). */
template <typename CharType>
struct ConvertedBlock
{
    CharType* data;
};

/** Decoding UTF-8 into UTF-32. */
template <>
class EncodingConverter<UTF32>
{
public:
    /**
        A calloc'ed UTF-32 text (code points followed by a 0) decoded from NUL-terminated UTF-8 by the system's
        reading rule: a lone byte 0x80-0xBF is read as U+0080-U+00BF, a short sequence keeps the bits gathered so
        far, a byte 0xF8-0xFF reads as 0.
    */
    static ConvertedBlock<wchar_t> convert (char const* utf8);
};

/** Encoding UTF-32 into UTF-8. */
template <>
class EncodingConverter<UTF8>
{
public:
    /** A calloc'ed UTF-8 text encoded from UTF-32 up to its first 0; values above 0x10FFFF are left out. */
    static ConvertedBlock<char> convert (wchar_t const* utf32);

    /** A malloc'ed block with the 1 to 4 bytes of one code point (plus a NUL when asked), or null above 0x10FFFF. */
    static ConvertedBlock<char> convertSingleChar (wchar_t c, bool addTerminator);
};

} // namespace Corvane
