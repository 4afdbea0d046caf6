/*
 * Converts whole texts between UTF-8 and UTF-32 by measuring first, allocating once and then
 * filling the block through Encoding.
 */
#include <corvane_core/text/Encoding.h>
#include <corvane_core/text/EncodingConverter.h>

#include <cstdlib>
#include <cstring>

namespace Corvane
{

ConvertedBlock<wchar_t> EncodingConverter<UTF32>::convert (char const* utf8)
{
    const long long n = Encoding::countCharacters (utf8);
    // The zeroed extra element is the terminator.
    auto* out = static_cast<wchar_t*> (std::calloc (static_cast<size_t> (n + 1), sizeof (wchar_t)));
    char const* p = utf8;
    // Both tests are needed: decode() can move in shorter steps than the count assumed, and i < n
    // keeps the writes inside the block.
    for (long long i = 0; i < n && *p != 0; ++i)
        p = Encoding::decode (p, out[i]);
    return {out};
}

ConvertedBlock<char> EncodingConverter<UTF8>::convert (wchar_t const* utf32)
{
    size_t total = 0;
    for (wchar_t const* c = utf32; *c != 0; ++c)
        total += static_cast<size_t> (Encoding::getEncodedSize (*c));
    auto* out = static_cast<char*> (std::calloc (total + 2, 1));
    char* dest = out;
    // Must visit the same values as the sizing loop; one without an encoding adds 0 bytes in both.
    for (wchar_t const* c = utf32; *c != 0; ++c)
        dest += Encoding::encode (*c, dest);
    return {out};
}

ConvertedBlock<char> EncodingConverter<UTF8>::convertSingleChar (wchar_t c, bool addTerminator)
{
    const int size = Encoding::getEncodedSize (c);
    if (size == 0)
        return {nullptr};
    auto* out = static_cast<char*> (std::malloc (static_cast<size_t> (size + (addTerminator ? 1 : 0))));
    Encoding::encode (c, out);
    if (addTerminator)
        out[size] = 0;
    return {out};
}

} // namespace Corvane
