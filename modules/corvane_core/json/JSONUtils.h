#pragma once

#include <corvane_core/text/String.h>

namespace Corvane
{

/** The string escaping of the JSON reader and writer. */
class JSONUtils
{
public:
    /** Every backslash doubled, then every double quote preceded by a backslash; nothing else escaped. */
    static String escape (String const& text);

    /** \uXXXX sequences decoded (outside escaped backslashes), then \" and \\ turned back into their characters. */
    static String unescape (String const& text);

    /** Decodes \uXXXX in every stretch between escaped backslashes (which never begin a \u themselves). */
    static String unescapeUnicode (String const& text);

    /** Decodes \uXXXX sequences of one stretch until the first malformed one. */
    static String unescapeInternal (String const& text);

    /** UTF-8 of one code point; "?" from 0x110000 up. Surrogate halves are encoded on their own. */
    static String parseCodepoint (unsigned int codePoint);
};

} // namespace Corvane
