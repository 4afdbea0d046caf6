/*
 * Converts string content between its plain and its JSON-escaped form by whole-string replacement
 * passes, so the order of the passes matters. Decoding goes from unescape through unescapeUnicode,
 * which splits the text at doubled backslashes, to unescapeInternal, which turns hex digits into a
 * number that parseCodepoint encodes as UTF-8.
 */
#include <corvane_core/json/JSONUtils.h>
#include <corvane_core/text/StringBuilder.h>
#include <corvane_core/text/StringTokenizer.h>

namespace Corvane
{

String JSONUtils::escape (String const& text)
{
    static const String backslash ("\\");
    static const String escapedBackslash ("\\\\");
    static const String quote ("\"");
    static const String escapedQuote ("\\\"");
    // Backslashes go first: with quotes first, a lone " would become \" and then \\", its new
    // backslash doubled too.
    return text.replaceAll (backslash, escapedBackslash).replaceAll (quote, escapedQuote);
}

String JSONUtils::unescape (String const& text)
{
    static const String escapedQuote ("\\\"");
    static const String quote ("\"");
    static const String escapedBackslash ("\\\\");
    static const String backslash ("\\");
    return unescapeUnicode (text).replaceAll (escapedQuote, quote).replaceAll (escapedBackslash, backslash);
}

String JSONUtils::unescapeUnicode (String const& text)
{
    StringTokenizer tokenizer (text, String ("\\\\"), true);
    StringBuilder builder;
    while (tokenizer.hasMoreTokens())
        builder.append (unescapeInternal (tokenizer.nextToken()));
    return builder.toString();
}

namespace
{
// Returns -1 for a non-hex character, which ends decoding in unescapeInternal.
inline int hexValue (wchar_t c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

String JSONUtils::unescapeInternal (String const& text)
{
    static const String marker ("\\u");
    String token (text);
    for (;;)
    {
        const long long i = token.indexOf (marker, 0);
        // A full sequence takes six characters; a shorter tail stays as it is.
        if (i < 0 || token.length() - i < 6)
            return token;
        unsigned int value = 0;
        for (long long k = i + 2; k < i + 6; ++k)
        {
            const int digit = hexValue (token.charAt (k));
            if (digit < 0)
                return token;
            // For 00e9 the value runs 0, 0, 14, 233.
            value = value * 16 + static_cast<unsigned int> (digit);
        }
        // Replaces every identical sequence at once, then searches again from the start.
        token = token.replaceAll (token.substring (i, i + 6), parseCodepoint (value));
    }
}

String JSONUtils::parseCodepoint (unsigned int c)
{
    unsigned char bytes[4] = {};
    int n = 0;
    if (c < 0x80)
    {
        bytes[n++] = static_cast<unsigned char> (c);
    }
    else if (c < 0x800)
    {
        bytes[n++] = static_cast<unsigned char> (0xC0 | (c >> 6));
        bytes[n++] = static_cast<unsigned char> (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // Example: 0x20AC gives E2 82 AC.
        bytes[n++] = static_cast<unsigned char> (0xE0 | (c >> 12));
        bytes[n++] = static_cast<unsigned char> (0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = static_cast<unsigned char> (0x80 | (c & 0x3F));
    }
    else if (c < 0x110000)
    {
        // Four hex digits reach at most 0xFFFF, so unescapeInternal never gets here.
        bytes[n++] = static_cast<unsigned char> (0xF0 | (c >> 18));
        bytes[n++] = static_cast<unsigned char> (0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = static_cast<unsigned char> (0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = static_cast<unsigned char> (0x80 | (c & 0x3F));
    }
    else
    {
        return String ("?");
    }
    return String::parseRawData (bytes, 0, n);
}

} // namespace Corvane
