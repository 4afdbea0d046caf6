#pragma once

#include <corvane_core/text/String.h>

namespace Corvane
{

/**
    Splits a string at a delimiter text. Without returnDelimiters the text is trimmed of the delimiter first,
    runs of delimiters act as one and no empty token comes back; with it every delimiter comes back as a token of
    its own, and no empty token comes back either.
*/
class StringTokenizer
{
public:
    StringTokenizer (String const& text, String const& delimiter, bool returnDelimiters);
    StringTokenizer (String const& text, char delimiter, bool returnDelimiters);

    bool hasMoreTokens() const noexcept;

    /** The next token; call only while hasMoreTokens() is true. */
    String nextToken();

private:
    String text;
    String delimiter;
    long long position = 0;
    bool returnDelimiters;
};

} // namespace Corvane
