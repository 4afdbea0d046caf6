#pragma once

namespace Corvane
{

/**
    Lower-case mapping of single code points. Only a fixed set of alphabets is mapped (Latin, Greek, Cyrillic,
    Armenian, Georgian capitals, circled and full-width Latin letters); everything else, including every code point
    above U+FFFF, maps to itself. Name comparisons that ignore case and stored lower-case keys depend on this table.
*/
class CharCaseMapper
{
public:
    /** The lower-case code point of c, or c itself. */
    static wchar_t toLowerCase (wchar_t c) noexcept;

    /** Number of code points the mapping changes. */
    static int getNumMappedCodePoints() noexcept;
};

} // namespace Corvane
