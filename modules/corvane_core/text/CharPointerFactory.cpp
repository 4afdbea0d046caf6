/*
 * Measures a number's text with snprintf, allocates a block of that size and prints into it;
 * booleans are copied from literals. The blocks come from calloc because CharPointer::clear()
 * releases them with free().
 */
#include <corvane_core/text/CLocale.h>
#include <corvane_core/text/CharPointer.h>
#include <corvane_core/text/CharPointerFactory.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Corvane
{

namespace
{
template <typename Number>
CharPointer* print (Number value, char const* format)
{
    // Must cover both snprintf calls, so that the measured and the printed text use the same
    // decimal separator.
    CLocale::Scope cLocale;
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    const int length = std::snprintf (nullptr, 0, format, value);
    // A failed format has a negative length and yields an empty text; -12 with "%i" measures 3 and
    // gets 4 bytes.
    auto* bytes = static_cast<char*> (std::calloc (static_cast<size_t> (length > 0 ? length : 0) + 1, 1));
    if (length > 0)
        std::snprintf (bytes, static_cast<size_t> (length) + 1, format, value);
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return new CharPointer (bytes);
}
} // namespace

CharPointer* CharPointerFactory::createFromNumber (double value, char const* format)
{
    // Bypasses the caller's format, since "%f" would print "0.000000", or "-0.000000" for negative
    // zero, which also compares equal to 0.0.
    if (value == 0.0)
        return print (0, "%i");
    return print (value, format);
}

CharPointer* CharPointerFactory::createFromNumber (int value, char const* format)
{
    return print (value, format);
}

CharPointer* CharPointerFactory::createFromNumber (unsigned int value, char const* format)
{
    return print (value, format);
}

CharPointer* CharPointerFactory::createFromNumber (long long value, char const* format)
{
    return print (value, format);
}

CharPointer* CharPointerFactory::createFromNumber (unsigned long long value, char const* format)
{
    return print (value, format);
}

CharPointer* CharPointerFactory::createFromBoolean (bool value, bool asText)
{
    char const* text = asText ? (value ? "true" : "false") : (value ? "1" : "0");
    const size_t size = std::char_traits<char>::length (text);
    auto* bytes = static_cast<char*> (std::calloc (size + 1, 1));
    std::char_traits<char>::copy (bytes, text, size);
    return new CharPointer (bytes);
}

} // namespace Corvane
