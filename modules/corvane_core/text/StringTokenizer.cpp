/*
 * Cuts a text into tokens by moving a character position forward through it. The constructors trim
 * outer delimiters unless delimiters are to be returned. Each nextToken() call then searches from
 * the position, cuts a piece and advances.
 */
#include <corvane_core/text/StringTokenizer.h>

namespace Corvane
{

StringTokenizer::StringTokenizer (String const& source, String const& delimiterText, bool returnDelims)
    : delimiter (delimiterText)
    , returnDelimiters (returnDelims)
{
    if (source.isNull() || returnDelimiters || delimiterText.isNull())
        text = source;
    else
        text = source.trim (delimiterText);
}

StringTokenizer::StringTokenizer (String const& source, char delimiterChar, bool returnDelims)
    : delimiter (String::parseChar (static_cast<wchar_t> (static_cast<unsigned char> (delimiterChar))))
    , returnDelimiters (returnDelims)
{
    if (source.isNull() || returnDelimiters)
        text = source;
    else
        text = source.trim (static_cast<wchar_t> (static_cast<unsigned char> (delimiterChar)));
}

bool StringTokenizer::hasMoreTokens() const noexcept
{
    return position < text.length();
}

String StringTokenizer::nextToken()
{
    const long long length = text.length();
    const long long delimiterLength = delimiter.length();
    // A null delimiter never matches: the rest of the text is one token.
    long long i = delimiter.isNull() ? -1 : text.indexOf (delimiter, position);
    if (!returnDelimiters && i != -1)
        i += delimiterLength;
    if (i < 0)
        i = length;

    String token;
    if (returnDelimiters)
    {
        // A delimiter right at the position is itself the token; otherwise the text before it goes
        // first and the position stops on the delimiter.
        if (i == position)
        {
            token = delimiter;
            position = i + delimiterLength;
        }
        else
        {
            token = text.substring (position, i);
            position = i;
        }
    }
    else
    {
        // For "a,,b" split at ",", the match at 1 makes i 2, the token ends before 1 and is "a",
        // and the loop moves the position from 2 to 3.
        token = text.substring (position, i == length ? i : i - delimiterLength);
        position = i;
        while (position >= 0 && position < length && delimiterLength > 0 && text.startsWith (delimiter, position))
            position += delimiterLength;
    }
    return token;
}

} // namespace Corvane
